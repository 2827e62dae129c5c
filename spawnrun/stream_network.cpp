#include "spawnrun/stream_network.h"

#include <algorithm>
#include <utility>
#include <limits>
#include <stdexcept>

#include "spawnrun/order_key.h"

namespace {

// What the climb needs of one row, apart from the row itself so that its
// random steps touch 16 bytes: the run that drains into the row, and, at the
// first row of a run (the rows with one TNODE_), the run's state. The climb
// takes a run's rows from its front; the rows it takes next mostly share the
// cache line of that state.
struct Link {
  std::int32_t up;    // first row of the run that drains into this row, or -1
  std::int32_t next;  // at a run's first row: its first row not yet placed
  std::int32_t end;   // at a run's first row: one past its last row
  std::int32_t row;   // place in the table
};

}  // namespace

StreamNetwork StreamNetwork::build(const std::vector<TopologyRecord>& rows) {
  std::size_t i = 0;
  return build(rows.size(), [&] { return rows[i++]; });
}

StreamNetwork StreamNetwork::from_rows(ArcArray<TopologyRecord> rows,
                                   ArcArray<std::int32_t>* row_positions) {
  if (rows.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("stream network: too many arcs");
  }
  const auto n = static_cast<std::int32_t>(rows.size());

  // From here on a row is named by its place k in TNODE_ order (ascending
  // TNODE_, ties in table order). Rows with one TNODE_ form a run.
  ArcArray<Keyed> keyed(rows.size()), buffer;
  for (std::int32_t i = 0; i < n; ++i) keyed[i] = {order_key(rows[i].TNODE_), i};
  stable_sort_by_key(keyed, buffer);
  ArcArray<std::uint64_t> tnode_key(rows.size());
  ArcArray<Link> links(rows.size());
  for (std::int32_t k = 0, first = 0; k < n; ++k) {
    tnode_key[k] = keyed[k].key;
    if (k > 0 && keyed[k].key != keyed[k - 1].key) first = k;
    links[k] = {-1, 0, 0, keyed[k].row};
    links[first].next = first;
    links[first].end = k + 1;
  }

  // Link every row to the run that drains into it, merging the
  // rows in FNODE_ order with the runs; a run that no row links to holds
  // outlets. A NaN FNODE_ equals no TNODE_.
  ArcArray<bool> linked(rows.size(), false);
  for (std::int32_t k = 0; k < n; ++k) keyed[k] = {order_key(rows[links[k].row].FNODE_), k};
  stable_sort_by_key(keyed, buffer);
  std::int32_t run = 0;
  for (const Keyed& row : keyed) {
    if (row.key == kNaNKey) break;
    while (run < n && tnode_key[run] < row.key) run = links[run].end;
    if (run < n && tnode_key[run] == row.key) {
      links[row.row].up = run;
      linked[run] = true;
    }
  }
  ArcArray<std::uint64_t>().swap(tnode_key);
  ArcArray<Keyed>().swap(keyed);
  ArcArray<Keyed>().swap(buffer);

  // The climb fixes the order: order[position] = the table row of the arc
  // there (links[k].row, at hand when k is placed), and the position of each
  // arc's downstream arc, or -1.
  ArcArray<std::int32_t> order, downstream;
  order.reserve(rows.size());
  downstream.reserve(rows.size());
  auto place = [&](std::int32_t k, std::int32_t downstream_position) {
    order.push_back(links[k].row);
    downstream.push_back(downstream_position);
    return static_cast<std::int32_t>(order.size() - 1);
  };

  // Each outlet, then depth first the unplaced arcs that drain into the arc
  // on top of the stack, in table order. A climb never reaches an outlet, so
  // the outlets are simply the rows of the outlet runs, in order.
  struct Climb {
    std::int32_t position;  // of an arc already placed
    std::int32_t run;       // the run that drains into it, or -1
  };
  std::vector<Climb> stack;
  for (std::int32_t outlet = 0; outlet < n; outlet = links[outlet].end) {
    if (linked[outlet]) continue;
    while (links[outlet].next < links[outlet].end) {
      const std::int32_t k = links[outlet].next++;
      stack.push_back({place(k, -1), links[k].up});
      while (!stack.empty()) {
        const Climb top = stack.back();
        if (top.run < 0 || links[top.run].next == links[top.run].end) {
          stack.pop_back();
          continue;
        }
        const std::int32_t k_up = links[top.run].next++;
        // The next row of the run climbs once this one's part is placed:
        // fetch the state of the run above it meanwhile.
        if (k_up + 1 < links[top.run].end && links[k_up + 1].up >= 0)
          __builtin_prefetch(&links[links[k_up + 1].up]);
        stack.push_back({place(k_up, top.position), links[k_up].up});
      }
    }
  }
  // What no outlet reaches, in TNODE_ order, with offset 0.
  for (std::int32_t first = 0; first < n; first = links[first].end) {
    for (std::int32_t k = links[first].next; k < links[first].end; ++k) place(k, -1);
  }
  std::vector<Climb>().swap(stack);
  ArcArray<bool>().swap(linked);
  ArcArray<Link>().swap(links);

  StreamNetwork network;
  network.arc_ids_.resize(rows.size());
  network.lengths_.resize(rows.size());
  network.offsets_.resize(rows.size());
  if (row_positions) row_positions->resize(rows.size());
  for (std::int32_t position = 0; position < n; ++position) {
    const std::int32_t table_row = order[position];
    if (row_positions) (*row_positions)[table_row] = position;
    const TopologyRecord& row = rows[table_row];
    network.arc_ids_[position] = row.ARC_ID;
    network.lengths_[position] = row.LENGTH;
    const std::int32_t d = downstream[position];
    network.offsets_[position] = d < 0 ? 0 : d - position;
  }
  return network;
}
