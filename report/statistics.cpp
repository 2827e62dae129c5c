/*
 * Sorts a copy of the values and closes a class at each distinct limit, going up the ranks.
 */
#include "report/statistics.h"

#include <algorithm>
#include <cmath>

QuantileClasses quantile_classes(const std::vector<double>& values, int classes) {
  std::vector<double> sorted;
  sorted.reserve(values.size());
  for (double v : values) {
    // NaN would break the ordering std::sort needs.
    if (!std::isnan(v)) sorted.push_back(v);
  }
  QuantileClasses result;
  if (sorted.empty()) return result;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  result.min = sorted.front();
  size_t below = 0;  // values in the classes so far
  for (int k = 1; k <= classes; ++k) {
    // Stays within 1 to n, ending at the maximum: 7 values in 3 classes give 9 / 3, 16 / 3, 23 /
    // 3, so 3, 5, 7.
    const size_t rank = (size_t(k) * n + size_t(classes) - 1) / size_t(classes);  // ceil
    const double limit = sorted[rank - 1];
    if (!result.upper.empty() && limit == result.upper.back()) continue;
    const size_t through =
        size_t(std::upper_bound(sorted.begin(), sorted.end(), limit) - sorted.begin());
    result.upper.push_back(limit);
    result.count.push_back(through - below);
    below = through;
  }
  return result;
}
