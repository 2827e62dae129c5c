/*
 * Checks the radix sort and both kinds of key against simpler references. The sort must return the
 * keys and rows that std::stable_sort gives for the same items, over a table of key patterns
 * chosen by which bits vary. order_key is tested on an ascending list of doubles and on its zero
 * and NaN rules. CompactKey must accept or refuse each set of values as listed, and where it
 * accepts, its keys must order and match pairs just as order_key does.
 */
#include "spawnrun/order_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Sorts items with stable_sort_by_key and with std::stable_sort and requires
// the same keys and rows in the same order.
template <class Item>
void expect_sorts_like_stable_sort(std::vector<Item> items, const std::string& name) {
  std::vector<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  // Neither empty nor, in these cases, as long as items, so the sort has to resize it and ignore
  // what it holds.
  std::vector<Item> buffer(3);  // any contents
  stable_sort_by_key(items, buffer);
  // A failure here returns from this helper only, before expected is indexed past its end; the
  // remaining cases still run.
  ASSERT_EQ(items.size(), expected.size()) << name;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ASSERT_EQ(items[i].key, expected[i].key) << name << ", item " << i;
    ASSERT_EQ(items[i].row, expected[i].row) << name << ", item " << i;
  }
}

// Keys for a case: count of them, each from key(random, i).
struct SortCase {
  const char* name;
  std::size_t count;
  std::uint64_t (*key)(std::mt19937_64& random, std::size_t i);
};

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The patterns steer the choice of digits. Equal keys need no pass; low and high bits with none
// between take two, at shifts 0 and 61, skipping the constant bits.
const SortCase kCases[] = {
    {"empty", 0, [](std::mt19937_64&, std::size_t) -> std::uint64_t { return 0; }},
    {"one", 1, [](std::mt19937_64&, std::size_t) -> std::uint64_t { return 42; }},
    {"all equal", 1000, [](std::mt19937_64&, std::size_t) -> std::uint64_t { return 7; }},
    {"descending", 5000, [](std::mt19937_64&, std::size_t i) -> std::uint64_t { return 5000 - i; }},
    {"few keys, many repeats", 5000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return r() % 5; }},
    {"random, all bits", 5000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return r(); }},
    {"lowest bit only", 3000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return 0x5500 | (r() & 1); }},
    {"highest bit only", 3000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return (r() & 1) << 63 | 9; }},
    {"low and high bits, none between", 3000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return (r() & 7) | (r() & 7) << 61; }},
    {"extremes and repeats", 3000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t {
       // 0 and kMax differ in all 64 bits, so the wide sort makes six passes, at shifts 0, 11, 22,
       // 33, 44 and 55.
       const std::uint64_t pick[] = {0, 1, kMax, kMax - 1, std::uint64_t{1} << 63};
       return pick[r() % 5];
     }},
    // Large enough to be sorted on two threads, with repeats across halves.
    {"two halves, repeats", 200000,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return r() % 50000; }},
    {"two halves, all bits", 150001,
     [](std::mt19937_64& r, std::size_t) -> std::uint64_t { return r() | 1; }},
};

TEST(StableSortByKey, SortsLikeStableSort) {
  for (const SortCase& c : kCases) {
    // Seeded with the count, so a failing case repeats with the same keys.
    std::mt19937_64 random(c.count);
    std::vector<Keyed> wide;
    std::vector<Keyed32> narrow;
    for (std::size_t i = 0; i < c.count; ++i) {
      const std::uint64_t key = c.key(random, i);
      // The row is the item's original position, unique within the case, so comparing rows shows
      // whether equal keys kept their order.
      wide.push_back({key, std::int32_t(i)});
      // The 32-bit keys: the low half, or the high half when the low one
      // does not vary.
      narrow.push_back({std::uint32_t(key ^ key >> 32), std::int32_t(i)});
    }
    expect_sorts_like_stable_sort(wide, std::string(c.name) + " (64-bit)");
    expect_sorts_like_stable_sort(narrow, std::string(c.name) + " (32-bit)");
  }
}

// order_key sorts numbers as they compare, −0 with +0 and NaN above all.
TEST(OrderKey, SortsNumbersAsTheyCompare) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {-inf,
                           -1e300,
                           -2.5,
                           -1,
                           -std::numeric_limits<double>::denorm_min(),
                           0,
                           std::numeric_limits<double>::denorm_min(),
                           1e-300,
                           1,
                           2.5,
                           std::numeric_limits<double>::max(),
                           inf};
  // Strict order between neighbours gives the whole order. For example, -1 maps to
  // 0x400FFFFFFFFFFFFF and 1 to 0xBFF0000000000000.
  for (std::size_t i = 1; i < std::size(values); ++i)
    EXPECT_LT(order_key(values[i - 1]), order_key(values[i])) << values[i];
  // Without the zero step in order_key, -0 would get 0x7FFFFFFFFFFFFFFF, one below the key of +0.
  EXPECT_EQ(order_key(-0.0), order_key(0.0));
  EXPECT_EQ(order_key(std::nan("")), kNaNKey);
  EXPECT_EQ(order_key(-std::nan("")), kNaNKey);
  EXPECT_LT(order_key(inf), kNaNKey);
}

// Which sets of values take 32-bit keys, and that those keys sort and
// compare like order_key.
TEST(CompactKey, FitsWholeNumbersWithinTwoToThe32) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const double big = 9007199254740992.0;  // 2^53
  struct Case {
    const char* name;
    std::vector<double> values;
    bool fits;
  };
  // With low -5, the value 4294967289 gets key 4294967294, the last one below kNaN; one more would
  // collide with the NaN key. Infinities count as whole in ValueSpan, so the 2^53 limit is what
  // refuses them.
  const Case cases[] = {
      {"none", {}, true},
      {"NaN only", {nan, nan}, true},
      {"small whole numbers, -0", {3, -0.0, 0, 7, nan, -12}, true},
      {"widest span", {-5, 4294967289.0}, true},  // 2^32 - 2 apart
      {"one too wide", {-5, 4294967290.0}, false},
      {"far from zero, narrow", {big - 10, big, big - 3}, true},
      {"beyond 2^53", {2 * big, 2 * big + 2}, false},
      {"negative, far from zero", {-big, -big + 100}, true},
      {"a fraction", {1, 2, 2.5}, false},
      {"infinity", {1, inf}, false},
      {"minus infinity", {-inf, 1}, false},
  };
  for (const Case& c : cases) {
    ValueSpan span;
    for (double v : c.values) span.add(v);
    CompactKey key;
    // fit() also stores the low value that key() subtracts, so it must run before the comparisons
    // below.
    ASSERT_EQ(key.fit(span), c.fits) << c.name;
    // After a refusal the difference may not fit 32 bits, so key() must not be called.
    if (!c.fits) continue;
    for (double a : c.values) {
      for (double b : c.values) {
        // Pairs include each value with itself. In the -0 case low is -12, so both zeros get 12
        // and 3 gets 15.
        EXPECT_EQ(key(a) < key(b), order_key(a) < order_key(b)) << c.name << ": " << a << ", " << b;
        EXPECT_EQ(key(a) == key(b), order_key(a) == order_key(b)) << c.name;
      }
    }
  }
}

}  // namespace
