#include "spawnrun/arc_id_index.h"

#include <algorithm>

#include "spawnrun/order_key.h"

ArcIdIndex::ArcIdIndex(const StreamNetwork& network) {
  const ArcArray<double>& ids = network.arc_ids();
  const auto n = static_cast<std::int32_t>(ids.size());
  ArcArray<Keyed> keyed(ids.size());
  for (std::int32_t i = 0; i < n; ++i) keyed[i] = {order_key(ids[i]), i};
  stable_sort_by_key(keyed);
  entries_.resize(ids.size());
  sample_.reserve(ids.size() / kSampleStride + 1);
  for (std::int32_t i = 0; i < n; ++i) {
    entries_[i] = {ids[keyed[i].row], keyed[i].row};
    if (i % kSampleStride == 0) sample_.push_back(entries_[i].ARC_ID);
    if (i > 0 && entries_[i - 1].ARC_ID == entries_[i].ARC_ID) unique_ = false;
  }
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
