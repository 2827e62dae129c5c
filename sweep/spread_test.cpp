/*
 * Tests the interpolation on small sorted vectors, then the whole line of text with a baseline,
 * with a baseline of 0, without one, and with one draw or none.
 */
#include "sweep/spread.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentileTest, InterpolatesBetweenNearestRanks) {
  const std::vector<double> v = {10, 20, 30, 40};
  // h = 3p: 0.15, 1.5, 2.85.
  EXPECT_DOUBLE_EQ(percentile(v, 0.05), 11.5);
  EXPECT_DOUBLE_EQ(percentile(v, 0.50), 25);
  EXPECT_DOUBLE_EQ(percentile(v, 0.95), 38.5);
  // The ends of the range return stored values, as does a single value for whatever p, so these
  // compare exactly.
  EXPECT_EQ(percentile(v, 0), 10);
  EXPECT_EQ(percentile(v, 1), 40);
  EXPECT_EQ(percentile({7}, 0.95), 7);
}

// Fills only SCENARIO and SPAWNER, the two fields spread_line reads.
SummaryRecord row(const std::string& name, double spawner) {
  SummaryRecord r;
  r.SCENARIO = name;
  r.SPAWNER = spawner;
  return r;
}

// Draws 90, 120, 80, 110, 100 sorted 80 ... 120; h = 4p: 0.2, 2, 3.8, so
// 80 + 0.2 * 10 = 82, 100 and 110 + 0.8 * 10 = 118.
TEST(SpreadLineTest, PercentilesAgainstTheBaseline) {
  std::vector<SummaryRecord> rows = {row("baseline", 100), row("draw1", 90),  row("draw2", 120),
                                     row("draw3", 80),     row("draw4", 110), row("draw5", 100)};
  EXPECT_EQ(spread_line(rows),
            "mean spawners of 5 draws: 5th percentile 82.00 (-18.0 %), median 100.00 (+0.0 %), "
            "95th percentile 118.00 (+18.0 %); baseline 100.00");
  // The same rows are changed step by step: a zero baseline drops the per cents, then erasing the
  // first row removes the baseline itself, while the percentiles stay as they were.
  rows[0].SPAWNER = 0;
  EXPECT_EQ(spread_line(rows),
            "mean spawners of 5 draws: 5th percentile 82.00, median 100.00, 95th percentile "
            "118.00; baseline 0.00");
  rows.erase(rows.begin());
  EXPECT_EQ(spread_line(rows),
            "mean spawners of 5 draws: 5th percentile 82.00, median 100.00, 95th percentile "
            "118.00; no baseline in this part");
  // One draw is its own 5th, 50th and 95th percentile, and (50 - 100) / 100 gives -50 % for each;
  // the label turns singular.
  EXPECT_EQ(spread_line({row("baseline", 100), row("draw1", 50)}),
            "mean spawners of 1 draw: 5th percentile 50.00 (-50.0 %), median 50.00 (-50.0 %), "
            "95th percentile 50.00 (-50.0 %); baseline 100.00");
  EXPECT_EQ(spread_line({row("baseline", 100)}), "");
}

}  // namespace
