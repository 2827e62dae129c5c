#include "spawnrun/smolt_migration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "spawnrun/test_basin.h"

namespace {

TEST(MigrateSmolts, SingleArc) {
  const TestBasin basin({{1, 1, 0, 300}});
  StageDensity winter(basin.network);
  basin.of(winter, 1) = 0.5;  // 150 fish
  const double k = -(std::log(0.5) / 1000);
  EXPECT_EQ(migrate_smolts(winter, 0.8, 1000), 150 * 0.8 * std::exp(-(300 * k)));
}

TEST(MigrateSmolts, EveryArcLeftCountsItsWholeLength) {
  // Headwater 3 drains through 2 into the outlet 1, each as long as L50.
  const TestBasin basin({{1, 1, 0, 10}, {2, 2, 1, 10}, {3, 3, 2, 10}});
  StageDensity winter(basin.network);
  basin.of(winter, 3) = 1.6;  // 16 fish
  EXPECT_DOUBLE_EQ(migrate_smolts(winter, 0.5, 10), 16 * 0.5 / 8);
  basin.of(winter, 1) = 0.4;  // and 4 in the outlet arc
  EXPECT_DOUBLE_EQ(migrate_smolts(winter, 0.5, 10), 16 * 0.5 / 8 + 4 * 0.5 / 2);
}

TEST(MigrateSmolts, ArcsNoOutletReachesReachTheSeaToo) {
  // 5 and 6 form a ring without outlet.
  const TestBasin basin({{5, 20, 21, 1}, {6, 21, 20, 1}});
  StageDensity winter(basin.network);
  basin.of(winter, 5) = 2;
  basin.of(winter, 6) = 4;
  EXPECT_DOUBLE_EQ(migrate_smolts(winter, 1, 1), 3);
}

TEST(MigrateSmolts, NoJuvenilesNoProduction) {
  const TestBasin basin({{1, 1, 0, 10}, {2, 2, 1, 10}});
  EXPECT_EQ(migrate_smolts(StageDensity(basin.network), 0.8, 5), 0);
}

}  // namespace
