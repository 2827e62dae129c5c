#include "spawnrun/stream_network.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <limits>
#include <stdexcept>

#include "spawnrun/order_key.h"

namespace {

// One topology row in TNODE_ order (ascending TNODE_, ties in table order).
// Rows with one TNODE_ form a run; the climb takes a run's rows from its
// front, so the first row of a run carries the run's state.
struct Entry {
  Arc arc;                 // the row; downstream_offset not used
  std::int32_t up = -1;    // first row of the run that drains into this arc, or -1
  std::int32_t next = 0;   // at a run's first row: its first row not yet placed
  std::int32_t end = 0;    // at a run's first row: one past its last row
  bool outlet = true;      // at a run's first row: its TNODE_ is no arc's FNODE_
};

}  // namespace

StreamNetwork StreamNetwork::build(const std::vector<TopologyRecord>& rows) {
  std::size_t i = 0;
  return build(rows.size(), [&] { return rows[i++]; });
}

StreamNetwork StreamNetwork::from_rows(std::vector<Arc> rows) {
  if (rows.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("stream network: too many arcs");
  }
  const auto n = static_cast<std::int32_t>(rows.size());

  // The rows in TNODE_ order, grouped into runs.
  std::vector<Keyed> keyed(rows.size());
  for (std::int32_t i = 0; i < n; ++i) keyed[i] = {order_key(rows[i].TNODE_), i};
  stable_sort_by_key(keyed);
  std::vector<Entry> entries(rows.size());
  for (std::int32_t k = 0, first = 0; k < n; ++k) {
    entries[k].arc = rows[keyed[k].row];
    if (k > 0 && keyed[k].key != keyed[k - 1].key) first = k;
    entries[first].next = first;
    entries[first].end = k + 1;
  }
  std::vector<Arc>().swap(rows);

  // Link every row to the run that drains into it, merging the rows in
  // FNODE_ order with the runs; a run that no row links to holds outlets.
  // A NaN FNODE_ equals no TNODE_.
  for (std::int32_t k = 0; k < n; ++k) keyed[k] = {order_key(entries[k].arc.FNODE_), k};
  stable_sort_by_key(keyed);
  std::int32_t run = 0;
  for (const Keyed& row : keyed) {
    if (row.key == kNaNKey) break;
    while (run < n && order_key(entries[run].arc.TNODE_) < row.key) run = entries[run].end;
    if (run < n && order_key(entries[run].arc.TNODE_) == row.key) {
      entries[row.row].up = run;
      entries[run].outlet = false;
    }
  }
  std::vector<Keyed>().swap(keyed);

  StreamNetwork network;
  std::vector<Arc>& arcs = network.arcs_;
  arcs.reserve(entries.size());
  auto place = [&](std::int32_t k, std::int32_t downstream_position) {
    const auto position = static_cast<std::int32_t>(arcs.size());
    arcs.push_back(entries[k].arc);
    arcs.back().downstream_offset = downstream_position < 0 ? 0 : downstream_position - position;
    return position;
  };

  // Each outlet, then depth first the unplaced arcs that drain into the arc
  // on top of the stack, in table order. A climb never reaches an outlet, so
  // the outlets are simply the rows of the outlet runs, in order.
  struct Climb {
    std::int32_t position;  // of an arc already placed
    std::int32_t run;       // the run that drains into it, or -1
  };
  std::vector<Climb> stack;
  for (std::int32_t outlet = 0; outlet < n; outlet = entries[outlet].end) {
    if (!entries[outlet].outlet) continue;
    while (entries[outlet].next < entries[outlet].end) {
      const std::int32_t k = entries[outlet].next++;
      stack.push_back({place(k, -1), entries[k].up});
      while (!stack.empty()) {
        const Climb top = stack.back();
        if (top.run < 0 || entries[top.run].next == entries[top.run].end) {
          stack.pop_back();
          continue;
        }
        const std::int32_t up = entries[top.run].next++;
        stack.push_back({place(up, top.position), entries[up].up});
      }
    }
  }
  // What no outlet reaches, in TNODE_ order, with offset 0.
  for (std::int32_t first = 0; first < n; first = entries[first].end) {
    for (std::int32_t k = entries[first].next; k < entries[first].end; ++k) place(k, -1);
  }
  std::vector<Entry>().swap(entries);
  std::vector<Climb>().swap(stack);

  // The index, and every kSampleStride-th key of it for a short first search.
  keyed.resize(arcs.size());
  for (std::int32_t i = 0; i < n; ++i) keyed[i] = {order_key(arcs[i].ARC_ID), i};
  stable_sort_by_key(keyed);
  network.index_.resize(arcs.size());
  network.sample_.reserve(arcs.size() / kSampleStride + 1);
  for (std::int32_t i = 0; i < n; ++i) {
    network.index_[i] = {arcs[keyed[i].row].ARC_ID, keyed[i].row};
    if (i % kSampleStride == 0) network.sample_.push_back(network.index_[i].ARC_ID);
  }
  return network;
}

const Arc* StreamNetwork::find(double arc_id) const {
  if (arc_id != arc_id || index_.empty()) return nullptr;
  // NaN ARC_IDs sort last and compare false, so plain comparisons keep the
  // index order. Both steps are free of data-dependent branches, which
  // random keys would mispredict half of the time.
  // 1. The first sample not below arc_id; the first index entry not below it
  //    lies after the previous sample and no later than this one.
  std::size_t lo = 0;
  for (std::size_t n = sample_.size(); n > 1;) {
    const std::size_t half = n / 2;
    lo = sample_[lo + half] < arc_id ? lo + half : lo;
    n -= half;
  }
  const std::size_t sample = lo + (sample_[lo] < arc_id);
  // 2. Count the entries below arc_id in that stretch; its lines load in
  //    parallel rather than one probe after the other.
  std::size_t first = sample == 0 ? 0 : (sample - 1) * kSampleStride + 1;
  const std::size_t last = std::min(index_.size(), sample * kSampleStride + 1);
  std::size_t below = 0;
  for (std::size_t i = first; i < last; ++i) below += index_[i].ARC_ID < arc_id;
  first += below;
  if (first == index_.size() || !(index_[first].ARC_ID == arc_id)) return nullptr;
  return &arcs_[index_[first].position];
}
