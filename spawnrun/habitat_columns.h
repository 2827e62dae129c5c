// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// HabitatColumns: what the life-cycle run reads of the habitat table, one
// column per capacity so that the run can turn them into its own columns in
// place.
#ifndef SPAWNRUN_HABITAT_COLUMNS_H_
#define SPAWNRUN_HABITAT_COLUMNS_H_

#include <cstddef>

#include "spawnrun/arc_array.h"
#include "spawnrun/records.h"

// Per arc, in network order, the capacities of the arc's habitat row; 0 for
// an arc that no row names.
struct HabitatColumns {
  HabitatColumns() = default;

  // arcs arcs, every capacity 0.
  explicit HabitatColumns(std::size_t arcs)
      : SPAWNER_KL(arcs, 0.0),
        EGG_GRAV_R(arcs, 0.0),
        SUMMER0_KL(arcs, 0.0),
        WINTER0_KL(arcs, 0.0) {}

  std::size_t size() const { return SPAWNER_KL.size(); }

  // REQUIRES: position < size(). Takes row's capacities (a CapacityRecord,
  // or any record with these four members) for the arc at position.
  template <class Row>
  void set(std::size_t position, const Row& row) {
    SPAWNER_KL[position] = row.SPAWNER_KL;
    EGG_GRAV_R[position] = row.EGG_GRAV_R;
    SUMMER0_KL[position] = row.SUMMER0_KL;
    WINTER0_KL[position] = row.WINTER0_KL;
  }

  ArcArray<double> SPAWNER_KL;  // redds per unit of LENGTH
  ArcArray<double> EGG_GRAV_R;  // egg survival factor, no unit
  ArcArray<double> SUMMER0_KL;  // summer juveniles per unit of LENGTH
  ArcArray<double> WINTER0_KL;  // winter juveniles per unit of LENGTH
};

#endif  // SPAWNRUN_HABITAT_COLUMNS_H_
