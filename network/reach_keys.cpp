/*
 * Measures reaches and gives them ids and end nodes that follow the flow. reach_keys first marks
 * the one reach per feature that keeps the feature's id, then numbers the rest in a second pass.
 * Both passes rely on the pieces of a part, and the parts of a feature, standing next to each
 * other in reach order.
 */
#include "network/reach_keys.h"

#include <algorithm>

std::vector<double> reach_lengths(const BuiltNetwork& network, const GroundMetric& metric) {
  std::vector<double> length(size_t(network.reach_count()));
  for (int32_t r = 0; r < network.reach_count(); ++r) {
    const int64_t b = network.lines.begin(r);
    length[size_t(r)] = metric.length(network.lines.x.data() + b, network.lines.y.data() + b,
                                      network.lines.end(r) - b);
  }
  return length;
}

ReachKeys reach_keys(const BuiltNetwork& network, const std::vector<uint8_t>& flip,
                     const std::vector<double>& ids, std::vector<double> length) {
  const size_t n = size_t(network.reach_count());
  ReachKeys keys;
  keys.length = std::move(length);
  keys.arc_id.assign(n, 0);
  keys.parent.resize(n);
  keys.fnode.resize(n);
  keys.tnode.resize(n);
  // The reach that keeps its feature's id: of the feature's first part, the
  // last piece when it flows as digitised, else the first.
  std::vector<uint8_t> keeps(n, 0);
  for (size_t r = 0; r < n;) {
    // Only part numbers are compared when looking for the last piece, so neighbouring features
    // must not share one.
    const int32_t feature = network.lines.feature[r], part = network.part[r];
    size_t last = r;
    while (last + 1 < n && network.part[last + 1] == part) ++last;
    // A flipped line flows toward its first point, which puts piece r furthest downstream.
    keeps[flip[last] ? r : last] = 1;
    // Skip the feature's other parts.
    r = last + 1;
    while (r < n && network.lines.feature[r] == feature) ++r;
  }
  // Starting from the largest id keeps new ids clear of existing ones: with 7, 3 and 12, the new
  // ones are 13, 14 and so on.
  double next = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  for (size_t r = 0; r < n; ++r) {
    const double id = ids[size_t(network.lines.feature[r])];
    keys.parent[r] = id;
    keys.arc_id[r] = keeps[r] ? id : ++next;
    // A flip swaps the ends: a reach from node 0 to node 1, flipped, gets FNODE_ 2 and TNODE_ 1.
    const int32_t up = flip[r] ? network.to[r] : network.from[r];
    const int32_t down = flip[r] ? network.from[r] : network.to[r];
    keys.fnode[r] = up + 1.0;
    keys.tnode[r] = down + 1.0;
  }
  return keys;
}
