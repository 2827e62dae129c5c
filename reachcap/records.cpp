/*
 * Ties table field names to the members of the two record types and builds the habitat table's
 * layout from the same list as its schema, so both share names and order.
 */
#include "reachcap/records.h"

#include "dbf/record_schema.h"

namespace {

const SchemaRegistration<GeomorphologyRecord> kGeomorphologyRecord{
    {"ARC_ID", &GeomorphologyRecord::ARC_ID},     {"LENGTH", &GeomorphologyRecord::LENGTH},
    {"SLOPE", &GeomorphologyRecord::SLOPE},       {"BF_WIDTH", &GeomorphologyRecord::BF_WIDTH},
    {"BF_DEPTH", &GeomorphologyRecord::BF_DEPTH}, {"SL_WIDTH", &GeomorphologyRecord::SL_WIDTH},
    {"SL_DEPTH", &GeomorphologyRecord::SL_DEPTH}, {"WB_WIDTH", &GeomorphologyRecord::WB_WIDTH},
    {"WB_DEPTH", &GeomorphologyRecord::WB_DEPTH}, {"D50", &GeomorphologyRecord::D50},
};

// The order here is the column order of the table. ARC_ID and LENGTH must stay at positions 0 and
// 1, which habitat_layout overwrites by index.
constexpr RecordField<HabitatRecord> kHabitatFields[] = {
    {habitat_fields::kArcId, &HabitatRecord::ARC_ID},
    {habitat_fields::kLength, &HabitatRecord::LENGTH},
    {habitat_fields::kSpawnerKl, &HabitatRecord::SPAWNER_KL},
    {habitat_fields::kEggGravR, &HabitatRecord::EGG_GRAV_R},
    {habitat_fields::kSummer0Kl, &HabitatRecord::SUMMER0_KL},
    {habitat_fields::kWinter0Kl, &HabitatRecord::WINTER0_KL},
    {habitat_fields::kSummer1Kl, &HabitatRecord::SUMMER1_KL},
};
// Uses the array that habitat_layout uses, so a field added there reaches both schema and layout.
const SchemaRegistration<HabitatRecord> kHabitatRecord(kHabitatFields);

}  // namespace

RECORD_SCHEMA_OF(GeomorphologyRecord)
RECORD_SCHEMA_OF(HabitatRecord)

std::vector<DBFFieldDesc> habitat_layout(const HabitatKeyFields& keys) {
  std::vector<DBFFieldDesc> fields = table_layout(kHabitatFields);
  fields[0] = keys.arc_id.field();  // ARC_ID and LENGTH come first
  fields[1] = keys.length.field();
  return fields;
}
