// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The stream network: the arcs of the topology table in an order where every
// arc comes after the arc it drains into, held as one column per value so
// that a pass over the network streams only what it uses.
#ifndef SPAWNRUN_STREAM_NETWORK_H_
#define SPAWNRUN_STREAM_NETWORK_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "spawnrun/arc_array.h"
#include "spawnrun/records.h"

// The arcs in network order, named by their position: each outlet (ascending
// TNODE_, ties in table order) followed depth first by everything upstream of
// it, tributaries in table order; arcs that no outlet reaches (rings and what
// drains into them) come last in ascending TNODE_. Each arc keeps its ARC_ID
// and LENGTH unchanged and the position of its downstream arc minus its own
// (negative), or 0 when it has none (an outlet, or an arc that no outlet
// reaches). Node values compare as exact doubles; a NaN node joins nothing.
// Immutable once built.
class StreamNetwork {
 public:
  StreamNetwork() = default;  // no arcs
  StreamNetwork(StreamNetwork&&) = default;
  StreamNetwork& operator=(StreamNetwork&&) = default;
  StreamNetwork(const StreamNetwork&) = delete;
  StreamNetwork& operator=(const StreamNetwork&) = delete;

  // Builds the network from the topology rows in table order. Accepts any
  // rows (rings, self-loops, repeated ARC_IDs); O(n). When row_positions is
  // given, it receives the position of each row's arc, by table row.
  static StreamNetwork from_rows(ArcArray<TopologyRecord> rows,
                                 ArcArray<std::int32_t>* row_positions = nullptr);
  static StreamNetwork build(const std::vector<TopologyRecord>& rows);

  // Same, from count rows that next() returns one by one in table order, so
  // rows read from a table need not be gathered first.
  template <class Next>
  static StreamNetwork build(std::size_t count, Next&& next) {
    ArcArray<TopologyRecord> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) rows.push_back(next());
    return from_rows(std::move(rows));
  }

  std::size_t size() const { return arc_ids_.size(); }

  // By position.
  const ArcArray<double>& arc_ids() const { return arc_ids_; }
  const ArcArray<double>& lengths() const { return lengths_; }
  const ArcArray<std::int32_t>& downstream_offsets() const { return offsets_; }

  // Whether the ARC_IDs ascend strictly from each topology row to the next
  // (so that no two are equal and none is NaN); false when not, or not known.
  bool ids_ascend_by_row() const { return ids_ascend_by_row_; }

  // REQUIRES: position < size(). The position of the arc that the arc at
  // position drains into, or position itself when it has none.
  std::size_t downstream(std::size_t position) const {
    return position + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offsets_[position]));
  }

 private:
  ArcArray<double> arc_ids_;
  ArcArray<double> lengths_;
  ArcArray<std::int32_t> offsets_;
  bool ids_ascend_by_row_ = false;
};

#endif  // SPAWNRUN_STREAM_NETWORK_H_
