/*
 * Condenses summary rows into one line of text about the draws. spread_line separates the baseline
 * row from the draws, sorts the draws and asks percentile for three points of them.
 */
#include "sweep/spread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double percentile(const std::vector<double>& sorted, double p) {
  // For four values and p = 0.5, h is 1.5: halfway between the second and third. An empty vector
  // would wrap size() - 1, which is why spread_line returns before calling this without draws.
  const double h = double(sorted.size() - 1) * p;
  const size_t lo = size_t(std::floor(h));
  // At p = 1, or with a single value, there is no upper neighbour to interpolate towards.
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - double(lo)) * (sorted[lo + 1] - sorted[lo]);
}

std::string spread_line(const std::vector<SummaryRecord>& rows) {
  std::vector<double> draws;
  const SummaryRecord* baseline = nullptr;
  for (const SummaryRecord& row : rows) {
    if (row.SCENARIO == kBaselineName)
      baseline = &row;
    else
      draws.push_back(row.SPAWNER);
  }
  if (draws.empty()) return "";
  std::sort(draws.begin(), draws.end());
  // A baseline of 0 cannot be divided by, yet the tail still prints it.
  const bool relative = baseline != nullptr && baseline->SPAWNER != 0;
  auto value = [&](const char* label, double p) {
    const double v = percentile(draws, p);
    char text[96];
    if (relative) {
      std::snprintf(text, sizeof text, "%s %.2f (%+.1f %%)", label, v,
                    (v - baseline->SPAWNER) / baseline->SPAWNER * 100);
    } else {
      std::snprintf(text, sizeof text, "%s %.2f", label, v);
    }
    return std::string(text);
  };
  char tail[64];
  if (baseline != nullptr)
    std::snprintf(tail, sizeof tail, "; baseline %.2f", baseline->SPAWNER);
  else
    std::snprintf(tail, sizeof tail, "; no baseline in this part");
  return "mean spawners of " + std::to_string(draws.size()) +
         (draws.size() == 1 ? " draw: " : " draws: ") + value("5th percentile", 0.05) + ", " +
         value("median", 0.5) + ", " + value("95th percentile", 0.95) + tail;
}
