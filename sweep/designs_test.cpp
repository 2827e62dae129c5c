/*
 * Checks the Monte Carlo design for repeatability and range, for one draw per stratum in the latin
 * form, and for parts that equal the same draws of the whole. The scenarios are compared exactly,
 * not within a tolerance, since a seed has to give the same values again.
 */
#include "sweep/designs.h"

#include <gtest/gtest.h>

#include <set>

#include "sweep/model_parameters.h"

namespace {

// The second range has no width, so each draw must give exactly 2 whatever the random number.
std::vector<RangeRecord> two_ranges() {
  return {{"ocean_survival", 0.01, 0.05}, {"coho.spawner.slope1.min_width", 2, 2}};
}

TEST(MonteCarloTest, DrawsDependOnlyOnTheSeedAndStayInTheirRanges) {
  for (bool latin : {false, true}) {
    // a and b share a seed and must agree; c has the next seed.
    std::vector<Scenario> a, b, c;
    monte_carlo(two_ranges(), 50, 7, latin, 1, 50, a);
    monte_carlo(two_ranges(), 50, 7, latin, 1, 50, b);
    monte_carlo(two_ranges(), 50, 8, latin, 1, 50, c);
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a.front().name, "draw1");
    EXPECT_EQ(a.back().name, "draw50");
    // Gathered over all draws: a single pair of values may coincide under different seeds, but not
    // the whole series.
    bool differs = false;
    for (size_t d = 0; d < a.size(); ++d) {
      ASSERT_EQ(a[d].overrides.size(), 2u);
      EXPECT_EQ(a[d].overrides[0].NAME, "ocean_survival");
      EXPECT_EQ(a[d].overrides[0].VALUE, b[d].overrides[0].VALUE);
      differs |= a[d].overrides[0].VALUE != c[d].overrides[0].VALUE;
      EXPECT_GE(a[d].overrides[0].VALUE, 0.01);
      EXPECT_LE(a[d].overrides[0].VALUE, 0.05);
      // Writing the value once more must not change it, or a scenario table would not rerun the
      // design.
      EXPECT_EQ(a[d].overrides[0].VALUE, as_written(a[d].overrides[0].VALUE));
      EXPECT_EQ(a[d].overrides[1].VALUE, 2);  // an empty range
    }
    EXPECT_TRUE(differs);
  }
}

TEST(MonteCarloTest, LatinHypercubePutsOneDrawInEveryStratum) {
  std::vector<Scenario> s;
  const uint64_t draws = 40;
  // One range starts at 0 and the other at 10, so a mistake in adding LOW would show.
  monte_carlo({{"ocean_survival", 0, 4}, {"fraction_female", 10, 50}}, draws, 3, true, 1, draws, s);
  for (size_t p = 0; p < 2; ++p) {
    const double low = p == 0 ? 0 : 10, width = p == 0 ? 4 : 40;
    // Turns each value back into its stratum: 25 in the range 10 to 50 is 15 / 40 of the width,
    // hence stratum 15 of 40. Forty different numbers with least 0 and greatest 39 mean that each
    // stratum was hit once.
    std::set<int> strata;
    for (const Scenario& d : s)
      strata.insert(int((d.overrides[p].VALUE - low) / width * double(draws)));
    EXPECT_EQ(strata.size(), draws);
    EXPECT_EQ(*strata.begin(), 0);
    EXPECT_EQ(*strata.rbegin(), int(draws) - 1);
  }
}

// A part of the design holds only its own draws, each bit for bit the draw
// of that number in the whole design, and as the designs drew them before
// parts were made apart (values taken from that version).
TEST(MonteCarloTest, APartHoldsOnlyItsDrawsAsTheWholeDesignDrawsThem) {
  const std::vector<RangeRecord> ranges = {{"ocean_survival", 0.01, 0.05},
                                           {"coho.spawner.slope1.min_width", 2, 2},
                                           {"fraction_female", 10, 50}};
  // Hexadecimal literals state the doubles exactly. They are unrounded, so they go through
  // as_written before the comparison.
  const struct {
    bool latin;
    uint64_t draw;
    double values[3];
  } earlier[] = {
      {false, 1, {0x1.a3519e71882e2p-6, 2, 0x1.703e50a0e95d7p+5}},
      {false, 37, {0x1.46b0416539807p-5, 2, 0x1.23b949bf0d1d8p+5}},
      {false, 50, {0x1.17a635f78b17cp-5, 2, 0x1.61fb7e99869c6p+5}},
      {true, 1, {0x1.d936fb320ae38p-6, 2, 0x1.d15bfad2f0e79p+4}},
      {true, 37, {0x1.2b3462b7e2b4ap-5, 2, 0x1.7acadd510ef14p+4}},
      {true, 50, {0x1.49e925c3ed61dp-5, 2, 0x1.47adb22a17321p+5}},
  };
  for (bool latin : {false, true}) {
    SCOPED_TRACE(latin ? "latin" : "plain");
    std::vector<Scenario> whole;
    monte_carlo(ranges, 50, 7, latin, 1, 50, whole);
    ASSERT_EQ(whole.size(), 50u);
    for (const auto& e : earlier) {
      if (e.latin != latin) continue;
      for (size_t p = 0; p < 3; ++p)
        EXPECT_EQ(whole[e.draw - 1].overrides[p].VALUE, as_written(e.values[p])) << e.draw;
    }
    // The first draw alone, one from the middle, a run, the last, all but the first, and an empty
    // part whose first lies above its last.
    const uint64_t parts[][2] = {{1, 1}, {37, 37}, {13, 29}, {50, 50}, {2, 50}, {30, 29}};
    for (const auto& part : parts) {
      std::vector<Scenario> made;
      monte_carlo(ranges, 50, 7, latin, part[0], part[1], made);
      ASSERT_EQ(made.size(), part[0] > part[1] ? 0 : part[1] - part[0] + 1);
      for (size_t k = 0; k < made.size(); ++k) {
        // Draw numbers start at 1 and indexes at 0: for the part from 13 to 29, k = 0 is
        // whole[12], named "draw13".
        const Scenario& same = whole[part[0] - 1 + k];
        EXPECT_EQ(made[k].name, same.name);
        for (size_t p = 0; p < 3; ++p)
          EXPECT_EQ(made[k].overrides[p].VALUE, same.overrides[p].VALUE) << made[k].name;
      }
    }
  }
}

}  // namespace
