#include "spawnrun/spawning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spawnrun/test_basin.h"

namespace {

// A basin of rows {id, from, to, length} with these SPAWNER_KL values and
// EGG_GRAV_R 1.
struct SpawningBasin : TestBasin {
  SpawningBasin(const std::vector<Row>& rows, const std::vector<double>& spawner_kl)
      : TestBasin(rows) {
    set(&CapacityRecord::SPAWNER_KL, spawner_kl);
    set(&CapacityRecord::EGG_GRAV_R, std::vector<double>(rows.size(), 1.0));
  }
};

TEST(Spawn, SplitsFemalesByCapacityUpEachBranch) {
  // B (capacity 1) and C (3) drain into the outlet A (4); A is 2 long.
  const SpawningBasin basin({{1, 1, 0, 2}, {2, 2, 1, 1}, {3, 3, 1, 1}}, {2, 1, 3});
  const StageDensity redds = spawn(16, basin.habitat, 0.5);
  EXPECT_EQ(basin.of(redds, 1), 2);  // 4 redds over 2 units of LENGTH
  EXPECT_EQ(basin.of(redds, 2), 1);
  EXPECT_EQ(basin.of(redds, 3), 3);
  EXPECT_EQ(redds.total, 8);
}

TEST(Spawn, SingleArcHoldsAllFemales) {
  const SpawningBasin basin({{1, 1, 0, 4}}, {0.5});
  const StageDensity redds = spawn(10, basin.habitat, 0.3);
  EXPECT_EQ(basin.of(redds, 1), 10 * 0.3 / 4);
}

TEST(Spawn, WithoutSpawningCapacityNothingSpawns) {
  const SpawningBasin basin({{1, 1, 0, 4}, {2, 2, 1, 3}}, {0, 0});
  const StageDensity redds = spawn(10, basin.habitat, 0.5);
  EXPECT_EQ(basin.of(redds, 1), 0);
  EXPECT_EQ(basin.of(redds, 2), 0);
  EXPECT_EQ(redds.total, 0);
  EXPECT_EQ(incubate(redds, basin.habitat, 2500, 0.3).total, 0);
}

TEST(Spawn, ArcWithoutCapacityPassesItsShareUpstream) {
  // A chain: outlet 1 has no spawning habitat, 2 above it has, 3 above that
  // has a SPAWNER_KL but LENGTH 0.
  const SpawningBasin basin({{1, 1, 0, 5}, {2, 2, 1, 2}, {3, 3, 2, 0}}, {0, 1, 7});
  const StageDensity redds = spawn(8, basin.habitat, 0.5);
  EXPECT_NEAR(basin.of(redds, 1), 0, 1e-15);
  EXPECT_EQ(basin.of(redds, 2), 2);
  EXPECT_EQ(basin.of(redds, 3), 0);
  EXPECT_EQ(redds.total, 4);
}

TEST(Spawn, SeparateTreesShareByTreeCapacity) {
  // The tree of outlet 1 holds capacity 1 + 2, the tree of outlet 5 holds 1.
  const SpawningBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}, {5, 5, 4, 1}}, {1, 2, 1});
  const StageDensity redds = spawn(8, basin.habitat, 1);
  EXPECT_EQ(basin.of(redds, 1), 2);
  EXPECT_EQ(basin.of(redds, 2), 4);
  EXPECT_EQ(basin.of(redds, 5), 2);
}

TEST(Spawn, SharesAreDividedBeforeMultiplying) {
  const SpawningBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}}, {2, 1});
  const StageDensity redds = spawn(0.3, basin.habitat, 1);
  EXPECT_EQ(basin.of(redds, 2), 1.0 / 3.0 * 0.3);  // not 0.3 / 3 (0.1)
  EXPECT_EQ(basin.of(redds, 1), 0.3 - 1.0 / 3.0 * 0.3);
}

TEST(Incubate, EffectiveReddsSaturateAtCapacity) {
  SpawningBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}, {3, 3, 2, 1}, {4, 4, 3, 1}}, {2, 0, 1e6, 1e-3});
  basin.row(1).EGG_GRAV_R = 0.5;
  StageDensity redds(basin.network);
  basin.of(redds, 1) = 2 * std::log(2.0);  // half the capacity in effective redds
  basin.of(redds, 2) = 5;
  basin.of(redds, 3) = 1e-3;
  basin.of(redds, 4) = 1e3;
  const double e = 100 * 0.5;
  const StageDensity fry = incubate(redds, basin.habitat, 100, 0.5);
  EXPECT_NEAR(basin.of(fry, 1), 0.5 * e * 2 * 0.5, 1e-12);
  EXPECT_EQ(basin.of(fry, 2), 0);                  // no spawning capacity
  EXPECT_NEAR(basin.of(fry, 3), 1e-3 * e, 1e-8);   // few redds: r × e
  EXPECT_NEAR(basin.of(fry, 4), 1e-3 * e, 1e-15);  // crowded: K × e
  EXPECT_EQ(fry.total, basin.of(fry, 1) + basin.of(fry, 3) + basin.of(fry, 4));
}

}  // namespace
