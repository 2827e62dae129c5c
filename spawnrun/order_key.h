// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Sorting by node and ARC_ID values: an unsigned key per value that sorts
// like the value, and a stable radix sort of rows by such keys. The stream
// network and netorient number their nodes and find ARC_IDs this way.
#ifndef SPAWNRUN_ORDER_KEY_H_
#define SPAWNRUN_ORDER_KEY_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "spawnrun/in_halves.h"

// The key of value: numbers ascending, -0 equal to +0, and every NaN equal to
// every other NaN and above +infinity, so that any table sorts and searches
// well defined.
inline std::uint64_t order_key(double value) {
  if (value != value) return std::numeric_limits<std::uint64_t>::max();
  if (value == 0) value = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) ? ~bits : (bits | kSign);
}

// The key of NaN, which compares equal to nothing.
constexpr std::uint64_t kNaNKey = std::numeric_limits<std::uint64_t>::max();

// The smallest and the largest of some values, NaN left out, and whether
// all of them are whole numbers.
struct ValueSpan {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool whole = true;

  void add(double value) {
    if (value != value) return;
    whole = whole && value == std::floor(value);
    low = value < low ? value : low;
    high = value > high ? value : high;
  }
  void add(const ValueSpan& other) {
    whole = whole && other.whole;
    low = other.low < low ? other.low : low;
    high = other.high > high ? other.high : high;
  }
};

// A 32-bit key for values that are all whole numbers within 2^32 - 2 of
// each other: the distance from the smallest, NaN above all. It sorts and
// compares like order_key, in half the bytes.
class CompactKey {
 public:
  static constexpr std::uint32_t kNaN = std::numeric_limits<std::uint32_t>::max();

  // Whether the values of span fit; then operator() gives their keys.
  bool fit(const ValueSpan& span) {
    constexpr double kLimit = 9007199254740992.0;  // 2^53: every whole number below is a double
    if (!span.whole || !(span.low >= -kLimit) || !(span.high <= kLimit)) return false;
    low_ = span.low;
    return !(span.high > span.low) || span.high - span.low < double(kNaN);
  }

  // REQUIRES: fit() was true for a span that holds value, or value is NaN.
  std::uint32_t operator()(double value) const {
    return value != value ? kNaN : std::uint32_t(value - low_);
  }

 private:
  double low_ = 0;
};

// A key and the row (or position) it belongs to.
struct Keyed {
  std::uint64_t key;
  std::int32_t row;
};

// The same with a 32-bit key, for values known to fit one (half the bytes
// to sort).
struct Keyed32 {
  std::uint32_t key;
  std::int32_t row;
};

// Sorts items (a vector of Keyed or Keyed32) by key, keeping the order of
// equal keys: an LSD radix sort in digits of up to 11 bits that covers only
// the bits in which some keys differ (most bits of node numbers), each pass
// on two cores (in_halves), the first half's items placed before the
// second's in every bucket. O(n). buffer is scratch space, whatever it
// holds, lent so that several sorts can share one.
template <class Items>
void stable_sort_by_key(Items& items, Items& buffer) {
  using Key = decltype(items[0].key);
  constexpr int kKeyBits = 8 * sizeof(Key);
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  const std::size_t n = items.size();
  buffer.resize(n);
  if (n == 0) return;
  // The bits in which some key differs from the first.
  Key differ[2] = {0, 0};
  in_halves(n, [&](std::size_t begin, std::size_t end) {
    Key bits = 0;
    for (std::size_t i = begin; i < end; ++i) bits |= items[i].key ^ items[0].key;
    differ[begin == 0 ? 0 : 1] = bits;
  });
  // The digits: from the lowest bit that differs, kDigitBits at a time.
  int shifts[kKeyBits];
  int digits = 0;
  for (Key left = differ[0] | differ[1]; left != 0;) {
    const int shift = __builtin_ctzll(static_cast<unsigned long long>(left));
    shifts[digits++] = shift;
    left =
        shift + kDigitBits >= kKeyBits ? 0 : left >> (shift + kDigitBits) << (shift + kDigitBits);
  }
  for (int d = 0; d < digits; ++d) {
    const int shift = shifts[d];
    std::vector<std::size_t> counts(2 * kBuckets, 0);
    std::size_t* const first = counts.data();
    std::size_t* const second = first + kBuckets;
    in_halves(n, [&](std::size_t begin, std::size_t end) {
      std::size_t* const c = begin == 0 ? first : second;
      for (std::size_t i = begin; i < end; ++i) ++c[(items[i].key >> shift) & (kBuckets - 1)];
    });
    std::size_t start = 0;
    for (std::size_t v = 0; v < kBuckets; ++v) {
      start += std::exchange(first[v], start);
      start += std::exchange(second[v], start);
    }
    in_halves(n, [&](std::size_t begin, std::size_t end) {
      std::size_t* const next = begin == 0 ? first : second;
      for (std::size_t i = begin; i < end; ++i)
        buffer[next[(items[i].key >> shift) & (kBuckets - 1)]++] = items[i];
    });
    items.swap(buffer);
  }
}

// The same with a buffer of its own.
template <class Items>
void stable_sort_by_key(Items& items) {
  Items buffer;
  stable_sort_by_key(items, buffer);
}

#endif  // SPAWNRUN_ORDER_KEY_H_
