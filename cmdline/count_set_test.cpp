#include "cmdline/count_set.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string show(const CountSet& set) {
  std::ostringstream out;
  out << set;
  return out.str();
}

const CountSet::Interval kFull = {0, CountSet::MAX};

TEST(CountSetTest, Constants) {
  EXPECT_EQ("{[0,1)}", show(CountSet::zero()));
  EXPECT_EQ("{[1,2)}", show(CountSet::one()));
  EXPECT_EQ("{[0,MAX)}", show(CountSet::any()));
  EXPECT_EQ("{}", show(CountSet()));
}

TEST(CountSetTest, ContainsIsHalfOpen) {
  CountSet set({{2, 4}, {7, 8}});
  EXPECT_FALSE(set.contains(1));
  EXPECT_TRUE(set.contains(2));
  EXPECT_TRUE(set.contains(3));
  EXPECT_FALSE(set.contains(4));
  EXPECT_TRUE(set.contains(7));
  EXPECT_FALSE(set.contains(8));

  // MAX is the open end of an unbounded set, never a member.
  EXPECT_TRUE(CountSet::any().contains(CountSet::MAX - 1));
  EXPECT_FALSE(CountSet::any().contains(CountSet::MAX));
}

TEST(CountSetTest, ConstructorSortsAndMerges) {
  EXPECT_EQ("{[0,3) [5,6)}", show(CountSet({{5, 6}, {2, 3}, {0, 2}})));
  // An interval inside an earlier one keeps the earlier, larger upper bound.
  EXPECT_EQ("{[0,10)}", show(CountSet({{0, 10}, {2, 3}, {4, 5}})));
  EXPECT_EQ("{[0,MAX)}", show(CountSet({{3, 4}, kFull})));
}

struct PlusCase {
  CountSet a;
  CountSet b;
  const char* sum;
};

void PrintTo(const PlusCase& c, std::ostream* out) { *out << c.a << " + " << c.b; }

class CountSetPlusTest : public testing::TestWithParam<PlusCase> {};

TEST_P(CountSetPlusTest, Sum) {
  const PlusCase& c = GetParam();
  EXPECT_EQ(c.sum, show(CountSet::plus(c.a, c.b)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountSetPlusTest,
    testing::Values(
        // ZERO is the identity on either side.
        PlusCase{CountSet::zero(), CountSet({{2, 3}, {5, 9}}), "{[2,3) [5,9)}"},
        PlusCase{CountSet({{2, 3}, {5, 9}}), CountSet::zero(), "{[2,3) [5,9)}"},
        PlusCase{CountSet::one(), CountSet::one(), "{[2,3)}"},
        // "<a> [...]": one or more.
        PlusCase{CountSet::one(), CountSet::any(), "{[1,MAX)}"},
        // Two unbounded sets saturate at MAX instead of wrapping around.
        PlusCase{CountSet::any(), CountSet::any(), "{[0,MAX)}"},
        PlusCase{CountSet({{1, CountSet::MAX}}), CountSet({{1, CountSet::MAX}}), "{[2,MAX)}"},
        // "[<a> <b>]" twice: 0, 2 or 4.
        PlusCase{CountSet({{0, 1}, {2, 3}}), CountSet({{0, 1}, {2, 3}}), "{[0,1) [2,3) [4,5)}"},
        // The shifted copies interleave and must be sorted together.
        PlusCase{CountSet({{0, 1}, {5, 6}}), CountSet({{0, 1}, {2, 3}}),
                 "{[0,1) [2,3) [5,6) [7,8)}"},
        // Copies that touch merge: [0,2) and [2,4).
        PlusCase{CountSet({{0, 2}}), CountSet({{0, 1}, {2, 3}}), "{[0,4)}"},
        // "[<a>] [<a>]": 0, 1 or 2.
        PlusCase{CountSet({{0, 2}}), CountSet({{0, 2}}), "{[0,3)}"}));

TEST(CountSetTest, Unite) {
  // "[<a>]": touching intervals merge.
  EXPECT_EQ("{[0,2)}", show(CountSet::unite(CountSet::one(), CountSet::zero())));
  // "[<a> <b>]": a gap stays.
  EXPECT_EQ("{[0,1) [2,3)}", show(CountSet::unite(CountSet({{2, 3}}), CountSet::zero())));
  EXPECT_EQ("{[0,MAX)}", show(CountSet::unite(CountSet::any(), CountSet::zero())));
  // An absorbed interval must not shrink the one that absorbs it.
  EXPECT_EQ("{[0,5) [7,8)}", show(CountSet::unite(CountSet({{0, 5}, {7, 8}}), CountSet({{2, 3}}))));
  EXPECT_EQ("{[1,2)}", show(CountSet::unite(CountSet(), CountSet::one())));
}

}  // namespace
