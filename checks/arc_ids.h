// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// Finding the arcs of a stream network by ARC_ID, and the ARC_IDs that
// several arcs have, for the check of a spawnrun command line. ARC_IDs and
// node numbers are mostly whole numbers of a small range: those are counted
// and found in an array by value, without a sort; any others through
// spawnrun's ArcIdIndex. Either way the answers are ArcIdIndex's.
#ifndef CHECKS_ARC_IDS_H_
#define CHECKS_ARC_IDS_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "spawnrun/arc_array.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/order_key.h"
#include "spawnrun/stream_network.h"

// The range of the values added, and whether each is a whole number: when
// they all are and span few enough values, an array by value holds
// something per value.
class WholeRange {
 public:
  void add(double value) {
    // A NaN, which the span leaves out, is no whole number here.
    inside_ = inside_ && value >= -kLimit && value <= kLimit;
    values_.add(value);
  }

  // How many values lie from the lowest to the highest added (both
  // included), when every value added is a whole number and that many are
  // at most most; else 0 (and for no values).
  std::size_t span(std::size_t most) const {
    if (!inside_ || !values_.whole || values_.high < values_.low ||
        values_.high - values_.low >= double(most))
      return 0;
    return std::size_t(values_.high - values_.low) + 1;
  }

  // Whether value is a whole number of the range: -0 is 0, NaN none.
  bool holds(double value) const {
    return value >= values_.low && value <= values_.high && value == std::floor(value);
  }

  // REQUIRES: span(...) > 0 and holds(value). The place of value in the
  // range, from 0.
  std::size_t index(double value) const { return std::size_t(value - values_.low); }

 private:
  // Far inside the doubles that hold every whole number exactly.
  static constexpr double kLimit = 1e15;
  bool inside_ = true;
  ValueSpan values_;
};

// The widest range that an array by value is kept for: two values per arc
// and some, so that the array takes no more memory than a sort would.
inline std::size_t widest_array(std::size_t arcs) { return 2 * arcs + 1024; }

class ArcIds {
 public:
  static constexpr std::size_t kNoArc = ArcIdIndex::kNoArc;

  // Indexes every arc of network; O(n) for whole ARC_IDs of a range of at
  // most widest_array(n) values, else O(n) as ArcIdIndex. Keeps a
  // reference to network, which must outlive it.
  explicit ArcIds(const StreamNetwork& network);

  // As ArcIdIndex::find: the position of the first arc in network order
  // with this ARC_ID, or kNoArc when there is none (NaN included).
  std::size_t find(double arc_id) const {
    if (index_) return index_->find(arc_id);
    if (!range_.holds(arc_id)) return kNoArc;
    const std::uint32_t first = first_[range_.index(arc_id)];
    return first == kNone ? kNoArc : std::size_t(first);
  }

  // Whether no two arcs have equal ARC_IDs.
  bool unique() const { return unique_; }

  // Calls repeated(position, count) for each ARC_ID that several (count)
  // arcs have, ascending by ARC_ID, with the position of the first of them
  // in network order.
  template <class Repeated>
  void each_repeated(Repeated&& repeated) const;

  // Calls mark(position) for each arc whose ARC_ID another arc has too.
  template <class Mark>
  void mark_repeated(Mark&& mark) const;

 private:
  // Calls group(begin, end) for each stretch [begin, end) of entries of
  // index_ with one ARC_ID held by several arcs, in index order.
  template <class Group>
  void each_group(Group&& group) const;

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  const StreamNetwork& network_;
  bool unique_ = true;
  // Whole ARC_IDs of a small range: by ARC_ID, the first position with it
  // (kNone: none) and, when some ARC_ID is repeated, how many arcs have it.
  WholeRange range_;
  ArcArray<std::uint32_t> first_;
  ArcArray<std::uint32_t> count_;
  // Any other ARC_IDs.
  std::optional<ArcIdIndex> index_;
};

template <class Group>
void ArcIds::each_group(Group&& group) const {
  const ArcArray<ArcIndexEntry>& entries = index_->entries();
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].ARC_ID == entries[i].ARC_ID) ++j;
    if (j - i > 1) group(i, j);
    i = j;
  }
}

template <class Repeated>
void ArcIds::each_repeated(Repeated&& repeated) const {
  if (unique_) return;
  if (index_) {
    // Equal ARC_IDs are in network order.
    each_group([&](std::size_t begin, std::size_t end) {
      repeated(std::size_t(index_->entries()[begin].position), end - begin);
    });
    return;
  }
  for (std::size_t v = 0; v < count_.size(); ++v) {
    if (count_[v] > 1) repeated(std::size_t(first_[v]), std::size_t(count_[v]));
  }
}

template <class Mark>
void ArcIds::mark_repeated(Mark&& mark) const {
  if (unique_) return;
  if (index_) {
    each_group([&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) mark(std::size_t(index_->entries()[i].position));
    });
    return;
  }
  const ArcArray<double>& ids = network_.arc_ids();
  for (std::size_t p = 0; p < ids.size(); ++p) {
    if (count_[range_.index(ids[p])] > 1) mark(p);
  }
}

#endif  // CHECKS_ARC_IDS_H_
