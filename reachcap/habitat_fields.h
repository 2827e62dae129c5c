// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// The fields of the habitat table, which reachcap writes (HabitatRecord) and
// spawnrun reads (CapacityRecord): their names, and the layout reachcap
// writes them with, declared once for both record types and everything that
// names a capacity.
#ifndef REACHCAP_HABITAT_FIELDS_H_
#define REACHCAP_HABITAT_FIELDS_H_

#include "dbf/record_schema.h"

namespace habitat_fields {

// The keys, widened to the values of the run (HabitatKeyFields).
constexpr FieldLayout kArcId{"ARC_ID", 'N', 9, 0};
constexpr FieldLayout kLength{"LENGTH", 'N', 9, 3};
// The capacities of the four life stages (fish per m of stream: redds for
// the spawners; weighted density in fish per m² times a width in m) and the
// egg survival factor (no unit).
constexpr FieldLayout kSpawnerKl{"SPAWNER_KL", 'N', 13, 5};
constexpr FieldLayout kEggGravR{"EGG_GRAV_R", 'N', 13, 5};
constexpr FieldLayout kSummer0Kl{"SUMMER0_KL", 'N', 13, 5};
constexpr FieldLayout kWinter0Kl{"WINTER0_KL", 'N', 13, 5};
constexpr FieldLayout kSummer1Kl{"SUMMER1_KL", 'N', 13, 5};

}  // namespace habitat_fields

#endif  // REACHCAP_HABITAT_FIELDS_H_
