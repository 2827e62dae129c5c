#include "spawnrun/records.h"

#include "dbf/record_schema.h"

namespace {

const SchemaRegistration<TopologyRecord> kTopologyRecord{
    {"ARC_ID", &TopologyRecord::ARC_ID},
    {"TNODE_", &TopologyRecord::TNODE_},
    {"FNODE_", &TopologyRecord::FNODE_},
    {"LENGTH", &TopologyRecord::LENGTH},
};

const SchemaRegistration<CapacityRecord> kCapacityRecord{
    {"ARC_ID", &CapacityRecord::ARC_ID},
    {"SPAWNER_KL", &CapacityRecord::SPAWNER_KL},
    {"EGG_GRAV_R", &CapacityRecord::EGG_GRAV_R},
    {"SUMMER0_KL", &CapacityRecord::SUMMER0_KL},
    {"WINTER0_KL", &CapacityRecord::WINTER0_KL},
    {"SUMMER1_KL", &CapacityRecord::SUMMER1_KL},
};

const SchemaRegistration<PopulationRecord> kPopulationRecord{
    {"ARC_ID", &PopulationRecord::ARC_ID},
    {"LENGTH", &PopulationRecord::LENGTH},
    {"REDD", &PopulationRecord::REDD},
    {"FRY", &PopulationRecord::FRY},
    {"JUVENILE", &PopulationRecord::JUVENILE},
    {"SMOLT", &PopulationRecord::SMOLT},
};

const SchemaRegistration<CycleRecord> kCycleRecord{
    {"CYCLE", &CycleRecord::CYCLE},
    {"REDD", &CycleRecord::REDD},
    {"FRY", &CycleRecord::FRY},
    {"JUVENILE", &CycleRecord::JUVENILE},
    {"SMOLT", &CycleRecord::SMOLT},
    {"PRODUCTION", &CycleRecord::PRODUCTION},
    {"SPAWNER", &CycleRecord::SPAWNER},
};

}  // namespace

std::vector<DBFFieldDesc> population_layout(const PopulationKeyFields& keys) {
  return {keys.arc_id.field(),      keys.length.field(),    {"REDD", 'N', 13, 5},
          {"FRY", 'N', 13, 5},      {"JUVENILE", 'N', 13, 5}, {"SMOLT", 'N', 13, 5}};
}

std::vector<DBFFieldDesc> cycle_layout() {
  return {{"CYCLE", 'N', 9, 0},     {"REDD", 'N', 16, 2},  {"FRY", 'N', 16, 2},
          {"JUVENILE", 'N', 16, 2}, {"SMOLT", 'N', 16, 2}, {"PRODUCTION", 'N', 16, 2},
          {"SPAWNER", 'N', 16, 2}};
}
