/*
 * Tests the growth decision on pairs of numbers around the 1 % limit, then on whole tables, then
 * the wording of the message. The tables come from a helper that sets just the two fields the code
 * under test reads, CYCLE and SPAWNER.
 */
#include "sweep/settling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A cycle table of hand-made spawners, cycles numbered from 0.
std::vector<CycleRecord> cycles(const std::vector<double>& spawners) {
  std::vector<CycleRecord> table;
  for (size_t c = 0; c < spawners.size(); ++c) {
    CycleRecord row;
    row.CYCLE = double(c);
    row.SPAWNER = spawners[c];
    table.push_back(row);
  }
  return table;
}

TEST(SettlingTest, GrowthAboveOnePerCentIsStillGrowing) {
  struct Case {
    double previous, last;
    bool growing;
  } cases[] = {
      {1000, 1010, false},      // exactly 1 %: settled
      {1000, 1010.01, true},    // just above
      {200, 202, false},        // exactly 1 % again
      {200, 202.01, true},      //
      {123.45, 124.68, false},  // 0.9976 %
      {123.45, 124.69, true},   // 1.0045 %
      {1040, 1269, true},       // +22.0 %
      {1269, 1040, false},      // a fall is no growth
      {1000, 1000, false},      //
      {0, 0, false},            // died out
      {0, 0.01, true},          // from none
      {NAN, 1000, false},       //
  };
  // EXPECT_EQ does not stop the loop, so every pair is tried, and the streamed values tell which
  // one failed.
  for (const Case& c : cases)
    EXPECT_EQ(still_growing(c.previous, c.last), c.growing) << c.previous << " " << c.last;
}

TEST(SettlingTest, ATableGrowsOverItsLastTwoCycles) {
  EXPECT_FALSE(still_growing(cycles({})));
  // The braces make one record of 5 spawners, not five records; with no earlier cycle to compare,
  // the answer is false.
  EXPECT_FALSE(still_growing(cycles({5})));
  // Growing early, settled over the last cycle.
  EXPECT_FALSE(still_growing(cycles({10, 500, 1000, 1010})));
  EXPECT_TRUE(still_growing(cycles({1000, 1000, 1040, 1269})));
}

TEST(SettlingTest, TheReportSaysHowMuch) {
  // Parentheses, not braces: eighteen values of 500 fill cycles 0 to 17, so that 1040 lands in
  // cycle 18 and 1269 in cycle 19.
  std::vector<double> spawners(18, 500.0);
  spawners.push_back(1040);
  spawners.push_back(1269);
  EXPECT_EQ(growing_population_text(cycles(spawners)),
            "the population is still growing at cycle 19: SPAWNER 1040 in cycle 18, 1269 in "
            "cycle 19 (+22.0 %, above 1 % a cycle); the per-arc means over cycles 10 to 19 are "
            "not those of a settled population");
  // The growth is 10.5 / 1000, or 1.05 %, shown as 1.1 at one decimal.
  EXPECT_EQ(growth_text(1000, 1010.5), "+1.1 %");
  EXPECT_EQ(growth_text(0, 3), "from 0");
}

}  // namespace
