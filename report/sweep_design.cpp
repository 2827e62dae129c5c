/*
 * Tells a Monte Carlo sweep from named scenarios by testing the rows' names in one pass.
 */
#include "report/sweep_design.h"

#include <cstring>

bool is_draw_name(const std::string& scenario) {
  const size_t prefix = std::strlen(kDrawPrefix);
  // A bare prefix is rejected here, so scenario[prefix] below is a digit or some other real
  // character.
  if (scenario.size() <= prefix || scenario.compare(0, prefix, kDrawPrefix) != 0) return false;
  if (scenario[prefix] == '0') return false;
  for (size_t i = prefix; i < scenario.size(); ++i) {
    if (scenario[i] < '0' || scenario[i] > '9') return false;
  }
  return true;
}

SweepRows classify_sweep(const std::vector<SummaryRecord>& rows) {
  SweepRows result;
  bool all_draws = true;
  for (const SummaryRecord& row : rows) {
    if (result.baseline == nullptr && row.SCENARIO == kBaselineName) {
      result.baseline = &row;
      continue;
    }
    result.others.push_back(&row);
    all_draws = all_draws && is_draw_name(row.SCENARIO);
  }
  // all_draws is still true when no other row was seen, hence the second condition.
  if (all_draws && !result.others.empty()) result.design = SweepDesign::kMonteCarlo;
  return result;
}
