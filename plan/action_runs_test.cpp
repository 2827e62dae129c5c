// Actions alone and plans, against runs of the model on habitat and barrier
// values edited here, independently of ActionRuns::apply, and against the
// best subset found by running every subset.
#include "plan/action_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plan/test_support.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/test_basin.h"

namespace {

using plan_test::bits;
using plan_test::parameter_set;
using plan_test::Parameters;

Parameters living(std::mt19937& random) {
  Parameters p = random_parameters(random, false, int(random() % 4), int(random() % 4));
  for (auto& [name, value] : p) {
    if (name == "ocean_survival") value = 0.03 + 0.1 * value;
  }
  return p;
}

// A random action of one to three rows on random arcs.
Action random_action(const StreamNetwork& network, std::mt19937& random, bool passage,
                     bool restored, int index) {
  std::uniform_real_distribution<double> u(0, 1);
  Action a;
  a.name = "A" + std::to_string(index);
  a.cost = std::floor(1 + 9 * u(random));
  const int rows = 1 + int(u(random) * 3);
  for (int k = 0; k < rows; ++k) {
    ActionEdit e;
    e.arc = std::size_t(u(random) * network.size()) % network.size();
    const int kinds = 4 + (passage ? 1 : 0) + (restored ? 1 : 0);
    const int kind = int(u(random) * kinds) % kinds;
    e.field = kind < 4               ? ActionField(kind)
              : kind == 4 && passage ? ActionField::kPassage
                                     : ActionField::kRestored;
    if (e.field == ActionField::kPassage) {
      e.factor = false;
      e.number = u(random) < 0.5 ? 1.0 : 0.5 + 0.5 * u(random);
    } else if (e.field != ActionField::kRestored) {
      e.factor = u(random) < 0.5;
      e.number = e.factor ? 0.5 + 2 * u(random) : 0.6 * u(random);
    }
    a.edits.push_back(e);
  }
  return a;
}

// The edits of actions, applied here to copies of the tables.
struct Edited {
  HabitatColumns habitat;
  ArcArray<double> passage;
};
Edited edited(const HabitatColumns& habitat, const HabitatColumns& restored,
              const ArcArray<double>& passage, const std::vector<Action>& actions,
              std::uint32_t mask, std::size_t n) {
  Edited e{habitat, passage};
  for (std::size_t a = 0; a < actions.size(); ++a) {
    if (!(mask >> a & 1)) continue;
    for (const ActionEdit& edit : actions[a].edits) {
      ArcArray<double>* columns[] = {&e.habitat.SPAWNER_KL, &e.habitat.EGG_GRAV_R,
                                     &e.habitat.SUMMER0_KL, &e.habitat.WINTER0_KL, &e.passage};
      if (edit.field == ActionField::kRestored) {
        e.habitat.SPAWNER_KL[edit.arc] = restored.SPAWNER_KL[edit.arc];
        e.habitat.EGG_GRAV_R[edit.arc] = restored.EGG_GRAV_R[edit.arc];
        e.habitat.SUMMER0_KL[edit.arc] = restored.SUMMER0_KL[edit.arc];
        e.habitat.WINTER0_KL[edit.arc] = restored.WINTER0_KL[edit.arc];
        continue;
      }
      if (edit.field == ActionField::kPassage && e.passage.empty()) e.passage.assign(n, 1.0);
      double& x = (*columns[int(edit.field)])[edit.arc];
      x = edit.factor ? x * edit.number : edit.number;
    }
  }
  return e;
}

// J of the plain life-cycle run, or of the run with barriers where there
// are barriers.
double J_of(const StreamNetwork& network, const Edited& e, const ParameterSet& parameters) {
  std::vector<CycleRecord> cycles;
  if (e.passage.empty()) {
    cycles = LifeCycleModel(network, e.habitat, parameters).cycles();
  } else {
    cycles = passage_run(network, e.habitat, parameters, &e.passage, false).cycles;
  }
  double sum = 0;
  for (int c = 10; c < 20; ++c) sum += cycles[c].SPAWNER;
  return sum / 10;
}

struct Case {
  StreamNetwork network;
  HabitatColumns habitat, restored;
  ArcArray<double> passage;
  ParameterSet parameters;
  std::vector<Action> actions;
};

Case random_case(int seed, std::size_t count, bool barriers) {
  std::mt19937 random(seed);
  Case c;
  c.network = random_network(random);
  c.habitat = TestBasin::columns_of(random_habitat(c.network, random, false));
  c.restored = TestBasin::columns_of(random_habitat(c.network, random, false));
  c.parameters = parameter_set(living(random));
  std::uniform_real_distribution<double> u(0, 1);
  if (barriers) {
    c.passage.assign(c.network.size(), 1.0);
    for (double& p : c.passage) p = u(random) < 0.3 ? 0.3 * u(random) : 1.0;
  }
  for (std::size_t a = 0; a < count; ++a)
    c.actions.push_back(random_action(c.network, random, true, true, int(a)));
  return c;
}

// Each action alone, on the batched engine and on the run with barriers,
// on one thread and on several, is the run on the edited tables bit for bit.
class ActionsAlone : public ::testing::TestWithParam<int> {};

TEST_P(ActionsAlone, AreTheRunsOnTheEditedTables) {
  const Case c = random_case(GetParam(), 12, GetParam() % 2 == 1);
  for (const unsigned threads : {1u, 3u}) {
    ActionRuns runs(c.network, c.habitat, &c.restored, c.passage, c.parameters, Objective::kSpawner,
                    c.actions, threads);
    const double baseline = J_of(c.network, Edited{c.habitat, c.passage}, c.parameters);
    EXPECT_EQ(bits(runs.baseline()), bits(baseline));
    std::vector<ActionSet> sets;
    for (std::size_t a = 0; a < c.actions.size(); ++a) sets.push_back({a});
    sets.push_back({0, 3, 5});
    const std::vector<double> J = runs.J_of(sets);
    for (std::size_t a = 0; a < c.actions.size(); ++a) {
      const Edited e =
          edited(c.habitat, c.restored, c.passage, c.actions, 1u << a, c.network.size());
      EXPECT_EQ(bits(J[a]), bits(J_of(c.network, e, c.parameters))) << "action " << a;
    }
    const Edited three = edited(c.habitat, c.restored, c.passage, c.actions,
                                (1u << 0) | (1u << 3) | (1u << 5), c.network.size());
    EXPECT_EQ(bits(J.back()), bits(J_of(c.network, three, c.parameters)));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ActionsAlone, ::testing::Range(0, 8));

// The plan is the best subset within the budget that running every subset
// finds, on cases of 8 to 14 actions with barriers that habitat work above
// them depends on.
class PlansAgainstEverySubset : public ::testing::TestWithParam<int> {};

TEST_P(PlansAgainstEverySubset, PlanIsTheBestSubset) {
  const std::size_t count = 8 + std::size_t(GetParam()) % 7;
  const Case c = random_case(500 + GetParam(), count, true);
  ActionRuns runs(c.network, c.habitat, &c.restored, c.passage, c.parameters, Objective::kSpawner,
                  c.actions, 4);
  double total = 0;
  for (const Action& a : c.actions) total += a.cost;
  const double budget = std::floor(total * 0.4);
  double best = -1, best_cost = 0;
  for (std::uint32_t mask = 0; mask < (1u << count); ++mask) {
    double cost = 0;
    for (std::size_t a = 0; a < count; ++a) {
      if (mask >> a & 1) cost += c.actions[a].cost;
    }
    if (cost > budget) continue;
    const double J =
        J_of(c.network, edited(c.habitat, c.restored, c.passage, c.actions, mask, c.network.size()),
             c.parameters);
    if (J > best || (J == best && cost < best_cost)) best = J, best_cost = cost;
  }
  const Plan plan = best_plan(runs, budget);
  EXPECT_EQ(plan.method, PlanMethod::kExact);
  EXPECT_EQ(bits(plan.J), bits(best));
  EXPECT_EQ(runs.cost(plan.set), best_cost);
  ASSERT_EQ(plan.steps.size(), plan.set.size());
  // The steps add up: each J the run of the actions ranked up to it.
  double J = runs.baseline();
  for (const PlanStep& step : plan.steps) {
    EXPECT_DOUBLE_EQ(step.gain, step.J - J);
    J = step.J;
  }
  if (!plan.steps.empty()) {
    EXPECT_EQ(bits(plan.steps.back().J), bits(plan.J));
  }
  EXPECT_LE(runs.cost(plan.set), budget);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlansAgainstEverySubset, ::testing::Range(0, 7));

// Three rivers of one arc each, and an action on each: A gains the most per
// cost, but B and C together, within the budget, gain more than A, which
// leaves room for neither. Greedy picks A and no swap of one action helps;
// its plan says it is greedy, and the exact plan is B and C.
TEST(GreedyPlan, IsReportedAsSuchWhereItIsNotTheBest) {
  TestBasin basin({{1, 1, 0, 1000}, {2, 2, 0, 1000}, {3, 3, 0, 1000}});
  basin.set(&CapacityRecord::SPAWNER_KL, {0.02, 0.02, 0.02});
  basin.set(&CapacityRecord::EGG_GRAV_R, {1, 1, 1});
  basin.set(&CapacityRecord::SUMMER0_KL, {0.3, 0.3, 0.3});
  basin.set(&CapacityRecord::WINTER0_KL, {0.05, 0.05, 0.05});
  std::mt19937 random(7);
  const ParameterSet parameters = parameter_set({{"fraction_female", 0.5},
                                                 {"eggs_per_female", 2500},
                                                 {"embryo_background_survival", 0.3},
                                                 {"summer_sp_form", 1},
                                                 {"summer_background_survival", 0.8},
                                                 {"summer_critical_survival", 0},
                                                 {"summer_migration_L50", 800},
                                                 {"winter_sp_form", 1},
                                                 {"winter_background_survival", 0.7},
                                                 {"winter_critical_survival", 0},
                                                 {"winter_migration_L50", 900},
                                                 {"smolt_background_survival", 0.9},
                                                 {"smolt_migration_L50", 20000},
                                                 {"ocean_survival", 0.2}});
  const HabitatColumns habitat = basin.columns();
  auto action = [&](const char* name, double id, double value, double cost) {
    return Action{name, cost, {ActionEdit{basin.arc(id), ActionField::kWinter, false, value}}};
  };
  const std::vector<Action> actions = {action("A", 1, 0.125, 6), action("B", 2, 0.1, 5),
                                       action("C", 3, 0.1, 5)};
  ActionRuns runs(basin.network, habitat, nullptr, ArcArray<double>(), parameters,
                  Objective::kSpawner, actions, 2);
  const std::vector<double> J = runs.J_of({{0}, {1}, {2}, {1, 2}});
  const double base = runs.baseline();
  // The case is as described.
  ASSERT_GT((J[0] - base) / 6, (J[1] - base) / 5);
  ASSERT_GT(J[0], J[1]);
  ASSERT_GT(J[3], J[0]);
  const Plan greedy = greedy_plan(runs, 10);
  EXPECT_EQ(greedy.method, PlanMethod::kGreedy);
  EXPECT_STREQ(plan_method_name(greedy.method), "GREEDY");
  EXPECT_EQ(greedy.set, ActionSet({0}));
  const Plan exact = best_plan(runs, 10);
  EXPECT_EQ(exact.method, PlanMethod::kExact);
  EXPECT_EQ(exact.set, ActionSet({1, 2}));
  EXPECT_EQ(bits(exact.J), bits(J[3]));
  // Past the exact search's limit, the greedy plan.
  EXPECT_EQ(best_plan(runs, 10, 2).method, PlanMethod::kGreedy);
}

// The frontier rises with the budget, from the baseline at 0 to every
// action at the total cost when all gain.
TEST(Frontier, RisesWithTheBudget) {
  const Case c = random_case(900, 9, true);
  ActionRuns runs(c.network, c.habitat, &c.restored, c.passage, c.parameters, Objective::kSpawner,
                  c.actions, 4);
  PlanMethod method;
  const std::vector<FrontierPoint> points = frontier(runs, 6, &method);
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(method, PlanMethod::kExact);
  EXPECT_EQ(points[0].budget, 0);
  for (std::size_t k = 1; k < points.size(); ++k) {
    EXPECT_GE(points[k].J, points[k - 1].J);
    EXPECT_LE(points[k].cost, points[k].budget);
    EXPECT_EQ(bits(points[k].J), bits(best_plan(runs, points[k].budget).J));
  }
}

}  // namespace
