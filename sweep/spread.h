// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The spread of a Monte Carlo sweep: percentiles of the draws' mean
// spawners, as cohosweep -m prints them and the report page draws them.
#ifndef SWEEP_SPREAD_H_
#define SWEEP_SPREAD_H_

#include <string>
#include <vector>

#include "sweep/records.h"

// The p-th quantile (0 <= p <= 1) of sorted values (ascending, not empty),
// interpolated linearly between the two nearest ranks: with h = (n - 1) p,
// sorted[floor(h)] + (h - floor(h)) (sorted[floor(h) + 1] - sorted[floor(h)]).
double percentile(const std::vector<double>& sorted, double p);

// The line cohosweep -m prints of a summary's rows: the 5th, 50th and 95th
// percentiles of the draws' SPAWNER (the rows but the baseline), each with
// its change from the baseline's in per cent, then the baseline's; for
// example "mean spawners of 5 draws: 5th percentile 82.00 (-18.0 %), median
// 100.00 (+0.0 %), 95th percentile 118.00 (+18.0 %); baseline 100.00".
// Without a baseline row (a part of a split run) the line ends "; no
// baseline in this part", and with a baseline of 0 it gives no per cents.
// "" when there is no draw.
std::string spread_line(const std::vector<SummaryRecord>& rows);

#endif  // SWEEP_SPREAD_H_
