/*
 * Ties the field names of the summary and sensitivity tables to the members that hold their
 * values. The registrations are namespace-scope constants, so they are constructed at static
 * initialization and nobody has to call them.
 */
#include "sweep/records.h"

#include "dbf/record_schema.h"

namespace {

const SchemaRegistration<SummaryRecord> kSummaryRecord{
    {"SCENARIO", &SummaryRecord::SCENARIO},
    {"NUMBER", &SummaryRecord::NUMBER},
    {"SPAWNER_19", &SummaryRecord::SPAWNER_19},
    {"REDD", &SummaryRecord::REDD},
    {"FRY", &SummaryRecord::FRY},
    {"JUVENILE", &SummaryRecord::JUVENILE},
    {"SMOLT", &SummaryRecord::SMOLT},
    {"PRODUCTION", &SummaryRecord::PRODUCTION},
    {"SPAWNER", &SummaryRecord::SPAWNER},
};

const SchemaRegistration<SensitivityRecord> kSensitivityRecord{
    {"NAME", &SensitivityRecord::NAME},
    {"BASE", &SensitivityRecord::BASE},
    {"LOW", &SensitivityRecord::LOW},
    {"HIGH", &SensitivityRecord::HIGH},
    {"SPAWN_BASE", &SensitivityRecord::SPAWN_BASE},
    {"SPAWN_LOW", &SensitivityRecord::SPAWN_LOW},
    {"SPAWN_HIGH", &SensitivityRecord::SPAWN_HIGH},
    {"ELASTICITY", &SensitivityRecord::ELASTICITY},
    {"RANK", &SensitivityRecord::RANK},
};

}  // namespace

// Stays outside the unnamed namespace, because the specialisations declared in records.h belong to
// the enclosing one.
RECORD_SCHEMA_OF(SummaryRecord)
RECORD_SCHEMA_OF(SensitivityRecord)
