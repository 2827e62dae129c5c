// Part of cmdline/, the subsystem that checks command lines against a program's usage text.
// CountSet: the numbers of values that an option may take on the command
// line, as a short list of half-open intervals of unsigned 32-bit counts.
#ifndef CMDLINE_COUNT_SET_H_
#define CMDLINE_COUNT_SET_H_

#include <cstdint>
#include <iosfwd>
#include <vector>

// Invariant: intervals sorted by lo, each non-empty, and each lo strictly
// greater than the previous hi (disjoint and not touching).
class CountSet {
 public:
  // An upper bound of MAX means "no upper limit"; MAX itself is never a
  // member.
  static constexpr std::uint32_t MAX = 0xFFFFFFFFu;

  struct Interval {
    std::uint32_t lo;  // first member
    std::uint32_t hi;  // one past the last member, or MAX for unbounded
    bool operator==(const Interval& other) const { return lo == other.lo && hi == other.hi; }
  };

  // The empty set.
  CountSet() = default;

  // The union of the given intervals, in any order.
  // REQUIRES: lo < hi for every interval.
  explicit CountSet(std::vector<Interval> intervals);

  // {[0, 1)}: no values.
  static CountSet zero();
  // {[1, 2)}: exactly one value.
  static CountSet one();
  // {[0, MAX)}: any number of values.
  static CountSet any();

  // {a + b : a in a_set, b in b_set}; upper bounds saturate at MAX, so an
  // unbounded set never wraps around to a bounded one.
  static CountSet plus(const CountSet& a_set, const CountSet& b_set);

  // The members of either set.
  static CountSet unite(const CountSet& a_set, const CountSet& b_set);

  // Whether some interval has lo <= n < hi.
  bool contains(std::uint32_t n) const;

  const std::vector<Interval>& intervals() const { return intervals_; }

  bool operator==(const CountSet& other) const { return intervals_ == other.intervals_; }
  bool operator!=(const CountSet& other) const { return !(*this == other); }

 private:
  // REQUIRES: intervals_ sorted by (lo, hi). Merges overlapping and touching
  // neighbours so that the invariant holds again.
  void normalise();

  std::vector<Interval> intervals_;
};

// Writes the set as "{[0,1) [2,MAX)}", for test failures and debugging.
std::ostream& operator<<(std::ostream& out, const CountSet& set);

#endif  // CMDLINE_COUNT_SET_H_
