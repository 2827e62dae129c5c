// Part of report/, a library the tools share: the report page of a run (cohoreport).
// What a sweep summary shows, told from its rows' SCENARIO names alone (a
// summary carries nothing else of the design that made it): the baseline
// is the row named kBaselineName; the other rows are Monte Carlo draws when
// every one of them is named like a draw, else named scenarios (a scenario
// table's, or one parameter at a time's "<name>-10%", "<name>+10%").
#ifndef REPORT_SWEEP_DESIGN_H_
#define REPORT_SWEEP_DESIGN_H_

#include <string>
#include <vector>

#include "sweep/records.h"

enum class SweepDesign { kMonteCarlo, kScenarios };

struct SweepRows {
  SweepDesign design = SweepDesign::kScenarios;
  const SummaryRecord* baseline = nullptr;   // nullptr: no baseline row
  std::vector<const SummaryRecord*> others;  // the other rows, in table order
};

// True for kDrawPrefix followed by a number from 1 without leading zeros.
bool is_draw_name(const std::string& scenario);

// The rows of a summary sorted out. The pointers point into rows. Without
// other rows the design is kScenarios. A second row named like the baseline
// (two summaries joined) counts among the others.
SweepRows classify_sweep(const std::vector<SummaryRecord>& rows);

#endif  // REPORT_SWEEP_DESIGN_H_
