// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// Whether a run's population has settled by its last cycle. The per-arc and
// summary means are taken over cycles 10 to 19; a population still growing
// at cycle 19 has not yet reached the level they are meant to show, and the
// tools say so: cohoreport for its run, cohosweep for each of its runs.
#ifndef SWEEP_SETTLING_H_
#define SWEEP_SETTLING_H_

#include <string>
#include <vector>

#include "spawnrun/records.h"

// The growth of SPAWNER over the last cycle above which a run is still
// growing, in per cent of the cycle before.
inline constexpr double kSettledGrowthPercent = 1;

// Whether spawners (fish) that went from previous to last over one cycle are
// still growing: last - previous above kSettledGrowthPercent % of previous.
// Growth of exactly 1 % is settled, and so is a fall, however steep; from 0
// to above 0 is growth. NaN is neither.
bool still_growing(double previous, double last);

// The growth from previous to last as a message shows it, one decimal and a
// sign: "+22.0 %"; "from 0" when previous is 0.
std::string growth_text(double previous, double last);

// Whether the population of a cycle table (in cycle order) still grows over
// its last cycle, the last two records; a table of fewer records does not.
bool still_growing(const std::vector<CycleRecord>& cycles);

// For a table that still_growing: what the report says of it, for example
// "the population is still growing at cycle 19: SPAWNER 1040 in cycle 18,
// 1269 in cycle 19 (+22.0 %, above 1 % a cycle); the per-arc means over
// cycles 10 to 19 are not those of a settled population".
std::string growing_population_text(const std::vector<CycleRecord>& cycles);

#endif  // SWEEP_SETTLING_H_
