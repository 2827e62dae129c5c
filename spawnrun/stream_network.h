// The stream network: the arcs of the topology table in an order where every
// arc comes after the arc it drains into, each with the relative offset of
// that downstream arc, plus an index sorted by ARC_ID.
#ifndef SPAWNRUN_STREAM_NETWORK_H_
#define SPAWNRUN_STREAM_NETWORK_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "spawnrun/arc_array.h"
#include "spawnrun/records.h"

// One arc (stream reach) in network order: its topology row unchanged, and
// the position of its downstream arc minus its own position (negative), or 0
// when it has none (an outlet, or an arc that no outlet reaches).
struct Arc {
  double ARC_ID = 0;
  double TNODE_ = 0;  // node where water leaves the arc
  double FNODE_ = 0;  // node where water enters the arc
  double LENGTH = 0;
  std::int32_t downstream_offset = 0;
};

// One entry of the ARC_ID index: an identifier and the position of its arc.
struct ArcIndexEntry {
  double ARC_ID = 0;
  std::int32_t position = 0;
};

// The arcs in network order: each outlet (ascending TNODE_, ties in table
// order) followed depth first by everything upstream of it, tributaries in
// table order; arcs that no outlet reaches (rings and what drains into them)
// come last in ascending TNODE_ with offset 0. Node and ARC_ID values compare
// as exact doubles; a NaN node joins nothing. Immutable once built.
class StreamNetwork {
 public:
  StreamNetwork() = default;  // no arcs
  StreamNetwork(StreamNetwork&&) = default;
  StreamNetwork& operator=(StreamNetwork&&) = default;
  StreamNetwork(const StreamNetwork&) = delete;
  StreamNetwork& operator=(const StreamNetwork&) = delete;

  // Builds the network from the topology rows in table order. Accepts any
  // rows (rings, self-loops, repeated ARC_IDs); O(n log n).
  static StreamNetwork build(const std::vector<TopologyRecord>& rows);

  // Same, from count rows that next() returns one by one in table order, so
  // rows read from a table need not be gathered first.
  template <class Next>
  static StreamNetwork build(std::size_t count, Next&& next) {
    ArcArray<Arc> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) add_row(rows, next());
    return from_rows(std::move(rows));
  }

  // The arcs in network order; an arc's position is its index here.
  const ArcArray<Arc>& arcs() const { return arcs_; }
  std::size_t size() const { return arcs_.size(); }

  // The index, ascending by ARC_ID (order among equal ARC_IDs unspecified).
  const ArcArray<ArcIndexEntry>& index() const { return index_; }

  // REQUIRES: arc belongs to this network. Its 0-based position.
  std::size_t position(const Arc& arc) const {
    return static_cast<std::size_t>(&arc - arcs_.data());
  }

  // REQUIRES: arc belongs to this network. The arc it drains into, or arc
  // itself when it has no downstream arc.
  const Arc& downstream(const Arc& arc) const {
    return *(&arc + arc.downstream_offset);
  }

  // The arc with this ARC_ID (any one of several), or nullptr when there is
  // none; O(log n). The pointer lives as long as the network.
  const Arc* find(double arc_id) const;

 private:
  static void add_row(ArcArray<Arc>& rows, const TopologyRecord& row) {
    rows.push_back(Arc{row.ARC_ID, row.TNODE_, row.FNODE_, row.LENGTH, 0});
  }
  static StreamNetwork from_rows(ArcArray<Arc> rows);

  // find first searches sample_, the ARC_ID of every kSampleStride-th index
  // entry (small enough to stay in cache), then one stretch of the index.
  static constexpr std::size_t kSampleStride = 16;

  ArcArray<Arc> arcs_;
  ArcArray<ArcIndexEntry> index_;
  std::vector<double> sample_;
};

#endif  // SPAWNRUN_STREAM_NETWORK_H_
