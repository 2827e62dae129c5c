#include "spawnrun/arc_id_index.h"

#include <algorithm>

#include "spawnrun/in_halves.h"
#include "spawnrun/order_key.h"

ArcIdIndex::ArcIdIndex(const StreamNetwork& network) {
  const ArcArray<double>& ids = network.arc_ids();
  const std::size_t n = ids.size();
  ArcArray<Keyed> keyed(n);
  in_halves(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) keyed[i] = {order_key(ids[i]), std::int32_t(i)};
  });
  stable_sort_by_key(keyed);
  entries_.resize(n);
  sample_.resize((n + kSampleStride - 1) / kSampleStride);
  bool repeated[2] = {false, false};
  in_halves(n, [&](std::size_t begin, std::size_t end) {
    bool seen = false;
    for (std::size_t i = begin; i < end; ++i) {
      entries_[i] = {ids[std::size_t(keyed[i].row)], keyed[i].row};
      if (i % kSampleStride == 0) sample_[i / kSampleStride] = entries_[i].ARC_ID;
      // The pair across the halves' border is the second half's.
      if (i > 0) seen = seen || ids[std::size_t(keyed[i - 1].row)] == entries_[i].ARC_ID;
    }
    repeated[begin == 0 ? 0 : 1] = seen;
  });
  unique_ = !repeated[0] && !repeated[1];
}

std::size_t ArcIdIndex::find(double arc_id) const {
  if (arc_id != arc_id || entries_.empty()) return kNoArc;
  // NaN ARC_IDs sort last and compare false, so plain comparisons keep the
  // index order. Both steps are free of data-dependent branches, which
  // random keys would mispredict half of the time.
  // 1. The first sample not below arc_id; the first entry not below it lies
  //    after the previous sample and no later than this one.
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
  const std::size_t last = std::min(entries_.size(), sample * kSampleStride + 1);
  std::size_t below = 0;
  for (std::size_t i = first; i < last; ++i) below += entries_[i].ARC_ID < arc_id;
  first += below;
  if (first == entries_.size() || !(entries_[first].ARC_ID == arc_id)) return kNoArc;
  return static_cast<std::size_t>(entries_[first].position);
}
