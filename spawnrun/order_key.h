// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Sorting by node and ARC_ID values: an unsigned key per value that sorts
// like the value, and a stable radix sort of rows by such keys. The stream
// network and netorient number their nodes and find ARC_IDs this way.
#ifndef SPAWNRUN_ORDER_KEY_H_
#define SPAWNRUN_ORDER_KEY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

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

// A key and the row (or position) it belongs to.
struct Keyed {
  std::uint64_t key;
  std::int32_t row;
};

// Sorts items (a vector of Keyed) by key, keeping the order of equal keys: a
// byte-wise LSD radix sort that skips the bytes in which all keys agree (most
// bytes of integral node numbers), each pass on two cores (in_halves), the
// first half's items placed before the second's in every bucket. O(n).
// buffer is scratch space, whatever it holds, lent so that several sorts can
// share one.
template <class Items>
void stable_sort_by_key(Items& items, Items& buffer) {
  const std::size_t n = items.size();
  buffer.resize(n);
  if (n == 0) return;
  // The bits in which some key differs from the first.
  std::uint64_t differ[2] = {0, 0};
  in_halves(n, [&](std::size_t begin, std::size_t end) {
    std::uint64_t bits = 0;
    for (std::size_t i = begin; i < end; ++i) bits |= items[i].key ^ items[0].key;
    differ[begin == 0 ? 0 : 1] = bits;
  });
  for (int b = 0; b < 8; ++b) {
    const int shift = 8 * b;
    if (((differ[0] | differ[1]) >> shift & 0xff) == 0) continue;
    std::size_t counts[2][256] = {};
    in_halves(n, [&](std::size_t begin, std::size_t end) {
      std::size_t* c = counts[begin == 0 ? 0 : 1];
      for (std::size_t i = begin; i < end; ++i) ++c[(items[i].key >> shift) & 0xff];
    });
    std::size_t start = 0;
    for (int v = 0; v < 256; ++v) {
      for (std::size_t* c : counts) start += std::exchange(c[v], start);
    }
    in_halves(n, [&](std::size_t begin, std::size_t end) {
      std::size_t* next = counts[begin == 0 ? 0 : 1];
      for (std::size_t i = begin; i < end; ++i)
        buffer[next[(items[i].key >> shift) & 0xff]++] = items[i];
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
