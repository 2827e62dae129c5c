// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Life-cycle runs side by side: a batch of runs on one network that share
// every walk over it, their per-arc values held next to each other so that
// the arithmetic of a pass works on all of them at once. Each run's cycle
// totals are bit for bit those of a LifeCycleModel with the same inputs.
#ifndef SPAWNRUN_LIFE_CYCLE_BATCH_H_
#define SPAWNRUN_LIFE_CYCLE_BATCH_H_

#include <array>
#include <cstddef>
#include <vector>

#include "spawnrun/arc_kernels.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// The most runs a batch holds: a cache line of doubles per arc for each
// per-arc value.
constexpr std::size_t kBatchRuns = 8;

// One run of a batch: its capacities and its population parameters, both
// used, not owned.
struct BatchRun {
  const HabitatColumns* habitat;
  const PopulationValues* values;
};

// The cycle totals of one run, cycles 0 to 19.
using CycleTotals = std::array<CycleRecord, kLifeCycles>;

// Whether two runs may share a batch: the same summer form and the same
// winter form.
bool same_forms(const PopulationValues& a, const PopulationValues& b);

// Runs 1 to kBatchRuns runs on network and returns their cycle totals, in
// the order of runs. REQUIRES: every pair of runs has same_forms; every
// habitat has one value per arc of network. Memory besides the network, per
// arc: the fish of every run (8 doubles); and 11 columns, each one double
// when every run has the same value there, else 8: the four capacities and
// the two of the hand-out when all runs have the same habitat (the same
// object), the three migration passages by each L50, and the two seasons'
// crowding thresholds. Raises std::bad_alloc.
std::vector<CycleTotals> run_batch(const StreamNetwork& network, const std::vector<BatchRun>& runs);

#endif  // SPAWNRUN_LIFE_CYCLE_BATCH_H_
