#include "reachcap/records.h"

#include "dbf/record_schema.h"

namespace {

const SchemaRegistration<GeomorphologyRecord> kGeomorphologyRecord{
    {"ARC_ID", &GeomorphologyRecord::ARC_ID},
    {"LENGTH", &GeomorphologyRecord::LENGTH},
    {"SLOPE", &GeomorphologyRecord::SLOPE},
    {"BF_WIDTH", &GeomorphologyRecord::BF_WIDTH},
    {"BF_DEPTH", &GeomorphologyRecord::BF_DEPTH},
    {"SL_WIDTH", &GeomorphologyRecord::SL_WIDTH},
    {"SL_DEPTH", &GeomorphologyRecord::SL_DEPTH},
    {"WB_WIDTH", &GeomorphologyRecord::WB_WIDTH},
    {"WB_DEPTH", &GeomorphologyRecord::WB_DEPTH},
    {"D50", &GeomorphologyRecord::D50},
};

const SchemaRegistration<HabitatRecord> kHabitatRecord{
    {"ARC_ID", &HabitatRecord::ARC_ID},
    {"LENGTH", &HabitatRecord::LENGTH},
    {"SPAWNER_KL", &HabitatRecord::SPAWNER_KL},
    {"EGG_GRAV_R", &HabitatRecord::EGG_GRAV_R},
    {"SUMMER0_KL", &HabitatRecord::SUMMER0_KL},
    {"WINTER0_KL", &HabitatRecord::WINTER0_KL},
    {"SUMMER1_KL", &HabitatRecord::SUMMER1_KL},
};

}  // namespace

std::vector<DBFFieldDesc> habitat_layout(const HabitatKeyFields& keys) {
  return {keys.arc_id.field(),         keys.length.field(),        {"SPAWNER_KL", 'N', 13, 5},
          {"EGG_GRAV_R", 'N', 13, 5}, {"SUMMER0_KL", 'N', 13, 5}, {"WINTER0_KL", 'N', 13, 5},
          {"SUMMER1_KL", 'N', 13, 5}};
}
