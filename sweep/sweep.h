// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// Running scenarios: each one as reachcap and then spawnrun would run it with
// its overrides first, on any number of threads, its result the same
// whatever the number of threads and whichever scenarios run beside it.
#ifndef SWEEP_SWEEP_H_
#define SWEEP_SWEEP_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sweep/basin.h"
#include "sweep/scenario.h"
#include "sweep/summary.h"

// What became of one scenario: its summary row, or the message of the
// failure that stopped it ("missing parameter: \"ocean_survival\"").
struct Outcome {
  bool ok = false;
  SummaryRecord row;      // SCENARIO and NUMBER filled in also on failure
  double SPAWNER_18 = 0;  // spawners of the cycle before the last, as row's SPAWNER_19
  std::string failure;
};

// Called now and then from the calling thread while scenarios run, with the
// number done and the total.
using ProgressReport = std::function<void(size_t done, size_t total)>;

// Runs scenarios, those of a design numbered from first, on the basin with
// threads threads (at least 1; fewer when the system cannot start more) and
// returns their outcomes in that order, NUMBER = first + index. A scenario
// fails on an override that names no parameter of either model, a missing
// or unusable parameter, or a total that does not fit the summary; the
// others run on. Capacities are computed once per distinct set of habitat
// overrides, and kept only while scenarios still need them.
// Scenarios with the same pair of stock-production forms run in batches, up
// to kBatchRuns on a thread at a time (life_cycle_batch.h); a batch of fewer
// than four runs them one at a time.
std::vector<Outcome> run_scenarios(const Basin& basin, const std::vector<Scenario>& scenarios,
                                   size_t first, unsigned threads,
                                   const ProgressReport& progress = nullptr);

#endif  // SWEEP_SWEEP_H_
