// The run with barriers: the hand-worked spawning pass, the plain run where
// all pass, what a closed barrier leaves above it, and the derivatives by
// PASSAGE against differences of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plan/habitat_values.h"
#include "plan/test_support.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/test_basin.h"

namespace {

using plan_test::bits;
using plan_test::parameter_set;
using plan_test::Parameters;

// A (outlet) with B and C draining into it, each 1 unit long; capacities
// A 4, B 1, C 3 redds, 8 females. B passes half: of B's share of 1, 0.5 go
// up and 0.5 stay with A, which keeps its own 4 besides; C takes its 3.
TEST(PassageByHand, HalfOfTheFemalesHeadingForBStayBelow) {
  TestBasin basin({{1, 1, 0, 1}, {2, 2, 1, 1}, {3, 3, 1, 1}});
  basin.set(&CapacityRecord::SPAWNER_KL, {4, 1, 3});
  const HabitatColumns habitat = basin.columns();
  ArcArray<double> passage(3, 1.0);
  passage[basin.arc(2)] = 0.5;
  const ArcArray<double> kept = spawned_females(basin.network, habitat.SPAWNER_KL, &passage, 8);
  EXPECT_DOUBLE_EQ(kept[basin.arc(2)], 0.5);
  EXPECT_DOUBLE_EQ(kept[basin.arc(1)], 4.5);
  EXPECT_DOUBLE_EQ(kept[basin.arc(3)], 3);
  // At the outlet, what does not pass is lost.
  ArcArray<double> outlet(3, 1.0);
  outlet[basin.arc(1)] = 0.25;
  const ArcArray<double> lost = spawned_females(basin.network, habitat.SPAWNER_KL, &outlet, 8);
  EXPECT_DOUBLE_EQ(lost[basin.arc(1)], 1);
  EXPECT_DOUBLE_EQ(lost[basin.arc(2)], 0.25);
  EXPECT_DOUBLE_EQ(lost[basin.arc(3)], 0.75);
}

// Every passage 1, or none given: the cycles and the means are the plain
// run's bit for bit.
class PassageOfOne : public ::testing::TestWithParam<int> {};

TEST_P(PassageOfOne, IsThePlainRunBitForBit) {
  std::mt19937 random(GetParam());
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> rows = random_habitat(network, random, GetParam() >= 12);
  const ParameterSet parameters =
      parameter_set(random_parameters(random, false, GetParam() % 4, GetParam() / 4 % 4));
  const LifeCycleModel model(network, TestBasin::columns_of(rows), parameters);
  const ArcArray<double> ones(network.size(), 1.0);
  for (const ArcArray<double>* passage : {static_cast<const ArcArray<double>*>(nullptr), &ones}) {
    const PassageRun run =
        passage_run(network, TestBasin::columns_of(rows), parameters, passage, true);
    for (std::size_t c = 0; c < run.cycles.size(); ++c) {
      const CycleRecord& a = run.cycles[c];
      const CycleRecord& b = model.cycles()[c];
      EXPECT_EQ(bits(a.REDD), bits(b.REDD));
      EXPECT_EQ(bits(a.FRY), bits(b.FRY));
      EXPECT_EQ(bits(a.JUVENILE), bits(b.JUVENILE));
      EXPECT_EQ(bits(a.SMOLT), bits(b.SMOLT));
      EXPECT_EQ(bits(a.SPAWNER), bits(b.SPAWNER)) << c;
    }
    for (std::size_t i = 0; i < network.size(); ++i) {
      const PopulationRecord r = model.result(i);
      EXPECT_EQ(bits(run.redd_mean[i]), bits(r.REDD));
      EXPECT_EQ(bits(run.fry_mean[i]), bits(r.FRY));
      EXPECT_EQ(bits(run.summer_mean[i]), bits(r.JUVENILE));
      EXPECT_EQ(bits(run.winter_mean[i]), bits(r.SMOLT)) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PassageOfOne, ::testing::Range(0, 16));

// The derivatives with every passage 1 are those without barriers, whose
// sweep takes another way through spawning (arcs without spawning
// capacity, whose share of the pass is rounding, included).
class PassageOfOneValues : public ::testing::TestWithParam<int> {};

TEST_P(PassageOfOneValues, AreTheValuesWithoutBarriers) {
  std::mt19937 random(300 + GetParam());
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> rows = random_habitat(network, random, false);
  Parameters p = random_parameters(random, false, GetParam() % 4, GetParam() / 4 % 4);
  for (auto& [name, value] : p) {
    if (name == "ocean_survival") value = 0.03 + 0.1 * value;
  }
  const ParameterSet parameters = parameter_set(p);
  const HabitatColumns habitat = TestBasin::columns_of(rows);
  const ArcArray<double> ones(network.size(), 1.0);
  for (const Objective objective : {Objective::kSpawner, Objective::kRedd, Objective::kFry}) {
    const HabitatValues plain = habitat_values(network, habitat, parameters, objective);
    const HabitatValues with = habitat_values(network, habitat, parameters, objective, &ones);
    ASSERT_EQ(bits(plain.J), bits(with.J));
    auto near = [](double a, double b) {
      return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
    };
    for (std::size_t i = 0; i < network.size(); ++i) {
      EXPECT_PRED2(near, with.d_spawner[i], plain.d_spawner[i]) << i;
      EXPECT_PRED2(near, with.d_egg[i], plain.d_egg[i]) << i;
      EXPECT_PRED2(near, with.d_summer[i], plain.d_summer[i]) << i;
      EXPECT_PRED2(near, with.d_winter[i], plain.d_winter[i]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PassageOfOneValues, ::testing::Range(0, 16));

Parameters living() {
  return {{"fraction_female", 0.5},
          {"eggs_per_female", 2500},
          {"embryo_background_survival", 0.3},
          {"summer_sp_form", 1},
          {"summer_background_survival", 0.8},
          {"summer_critical_survival", 0.3},
          {"summer_migration_L50", 800},
          {"winter_sp_form", 1},
          {"winter_background_survival", 0.7},
          {"winter_critical_survival", 0.2},
          {"winter_migration_L50", 900},
          {"smolt_background_survival", 0.9},
          {"smolt_migration_L50", 20000},
          {"ocean_survival", 0.05}};
}

// A closed barrier at B in the chain A (outlet) ← B ← C: nothing spawns or
// rears in B and C, and the run is that with their SPAWNER_KL 0 (all that
// arrives stays in A either way).
TEST(PassageClosed, LeavesNothingAboveAndEqualsNoSpawningThere) {
  TestBasin basin({{1, 1, 0, 1000}, {2, 2, 1, 800}, {3, 3, 2, 600}});
  basin.set(&CapacityRecord::SPAWNER_KL, {0.02, 0.05, 0.04});
  basin.set(&CapacityRecord::EGG_GRAV_R, {1, 1, 1});
  basin.set(&CapacityRecord::SUMMER0_KL, {0.5, 0.6, 0.4});
  basin.set(&CapacityRecord::WINTER0_KL, {0.3, 0.2, 0.2});
  const ParameterSet parameters = parameter_set(living());
  ArcArray<double> passage(3, 1.0);
  passage[basin.arc(2)] = 0;
  const PassageRun closed = passage_run(basin.network, basin.columns(), parameters, &passage, true);
  EXPECT_GT(closed.cycles[19].SPAWNER, 0);
  for (const double id : {2.0, 3.0}) {
    EXPECT_EQ(closed.redd_mean[basin.arc(id)], 0);
    EXPECT_EQ(closed.fry_mean[basin.arc(id)], 0);
    EXPECT_EQ(closed.summer_mean[basin.arc(id)], 0);  // juveniles go down, not up
  }
  basin.row(2).SPAWNER_KL = basin.row(3).SPAWNER_KL = 0;
  const PassageRun zeroed = passage_run(basin.network, basin.columns(), parameters, nullptr, true);
  for (int c = 0; c < 20; ++c)
    EXPECT_NEAR(closed.cycles[c].SPAWNER, zeroed.cycles[c].SPAWNER,
                1e-12 * zeroed.cycles[c].SPAWNER);
}

// D_PASSAGE and the other derivatives with barriers, against central
// differences of the run with barriers, and the sum rule of passage.
class PassageDifferences : public ::testing::TestWithParam<int> {};

TEST_P(PassageDifferences, AgreeWithDifferencesOfTheRun) {
  // Seed 1003 gives a network where the population dies out; 1103 instead.
  std::mt19937 random(1000 + GetParam() + (GetParam() == 3 ? 100 : 0));
  std::uniform_real_distribution<double> u(0, 1);
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> rows = random_habitat(network, random, false);
  Parameters p = random_parameters(random, false, GetParam() % 4, GetParam() / 4 % 4);
  for (auto& [name, value] : p) {
    if (name == "ocean_survival") value = 0.03 + 0.1 * value;
  }
  const ParameterSet parameters = parameter_set(p);
  const HabitatColumns habitat = TestBasin::columns_of(rows);
  ArcArray<double> passage(network.size(), 1.0);
  for (double& x : passage) x = u(random) < 0.4 ? 0.2 + 0.7 * u(random) : 1.0;
  const Objective objective = GetParam() % 2 ? Objective::kSpawner : Objective::kRedd;
  const HabitatValues values = habitat_values(network, habitat, parameters, objective, &passage);
  auto J_of = [&](const HabitatColumns& h, const ArcArray<double>& pass) {
    return objective_mean(passage_run(network, h, parameters, &pass, false).cycles, objective);
  };
  ASSERT_EQ(bits(values.J), bits(J_of(habitat, passage)));
  ASSERT_GT(values.J, 0) << "no population";
  ASSERT_EQ(values.d_passage.size(), network.size());
  double magnitude = 0;
  for (const CycleRecord& c : values.cycles) magnitude = std::max(magnitude, c.SPAWNER + c.REDD);
  int compared = 0, kinks = 0;
  auto compare = [&](double D, auto J_at, double x, const std::string& what) {
    const double step = 1e-5 * std::max(std::fabs(x), 1e-3);
    const double up = J_at(x + step), down = J_at(x - step);
    const double forward = (up - values.J) / step, backward = (values.J - down) / step;
    const double floor = 1e-12 * magnitude / step;
    if (std::fabs(forward - backward) > 1e-4 * std::fabs(forward) + 10 * floor) {
      ++kinks;
      return;
    }
    ++compared;
    const double central = (up - down) / (2 * step);
    EXPECT_NEAR(D, central, 1e-5 * std::fabs(central) + floor) << what;
  };
  for (std::size_t a = 0; a < network.size(); ++a) {
    {  // at passage 1 too: the run takes a passage above 1 smoothly
      compare(
          values.d_passage[a],
          [&](double x) {
            ArcArray<double> q = passage;
            q[a] = x;
            return J_of(habitat, q);
          },
          passage[a], "PASSAGE of arc " + std::to_string(a));
    }
    if (habitat.SPAWNER_KL[a] > 0) {
      compare(
          values.d_spawner[a],
          [&](double x) {
            HabitatColumns h = habitat;
            h.SPAWNER_KL[a] = x;
            return J_of(h, passage);
          },
          habitat.SPAWNER_KL[a], "SPAWNER_KL of arc " + std::to_string(a));
    }
    if (habitat.SPAWNER_KL[a] > 0) {
      compare(
          values.d_egg[a],
          [&](double x) {
            HabitatColumns h = habitat;
            h.EGG_GRAV_R[a] = x;
            return J_of(h, passage);
          },
          habitat.EGG_GRAV_R[a], "EGG_GRAV_R of arc " + std::to_string(a));
    }
  }
  EXPECT_GE(compared, 2 * kinks);
  // Where SPAWNER_KL is 0, the derivative for an increase, against forward
  // differences that agree at two steps (else a kink or too curved).
  for (std::size_t a = 0; a < network.size(); ++a) {
    if (habitat.SPAWNER_KL[a] != 0 || network.lengths()[a] == 0) continue;
    auto J_at = [&](double x) {
      HabitatColumns h = habitat;
      h.SPAWNER_KL[a] = x;
      return J_of(h, passage);
    };
    const double step = 1e-9;
    const double first = (J_at(step) - values.J) / step;
    const double second = (J_at(2 * step) - values.J) / (2 * step);
    const double floor = 1e-12 * magnitude / step;
    if (std::fabs(first - second) > 1e-3 * std::fabs(first) + 10 * floor) continue;
    EXPECT_NEAR(values.d_spawner[a], first, 1e-3 * std::fabs(first) + 10 * floor)
        << "SPAWNER_KL 0 of arc " << a;
  }
  // The sum rule: Σ PASSAGE × D_PASSAGE is the slope of J when every
  // passage is scaled at once.
  double sum = 0;
  for (std::size_t a = 0; a < network.size(); ++a) sum += passage[a] * values.d_passage[a];
  auto scaled = [&](double f) {
    ArcArray<double> q = passage;
    for (double& x : q) x *= f;
    return J_of(habitat, q);
  };
  const double step = 1e-5;
  const double central = (scaled(1 + step) - scaled(1 - step)) / (2 * step);
  EXPECT_NEAR(sum, central, 1e-4 * std::fabs(central) + 1e-7 * values.J);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PassageDifferences, ::testing::Range(0, 16));

}  // namespace
