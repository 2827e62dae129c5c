/*
 * Chooses once how ARC_IDs are looked up: in an array by value when they are whole and close
 * together, else through an ArcIdIndex.
 */
#include "checks/arc_ids.h"

ArcIds::ArcIds(const StreamNetwork& network) : network_(network) {
  const ArcArray<double>& ids = network.arc_ids();
  const std::size_t n = ids.size();
  for (const double arc_id : ids) range_.add(arc_id);
  const std::size_t span = range_.span(widest_array(n));
  if (span == 0 && n > 0) {
    index_.emplace(network);
    unique_ = index_->unique();
    return;
  }
  first_.assign(span, kNone);
  // Positions ascend, so the one stored first is the lowest with that ARC_ID.
  for (std::size_t p = 0; p < n; ++p) {
    std::uint32_t& first = first_[range_.index(ids[p])];
    if (first == kNone) {
      first = std::uint32_t(p);
    } else {
      unique_ = false;
    }
  }
  if (unique_) return;
  count_.assign(span, 0);
  for (const double arc_id : ids) ++count_[range_.index(arc_id)];
}
