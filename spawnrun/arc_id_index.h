// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// ArcIdIndex: finds the arcs of a stream network by ARC_ID, for matching the
// rows of another table to them. Kept apart from the network so that it can
// be dropped once the rows are matched.
#ifndef SPAWNRUN_ARC_ID_INDEX_H_
#define SPAWNRUN_ARC_ID_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spawnrun/arc_array.h"
#include "spawnrun/stream_network.h"

// One entry of the index: an identifier and the position of its arc.
struct ArcIndexEntry {
  double ARC_ID = 0;
  std::int32_t position = 0;
};

class ArcIdIndex {
 public:
  // What find returns for an ARC_ID that names no arc.
  static constexpr std::size_t kNoArc = static_cast<std::size_t>(-1);

  // Indexes every arc of network; O(n). Keeps no reference to it.
  explicit ArcIdIndex(const StreamNetwork& network);

  // The position of the arc with this ARC_ID (any one of several), or kNoArc
  // when there is none (NaN included); O(log n).
  std::size_t find(double arc_id) const;

  // Whether no two arcs have equal ARC_IDs (NaN equals nothing): then an
  // arc whose ARC_ID equals an identifier is the one find gives.
  bool unique() const { return unique_; }

  // The entries, ascending by ARC_ID (order among equal ARC_IDs unspecified).
  const ArcArray<ArcIndexEntry>& entries() const { return entries_; }

 private:
  // find first searches sample_, the ARC_ID of every kSampleStride-th entry
  // (small enough to stay in cache), then one stretch of the entries.
  static constexpr std::size_t kSampleStride = 16;

  ArcArray<ArcIndexEntry> entries_;
  std::vector<double> sample_;
  bool unique_ = true;
};

#endif  // SPAWNRUN_ARC_ID_INDEX_H_
