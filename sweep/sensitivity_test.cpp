/*
 * Feeds made-up outcomes to the sensitivity code, without running any model, and compares rows,
 * ranks and printed text with values worked by hand. The helpers build the two kinds of outcome it
 * distinguishes, and only SPAWNER is filled in since no other total is read.
 */
#include "sweep/sensitivity.h"

#include <gtest/gtest.h>

#include <sstream>

#include "failure/program_failure.h"

namespace {

Outcome ran(double spawners) {
  Outcome o;
  o.ok = true;
  o.row.SPAWNER = spawners;
  return o;
}

// Relies on a default Outcome not being ok.
Outcome failed() { return Outcome{}; }

// Hand-worked: S = 100; a: p 2 -> 1.8 / 2.2 gives S 90 / 110, so
// (20 / 100) / (0.4 / 2) = 1; b: p 10 -> 9 / 11 gives S 115 / 85, -1.5;
// c: 0.5 -> 0.45 / 0.55 gives S 80 / 130, 2.5. b, negative, outranks a.
TEST(SensitivityTest, ElasticityOfTheRaisedOverTheLoweredRunAndRankByMagnitude) {
  const std::vector<Variation> variations = {
      {"a", 2, 1.8, 2.2}, {"b", 10, 9, 11}, {"skipped", 1, 0.9, 1.1}, {"c", 0.5, 0.45, 0.55}};
  // Positions 5 and 6 belong to "skipped": its lowered run succeeds but its raised one fails,
  // which is enough to drop it, while "c" must still read 7 and 8.
  const std::vector<Outcome> outcomes = {ran(100), ran(90),  ran(110), ran(115), ran(85),
                                         ran(1),   failed(), ran(80),  ran(130)};
  const std::vector<SensitivityRecord> rows = sensitivity(variations, outcomes);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].NAME, "a");
  EXPECT_EQ(rows[0].SPAWN_BASE, 100);
  EXPECT_EQ(rows[0].SPAWN_LOW, 90);
  EXPECT_EQ(rows[0].SPAWN_HIGH, 110);
  EXPECT_DOUBLE_EQ(rows[0].ELASTICITY, 1);
  EXPECT_DOUBLE_EQ(rows[1].ELASTICITY, -1.5);
  EXPECT_DOUBLE_EQ(rows[2].ELASTICITY, 2.5);
  EXPECT_EQ(rows[0].RANK, 3);
  EXPECT_EQ(rows[1].RANK, 2);
  EXPECT_EQ(rows[2].RANK, 1);

  std::ostringstream out;
  // The rows are in variation order here, so the expected text also shows that printing goes by
  // rank.
  print_ranking(rows, out);
  EXPECT_EQ(out.str(),
            "rank  elasticity  parameter\n"
            "   1    2.500000  c\n"
            "   2   -1.500000  b\n"
            "   3    1.000000  a\n");
}

TEST(SensitivityTest, NoTableWithoutABaseline) {
  const std::vector<Variation> variations = {{"a", 2, 1.8, 2.2}};
  // Both varied runs succeed in each case, so only the baseline can cause the throw: first failed,
  // then with zero spawners.
  EXPECT_THROW(sensitivity(variations, {failed(), ran(1), ran(2)}), program_failure);
  EXPECT_THROW(sensitivity(variations, {ran(0), ran(1), ran(2)}), program_failure);
}

}  // namespace
