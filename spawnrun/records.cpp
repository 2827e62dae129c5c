/*
 * Ties the columns of the run's tables to members of the record types, and builds the layouts of
 * the written tables. Where a table is written, one constexpr field array feeds both its schema
 * registration and its layout function, so a column's name, width and member are changed in one
 * place. TopologyRecord and CapacityRecord bind names alone, without type or width.
 */
#include "spawnrun/records.h"

#include "dbf/record_schema.h"
#include "reachcap/habitat_fields.h"

namespace {

const SchemaRegistration<TopologyRecord> kTopologyRecord{
    {"ARC_ID", &TopologyRecord::ARC_ID},
    {"TNODE_", &TopologyRecord::TNODE_},
    {"FNODE_", &TopologyRecord::FNODE_},
    {"LENGTH", &TopologyRecord::LENGTH},
};

const SchemaRegistration<CapacityRecord> kCapacityRecord{
    {habitat_fields::kArcId, &CapacityRecord::ARC_ID},
    {habitat_fields::kSpawnerKl, &CapacityRecord::SPAWNER_KL},
    {habitat_fields::kEggGravR, &CapacityRecord::EGG_GRAV_R},
    {habitat_fields::kSummer0Kl, &CapacityRecord::SUMMER0_KL},
    {habitat_fields::kWinter0Kl, &CapacityRecord::WINTER0_KL},
    {habitat_fields::kSummer1Kl, &CapacityRecord::SUMMER1_KL},
};

using ParentedTopology = TopologyRecordWithParent;
// Column order of the written table: FNODE_ comes before TNODE_, the reverse of the struct, which
// is harmless as each entry names its own member.
constexpr RecordField<ParentedTopology> kTopologyFields[] = {
    {{"ARC_ID", 'N', 9, 0}, &ParentedTopology::ARC_ID},
    {{"FNODE_", 'N', 9, 0}, &ParentedTopology::FNODE_},
    {{"TNODE_", 'N', 9, 0}, &ParentedTopology::TNODE_},
    {{"LENGTH", 'N', 12, 3}, &ParentedTopology::LENGTH},
    {{"PARENT", 'N', 9, 0}, &ParentedTopology::PARENT},
};
const SchemaRegistration<ParentedTopology> kParentedTopologyRecord(kTopologyFields);

// ARC_ID and LENGTH first: the keys the run widens (PopulationKeyFields).
constexpr FieldLayout kPopulationArcId{"ARC_ID", 'N', 9, 0};
// Nine characters with three decimals leave five digits before the point, so 99999.999 is the
// longest arc that fits unwidened.
constexpr FieldLayout kPopulationLength{"LENGTH", 'N', 9, 3};

constexpr RecordField<PopulationRecord> kPopulationFields[] = {
    {kPopulationArcId, &PopulationRecord::ARC_ID},
    {kPopulationLength, &PopulationRecord::LENGTH},
    {{"REDD", 'N', 13, 5}, &PopulationRecord::REDD},
    {{"FRY", 'N', 13, 5}, &PopulationRecord::FRY},
    {{"JUVENILE", 'N', 13, 5}, &PopulationRecord::JUVENILE},
    {{"SMOLT", 'N', 13, 5}, &PopulationRecord::SMOLT},
};
const SchemaRegistration<PopulationRecord> kPopulationRecord(kPopulationFields);

constexpr RecordField<CycleRecord> kCycleFields[] = {
    {{"CYCLE", 'N', 9, 0}, &CycleRecord::CYCLE},
    {{"REDD", 'N', 16, 2}, &CycleRecord::REDD},
    {{"FRY", 'N', 16, 2}, &CycleRecord::FRY},
    {{"JUVENILE", 'N', 16, 2}, &CycleRecord::JUVENILE},
    {{"SMOLT", 'N', 16, 2}, &CycleRecord::SMOLT},
    {{"PRODUCTION", 'N', 16, 2}, &CycleRecord::PRODUCTION},
    {{"SPAWNER", 'N', 16, 2}, &CycleRecord::SPAWNER},
};
const SchemaRegistration<CycleRecord> kCycleRecord(kCycleFields);

}  // namespace

RECORD_SCHEMA_OF(TopologyRecord)
RECORD_SCHEMA_OF(TopologyRecordWithParent)
RECORD_SCHEMA_OF(CapacityRecord)
RECORD_SCHEMA_OF(PopulationRecord)
RECORD_SCHEMA_OF(CycleRecord)

std::vector<DBFFieldDesc> topology_layout(bool parent) {
  std::vector<DBFFieldDesc> fields = table_layout(kTopologyFields);
  // Relies on PARENT being the last entry of kTopologyFields; a field appended after it would be
  // dropped in its place.
  if (!parent) fields.pop_back();
  return fields;
}

// Starts from the same constants as kPopulationFields, so default keys leave the layout as
// declared there.
PopulationKeyFields::PopulationKeyFields()
    : arc_id(kPopulationArcId.field()), length(kPopulationLength.field()) {}

std::vector<DBFFieldDesc> population_layout(const PopulationKeyFields& keys) {
  std::vector<DBFFieldDesc> fields = table_layout(kPopulationFields);
  // Positions 0 and 1 must stay ARC_ID and LENGTH in kPopulationFields, or the fitted keys would
  // replace other columns.
  fields[0] = keys.arc_id.field();
  fields[1] = keys.length.field();
  return fields;
}

std::vector<DBFFieldDesc> cycle_layout() { return table_layout(kCycleFields); }
