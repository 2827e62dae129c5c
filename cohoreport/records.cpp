/*
 * Pairs the column names of two kinds of table with the record members that belong to them, in two
 * constants built at namespace scope, so no function here has to be called. The compiler checks
 * that a member exists, not that the string beside it matches, so both halves of a pair must
 * change together.
 */
#include "cohoreport/records.h"

#include "dbf/record_schema.h"

namespace {

const SchemaRegistration<SweepRecord> kSweep{
    {"SCENARIO", &SweepRecord::SCENARIO}, {"NUMBER", &SweepRecord::NUMBER},
    {"SPAWNER_19", &SweepRecord::SPAWNER_19}, {"REDD", &SweepRecord::REDD},
    {"FRY", &SweepRecord::FRY}, {"JUVENILE", &SweepRecord::JUVENILE},
    {"SMOLT", &SweepRecord::SMOLT}, {"PRODUCTION", &SweepRecord::PRODUCTION},
    {"SPAWNER", &SweepRecord::SPAWNER},
};

const SchemaRegistration<SensitivityRecord> kSensitivity{
    {"NAME", &SensitivityRecord::NAME}, {"BASE", &SensitivityRecord::BASE},
    {"LOW", &SensitivityRecord::LOW}, {"HIGH", &SensitivityRecord::HIGH},
    {"SPAWN_BASE", &SensitivityRecord::SPAWN_BASE}, {"SPAWN_LOW", &SensitivityRecord::SPAWN_LOW},
    {"SPAWN_HIGH", &SensitivityRecord::SPAWN_HIGH}, {"ELASTICITY", &SensitivityRecord::ELASTICITY},
    {"RANK", &SensitivityRecord::RANK},
};

}  // namespace
