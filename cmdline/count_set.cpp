/*
 * Does arithmetic on sets of value counts kept as sorted half-open intervals. The constructor,
 * plus and unite each gather intervals in (lo, hi) order and leave it to normalise to merge
 * neighbours. Each set thus has a single representation, which lets equality compare the interval
 * lists directly.
 */
#include "cmdline/count_set.h"

#include <algorithm>
#include <iterator>
#include <ostream>

namespace {

bool by_lo_then_hi(const CountSet::Interval& a, const CountSet::Interval& b) {
  return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi;
}

}  // namespace

CountSet::CountSet(std::vector<Interval> intervals) : intervals_(std::move(intervals)) {
  std::sort(intervals_.begin(), intervals_.end(), by_lo_then_hi);
  normalise();
}

CountSet CountSet::zero() { return CountSet({{0, 1}}); }
CountSet CountSet::one() { return CountSet({{1, 2}}); }
CountSet CountSet::any() { return CountSet({{0, MAX}}); }

// Adds each interval of b_set to the whole of a_set and unites the shifted copies. If either set
// is empty, so is the sum.
CountSet CountSet::plus(const CountSet& a_set, const CountSet& b_set) {
  CountSet result;
  for (const Interval& r : b_set.intervals_) {
    CountSet shifted;
    for (const Interval& a : a_set.intervals_) {
      // Sums in 64 bits: two bounds near MAX must saturate, not wrap.
      std::uint64_t lo = std::uint64_t{a.lo} + r.lo;
      std::uint64_t hi = std::uint64_t{a.hi} + r.hi;
      // Both bounds are exclusive, so their sum is one too high: [2,3) + [5,9) ends at 3 + 9 - 1 =
      // 11. An unbounded side pushes the sum past MAX, which keeps the result unbounded.
      hi = hi > MAX ? MAX : hi - 1;
      // Only a lower bound pushed to MAX can empty the interval; such counts
      // cannot be given on any real command line, so they are dropped.
      if (lo >= hi) continue;
      shifted.intervals_.push_back(
          {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)});
    }
    // No sort is needed, as adding r.lo keeps the order, but a wide r can close gaps: [0,1) [2,3)
    // plus [0,2) becomes [0,4).
    shifted.normalise();
    result.intervals_.insert(result.intervals_.end(), shifted.intervals_.begin(),
                             shifted.intervals_.end());
  }
  std::sort(result.intervals_.begin(), result.intervals_.end(), by_lo_then_hi);
  result.normalise();
  return result;
}

CountSet CountSet::unite(const CountSet& a_set, const CountSet& b_set) {
  CountSet result;
  result.intervals_.reserve(a_set.intervals_.size() + b_set.intervals_.size());
  std::merge(a_set.intervals_.begin(), a_set.intervals_.end(), b_set.intervals_.begin(),
             b_set.intervals_.end(), std::back_inserter(result.intervals_), by_lo_then_hi);
  result.normalise();
  return result;
}

bool CountSet::contains(std::uint32_t n) const {
  for (const Interval& r : intervals_) {
    if (r.lo <= n && n < r.hi) return true;
  }
  return false;
}

void CountSet::normalise() {
  // Without this return, the final resize would add an interval to an empty set.
  if (intervals_.empty()) return;
  std::size_t current = 0;
  for (std::size_t next = 1; next < intervals_.size(); ++next) {
    Interval& cur = intervals_[current];
    const Interval& n = intervals_[next];
    // current never overtakes next, so compacting in place overwrites no unread interval.
    if (n.lo > cur.hi) {
      intervals_[++current] = n;
    } else {
      cur.hi = std::max(cur.hi, n.hi);  // overlapping or touching
    }
  }
  intervals_.resize(current + 1);
}

std::ostream& operator<<(std::ostream& out, const CountSet& set) {
  out << '{';
  const char* separator = "";
  for (const CountSet::Interval& r : set.intervals()) {
    out << separator << '[' << r.lo << ',';
    if (r.hi == CountSet::MAX) {
      out << "MAX";
    } else {
      out << r.hi;
    }
    out << ')';
    separator = " ";
  }
  return out << '}';
}
