#include "network/reach_graph.h"

#include <algorithm>

#include "spawnrun/order_key.h"

ReachGraph::ReachGraph(const std::vector<double>& fnode, const std::vector<double>& tnode)
    : from_(fnode.size()), to_(tnode.size()) {
  const auto n = int32_t(fnode.size());
  // Every end, 2r for reach r's FNODE_ and 2r+1 for its TNODE_, sorted by
  // value; a run of equal values is one node.
  std::vector<Keyed> ends(size_t(2) * size_t(n));
  for (int32_t r = 0; r < n; ++r) {
    ends[2 * r] = {order_key(fnode[r]), 2 * r};
    ends[2 * r + 1] = {order_key(tnode[r]), 2 * r + 1};
  }
  stable_sort_by_key(ends);
  value_.reserve(ends.size());
  for (size_t k = 0; k < ends.size(); ++k) {
    const int32_t end = ends[k].row;
    const double v = (end % 2 == 0 ? fnode : tnode)[end / 2];
    if (k == 0 || ends[k].key != ends[k - 1].key || ends[k].key == kNaNKey) value_.push_back(v);
    (end % 2 == 0 ? from_ : to_)[end / 2] = int32_t(value_.size() - 1);
  }
  std::vector<Keyed>().swap(ends);
  value_.shrink_to_fit();

  // The reaches at each node, counted then placed (ascending by reach).
  first_.assign(value_.size() + 1, 0);
  for (int32_t r = 0; r < n; ++r) {
    ++first_[from_[r] + 1];
    ++first_[to_[r] + 1];
  }
  for (size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
  touching_.resize(size_t(2) * size_t(n));
  std::vector<int32_t> next(first_.begin(), first_.end() - 1);
  for (int32_t r = 0; r < n; ++r) {
    touching_[next[from_[r]]++] = {r, to_[r]};
    touching_[next[to_[r]]++] = {r, from_[r]};
  }
}

int32_t ReachGraph::find(double value) const {
  if (value != value) return -1;
  const uint64_t key = order_key(value);
  // The NaN nodes sort last; their keys are above every number's.
  auto it = std::lower_bound(value_.begin(), value_.end(), key,
                             [](double v, uint64_t k) { return order_key(v) < k; });
  if (it == value_.end() || order_key(*it) != key) return -1;
  return int32_t(it - value_.begin());
}
