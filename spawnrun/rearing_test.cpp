#include "spawnrun/rearing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "spawnrun/test_basin.h"

namespace {

// A basin of rows {id, from, to, length} with these SUMMER0_KL values and a
// fry stage to rear.
struct RearingBasin : TestBasin {
  RearingBasin(const std::vector<Row>& rows, const std::vector<double>& summer_kl)
      : TestBasin(rows), fry(network) {
    set(&CapacityRecord::SUMMER0_KL, summer_kl);
  }

  // Rears fry through a summer of form code, survival s, critical survival c
  // and migration L50.
  StageDensity rear_summer(std::uint32_t form, double s, double c, double L50) {
    const std::unique_ptr<SPRelation> relation = make_sp_relation(form);
    return rear(fry, habitat, RearingRule(*relation, s, c, L50), &CapacityRecord::SUMMER0_KL);
  }

  StageDensity fry;
};

TEST(RearingRule, HalfOfTheEmigrantsSurviveL50) {
  const SPBevHolt relation;
  const RearingRule rule(relation, 0.7, 0.3, 250);
  EXPECT_DOUBLE_EQ(std::exp(-(250 * rule.decay_rate)), 0.5);
  EXPECT_EQ(rule.crowding_stock(), relation.stock_at_rate(0.3 / 0.7));
}

// Without a critical survival nobody leaves; survivors follow the form.
struct NoEmigrationCase {
  std::uint32_t form;
  std::function<double(double sx, double K)> survivors;
};

class RearWithoutEmigration : public ::testing::TestWithParam<NoEmigrationCase> {};

TEST_P(RearWithoutEmigration, SurvivorsFollowTheForm) {
  // 10 fish in the upstream arc (K = 6), none in the outlet.
  RearingBasin basin({{1, 1, 0, 4}, {2, 2, 1, 2}}, {1, 3});
  basin.of(basin.fry, 2) = 5;
  const double s = 0.8;
  const StageDensity summer = basin.rear_summer(GetParam().form, s, 0, 1000);
  EXPECT_DOUBLE_EQ(basin.of(summer, 2), GetParam().survivors(s * 10, 6) / 2);
  EXPECT_EQ(basin.of(summer, 1), 0);
  EXPECT_DOUBLE_EQ(summer.total, GetParam().survivors(s * 10, 6));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RearWithoutEmigration,
    ::testing::Values(NoEmigrationCase{0, [](double sx, double) { return sx; }},
                      NoEmigrationCase{1, [](double sx, double K) { return std::min(sx, K); }},
                      NoEmigrationCase{2, [](double sx, double K) { return sx / (1 + sx / K); }},
                      NoEmigrationCase{
                          3, [](double sx, double K) { return K * (1 - std::exp(-sx / K)); }}));

// Beverton-Holt with s = 0.5 and c = 0.25 lets an arc keep T = 2K fish.
TEST(Rear, CountAtThresholdStays) {
  RearingBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}}, {1, 2});
  basin.of(basin.fry, 2) = 4;  // T = 4
  StageDensity summer = basin.rear_summer(2, 0.5, 0.25, 1);
  EXPECT_EQ(basin.of(summer, 2), 1);  // 2 × production(1)
  EXPECT_EQ(basin.of(summer, 1), 0);

  basin.of(basin.fry, 2) = 4.5;
  summer = basin.rear_summer(2, 0.5, 0.25, 1);
  EXPECT_EQ(basin.of(summer, 2), 1);
  const double arrived = 0.5 * 0.5;  // half survive an arc of length L50
  EXPECT_DOUBLE_EQ(basin.of(summer, 1), 1 * ((arrived * 0.5) / 1) / (1 + (arrived * 0.5) / 1));
}

TEST(Rear, SurplusCascadesDownAChain) {
  // A (outlet, K 100) ← B (K 0, length 2) ← C (K 1); L50 = 1.
  RearingBasin basin({{1, 1, 0, 1}, {2, 2, 1, 2}, {3, 3, 2, 1}}, {100, 0, 1});
  basin.of(basin.fry, 1) = 1;    // 1 fish
  basin.of(basin.fry, 2) = 1.5;  // 3 fish
  basin.of(basin.fry, 3) = 10;   // 10 fish, T = 2
  const StageDensity summer = basin.rear_summer(2, 0.5, 0.25, 1);
  EXPECT_EQ(basin.of(summer, 3), 0.5);
  // B keeps nothing: its 3 fish and C's 8 × 0.5 leave, losing 3/4 on B.
  EXPECT_EQ(basin.of(summer, 2), 0);
  const double x = 1 + (3 + 8 * 0.5) * 0.25;
  EXPECT_DOUBLE_EQ(basin.of(summer, 1), 100 * (x * 0.5 / 100) / (1 + x * 0.5 / 100));
  EXPECT_DOUBLE_EQ(summer.total, basin.of(summer, 1) + 0.5);
}

TEST(Rear, CriticalAboveBackgroundSurvivalEmptiesTheNetwork) {
  for (std::uint32_t form : {0u, 1u, 2u, 3u}) {
    RearingBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}}, {5, 5});
    basin.of(basin.fry, 1) = 3;
    basin.of(basin.fry, 2) = 3;
    const StageDensity summer = basin.rear_summer(form, 0.5, 0.6, 1e9);
    EXPECT_EQ(summer.total, 0) << form;
  }
}

TEST(Rear, NoBackgroundSurvivalLeavesNothing) {
  RearingBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}}, {5, 0});
  basin.of(basin.fry, 1) = 3;
  basin.of(basin.fry, 2) = 3;
  const StageDensity summer = basin.rear_summer(2, 0, 0.3, 1);
  EXPECT_EQ(basin.of(summer, 1), 0);
  EXPECT_EQ(basin.of(summer, 2), 0);
  EXPECT_EQ(summer.total, 0);
}

TEST(Rear, ArcWithoutCapacity) {
  RearingBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}}, {5, 0});
  basin.of(basin.fry, 2) = 3;
  // Without a critical survival its fish stay and die ...
  StageDensity summer = basin.rear_summer(1, 0.5, 0, 1);
  EXPECT_EQ(summer.total, 0);
  // ... with one they all move on.
  summer = basin.rear_summer(1, 0.5, 0.1, 1);
  EXPECT_EQ(basin.of(summer, 2), 0);
  EXPECT_EQ(basin.of(summer, 1), 3 * 0.5 * 0.5);
}

}  // namespace
