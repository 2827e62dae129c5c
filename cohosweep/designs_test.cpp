/*
 * Checks the scenarios that monte_carlo puts into its last argument, with plain and with Latin
 * hypercube sampling. Each scenario carries one override per range, in the order of the ranges, so
 * the tests pick a parameter by index.
 */
#include "cohosweep/designs.h"

#include <gtest/gtest.h>

#include <set>

#include "cohosweep/model_parameters.h"

namespace {

// The second range has equal limits, so 2 is the one value a draw may give it.
std::vector<RangeRecord> two_ranges() {
  return {{"ocean_survival", 0.01, 0.05}, {"coho.spawner.slope1.min_width", 2, 2}};
}

TEST(MonteCarloTest, DrawsDependOnlyOnTheSeedAndStayInTheirRanges) {
  for (bool latin : {false, true}) {
    std::vector<Scenario> a, b, c;
    // Seed 7 runs twice and must repeat itself exactly; seed 8 must not give the same draws.
    monte_carlo(two_ranges(), 50, 7, latin, a);
    monte_carlo(two_ranges(), 50, 7, latin, b);
    monte_carlo(two_ranges(), 50, 8, latin, c);
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a.front().name, "draw1");
    EXPECT_EQ(a.back().name, "draw50");
    // One differing draw is enough, as two seeds may agree on single values.
    bool differs = false;
    for (size_t d = 0; d < a.size(); ++d) {
      ASSERT_EQ(a[d].overrides.size(), 2u);
      EXPECT_EQ(a[d].overrides[0].NAME, "ocean_survival");
      EXPECT_EQ(a[d].overrides[0].VALUE, b[d].overrides[0].VALUE);
      differs |= a[d].overrides[0].VALUE != c[d].overrides[0].VALUE;
      EXPECT_GE(a[d].overrides[0].VALUE, 0.01);
      EXPECT_LE(a[d].overrides[0].VALUE, 0.05);
      // Exact equality: as_written must leave a drawn value unchanged.
      EXPECT_EQ(a[d].overrides[0].VALUE, as_written(a[d].overrides[0].VALUE));
      EXPECT_EQ(a[d].overrides[1].VALUE, 2);  // an empty range
    }
    EXPECT_TRUE(differs);
  }
}

TEST(MonteCarloTest, LatinHypercubePutsOneDrawInEveryStratum) {
  std::vector<Scenario> s;
  const uint64_t draws = 40;
  // With 40 draws the strata are 0.1 wide in the first range and 1 wide in the second.
  monte_carlo({{"ocean_survival", 0, 4}, {"fraction_female", 10, 50}}, draws, 3, true, s);
  for (size_t p = 0; p < 2; ++p) {
    const double low = p == 0 ? 0 : 10, width = p == 0 ? 4 : 40;
    std::set<int> strata;
    // Maps a value to its stratum number: 0.25 in the first range gives 0.25 / 4 * 40 = 2.5, so
    // stratum 2.
    for (const Scenario& d : s)
      strata.insert(int((d.overrides[p].VALUE - low) / width * double(draws)));
    EXPECT_EQ(strata.size(), draws);
    // Forty different whole numbers from 0 to 39 leave no stratum empty; a draw at the upper limit
    // would count as 40 and fail.
    EXPECT_EQ(*strata.begin(), 0);
    EXPECT_EQ(*strata.rbegin(), int(draws) - 1);
  }
}

}  // namespace
