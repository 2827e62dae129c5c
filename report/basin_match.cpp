/*
 * Looks for signs that a result table and a topology belong to different basins. It first counts
 * the topology arcs without a result, then compares lengths arc by arc where the results have a
 * LENGTH column. The first test that fails supplies the message, and an empty string means that
 * neither did.
 */
#include "report/basin_match.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "failure/number_in_message.h"

// For an F field with 11 decimals and length 300.125, log10 is about 2.48, so the unit is 10^(2 +
// 1 - 11) = 1e-8 and the tolerance about 5e-9. Zero and non-finite lengths have no usable
// logarithm and keep 10^-decimals.
double length_tolerance(const ArcColumn& length_field, double length) {
  double unit = std::pow(10.0, -length_field.decimals);
  // An F field holds decimals digits after "0.": its last one is worth
  // 10^(exponent - decimals) for a value of 0.m 10^exponent.
  if (length_field.type == 'F' && length != 0 && std::isfinite(length))
    unit = std::pow(10.0, std::floor(std::log10(std::fabs(length))) + 1 - length_field.decimals);
  return 0.5 * unit * (1 + 1e-9) + 1e-12 * std::fabs(length);
}

std::string topology_mismatch(const ArcTable& results, const std::vector<double>& topology_ids,
                              const std::vector<double>& topology_lengths,
                              const std::string& per_arc, const std::string& topology) {
  const size_t without = count_missing(topology_ids, results.arc_id());
  // Exactly half is still accepted: 4 of 8 gives 8 > 8, which is false, while 6 of 10 gives 12 >
  // 10. An empty topology passes too.
  if (2 * without > topology_ids.size()) {
    return std::to_string(without) + " of the " + std::to_string(topology_ids.size()) +
           " arcs of " + topology + " have no result in " + per_arc + ", which holds " +
           std::to_string(results.size()) + ": are both of the same basin?";
  }
  const ArcColumn* length = results.find("LENGTH");
  if (length == nullptr) return "";
  std::vector<std::pair<double, double>> by_id;  // (ARC_ID, LENGTH), by ARC_ID
  by_id.reserve(topology_ids.size());
  for (size_t i = 0; i < topology_ids.size(); ++i) {
    // A NaN id would break the strict ordering that the sort and the binary search rely on.
    if (!std::isnan(topology_ids[i])) by_id.emplace_back(topology_ids[i], topology_lengths[i]);
  }
  auto by_arc_id = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
    return a.first < b.first;
  };
  // Stability keeps repeated ids in table order, so the example quotes the first topology length
  // listed for its arc.
  std::stable_sort(by_id.begin(), by_id.end(), by_arc_id);
  size_t compared = 0, differ = 0;
  std::string example;
  for (size_t r = 0; r < results.size(); ++r) {
    const double id = results.arc_id()[r], result = length->values[r];
    const auto first =
        std::lower_bound(by_id.begin(), by_id.end(), std::make_pair(id, 0.0), by_arc_id);
    // lower_bound gives the first id not below the wanted one, so equality still has to be tested.
    // Arcs that the topology lacks do not enter compared.
    if (std::isnan(id) || first == by_id.end() || first->first != id) continue;
    ++compared;
    bool agrees = false;
    // A NaN length on either side makes this comparison false, so it counts as a difference.
    for (auto it = first; it != by_id.end() && it->first == id && !agrees; ++it)
      agrees = std::fabs(result - it->second) <= length_tolerance(*length, it->second);
    if (agrees) continue;
    if (differ++ == 0) {
      example = "ARC_ID " + number_in_message(id) + " of LENGTH " + number_in_message(result) +
                " against " + number_in_message(first->second);
    }
  }
  if (differ == 0) return "";
  return "LENGTH differs for " + std::to_string(differ) + " of the " + std::to_string(compared) +
         " arcs of " + per_arc + " that " + topology + " holds, beyond the rounding of its " +
         "LENGTH field (" +
         (length->type == 'F' ? std::string("half a unit of its last digit")
                              : number_in_message(0.5 * std::pow(10.0, -length->decimals)) + " m") +
         "), for example " + example + ": are both of the same basin?";
}
