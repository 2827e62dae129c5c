/*
 * Ties the columns of the geomorphology and habitat tables to members of the record structs, and
 * derives column layouts from the same bindings. The geomorphology record without a parent is
 * bound by name alone. The other two schemas are registered from arrays that also feed the layout
 * functions, so a column changed in an array changes in both places.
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

using ParentedGeomorphology = GeomorphologyRecordWithParent;
// The order here becomes the column order of geomorphology_layout, and PARENT has to stay last
// because that function drops the final entry. The inherited members have pointers to members of
// the base struct, which convert implicitly to the derived record type.
constexpr RecordField<ParentedGeomorphology> kGeomorphologyFields[] = {
    {{"ARC_ID", 'N', 9, 0}, &ParentedGeomorphology::ARC_ID},
    {{"LENGTH", 'N', 12, 3}, &ParentedGeomorphology::LENGTH},
    {{"SLOPE", 'N', 10, 6}, &ParentedGeomorphology::SLOPE},
    {{"BF_WIDTH", 'N', 10, 3}, &ParentedGeomorphology::BF_WIDTH},
    {{"BF_DEPTH", 'N', 10, 3}, &ParentedGeomorphology::BF_DEPTH},
    {{"SL_WIDTH", 'N', 10, 3}, &ParentedGeomorphology::SL_WIDTH},
    {{"SL_DEPTH", 'N', 10, 3}, &ParentedGeomorphology::SL_DEPTH},
    {{"WB_WIDTH", 'N', 10, 3}, &ParentedGeomorphology::WB_WIDTH},
    {{"WB_DEPTH", 'N', 10, 3}, &ParentedGeomorphology::WB_DEPTH},
    {{"D50", 'N', 10, 2}, &ParentedGeomorphology::D50},
    {{"PARENT", 'N', 9, 0}, &ParentedGeomorphology::PARENT},
};
const SchemaRegistration<ParentedGeomorphology> kParentedGeomorphologyRecord(kGeomorphologyFields);

constexpr RecordField<HabitatRecord> kHabitatFields[] = {
    {habitat_fields::kArcId, &HabitatRecord::ARC_ID},
    {habitat_fields::kLength, &HabitatRecord::LENGTH},
    {habitat_fields::kSpawnerKl, &HabitatRecord::SPAWNER_KL},
    {habitat_fields::kEggGravR, &HabitatRecord::EGG_GRAV_R},
    {habitat_fields::kSummer0Kl, &HabitatRecord::SUMMER0_KL},
    {habitat_fields::kWinter0Kl, &HabitatRecord::WINTER0_KL},
    {habitat_fields::kSummer1Kl, &HabitatRecord::SUMMER1_KL},
};
const SchemaRegistration<HabitatRecord> kHabitatRecord(kHabitatFields);

}  // namespace

RECORD_SCHEMA_OF(GeomorphologyRecord)
RECORD_SCHEMA_OF(GeomorphologyRecordWithParent)
RECORD_SCHEMA_OF(HabitatRecord)

std::vector<DBFFieldDesc> geomorphology_layout(bool parent) {
  std::vector<DBFFieldDesc> fields = table_layout(kGeomorphologyFields);
  // Removes PARENT, which leaves the ten fields of GeomorphologyRecord.
  if (!parent) fields.pop_back();
  return fields;
}

std::vector<DBFFieldDesc> habitat_layout(const HabitatKeyFields& keys) {
  // The two replacements below go by position, so moving ARC_ID or LENGTH in kHabitatFields would
  // overwrite the description of some other column.
  std::vector<DBFFieldDesc> fields = table_layout(kHabitatFields);
  fields[0] = keys.arc_id.field();  // ARC_ID and LENGTH come first
  fields[1] = keys.length.field();
  return fields;
}
