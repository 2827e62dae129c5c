/*
 * Ties the column names of the sweep tables to the members of their record structs through
 * registration objects at namespace scope, and defines the schema accessors that the header
 * declares, so that table code can read and write these rows by field name.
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

const SchemaRegistration<RiskRecord> kRiskRecord{
    {"SCENARIO", &RiskRecord::SCENARIO}, {"CYCLE", &RiskRecord::CYCLE},
    {"P_QE", &RiskRecord::P_QE},         {"P_QE_LO", &RiskRecord::P_QE_LO},
    {"P_QE_HI", &RiskRecord::P_QE_HI},   {"MEAN", &RiskRecord::MEAN},
    {"P05", &RiskRecord::P05},           {"P25", &RiskRecord::P25},
    {"P50", &RiskRecord::P50},           {"P75", &RiskRecord::P75},
    {"P95", &RiskRecord::P95},
};

}  // namespace

// These stand outside the unnamed namespace because they define specializations of a member of
// RecordSchema that other source files link against.
RECORD_SCHEMA_OF(SummaryRecord)
RECORD_SCHEMA_OF(SensitivityRecord)
RECORD_SCHEMA_OF(RiskRecord)
