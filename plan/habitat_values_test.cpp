#include "plan/habitat_values.h"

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
#include "spawnrun/population_parameters.h"
#include "spawnrun/rearing.h"
#include "spawnrun/smolt_migration.h"
#include "spawnrun/spawning.h"
#include "spawnrun/test_basin.h"

namespace {

using plan_test::bits;
using plan_test::parameter_set;
using plan_test::Parameters;

const Objective kObjectives[] = {Objective::kRedd,  Objective::kFry,        Objective::kJuvenile,
                                 Objective::kSmolt, Objective::kProduction, Objective::kSpawner};

// J of the plain life-cycle run: the mean of the objective over cycles 10
// to 19 of its cycle table, as a user averages the ten rows.
double plain_J(const StreamNetwork& network, const HabitatColumns& habitat,
               const ParameterSet& parameters, Objective objective) {
  const LifeCycleModel model(network, habitat, parameters);
  double sum = 0;
  for (int cycle = 10; cycle < 20; ++cycle) sum += objective_of(model.cycles()[cycle], objective);
  return sum / 10;
}

// The same from the model's stage steps one after the other (spawning.h,
// rearing.h, smolt_migration.h), which the run equals bit for bit; quicker
// for the thousands of runs of the differences.
class StepwiseRun {
 public:
  explicit StepwiseRun(const ParameterSet& parameters)
      : p_(parameters),
        summer_(*p_.summer_relation, p_.summer_survival, p_.summer_critical, p_.summer_L50),
        winter_(*p_.winter_relation, p_.winter_survival, p_.winter_critical, p_.winter_L50) {}

  std::vector<CycleRecord> cycles(const ArcVector<CapacityRecord>& habitat) const {
    std::vector<CycleRecord> out;
    double spawners = 2;
    for (int cycle = 0; cycle < 20; ++cycle) {
      const StageDensity redds = spawn(spawners, habitat, p_.fraction_female);
      const StageDensity fry = incubate(redds, habitat, p_.eggs_per_female, p_.embryo_survival);
      const StageDensity summer = rear(fry, habitat, summer_, &CapacityRecord::SUMMER0_KL);
      const StageDensity winter = rear(summer, habitat, winter_, &CapacityRecord::WINTER0_KL);
      const double production = migrate_smolts(winter, p_.smolt_survival, p_.smolt_L50);
      spawners = production * p_.ocean_survival;
      out.push_back({double(cycle), redds.total, fry.total, summer.total, winter.total, production,
                     spawners});
    }
    return out;
  }

  double J(const ArcVector<CapacityRecord>& habitat, Objective objective) const {
    const std::vector<CycleRecord> all = cycles(habitat);
    double sum = 0;
    for (int cycle = 10; cycle < 20; ++cycle) sum += objective_of(all[cycle], objective);
    return sum / 10;
  }

 private:
  const PopulationValues p_;
  const RearingRule summer_, winter_;
};

// The four habitat fields.
double CapacityRecord::*const kMembers[] = {
    &CapacityRecord::SPAWNER_KL, &CapacityRecord::EGG_GRAV_R, &CapacityRecord::SUMMER0_KL,
    &CapacityRecord::WINTER0_KL};
const ArcArray<double>& derivative(const HabitatValues& v, int field) {
  const ArcArray<double>* columns[] = {&v.d_spawner, &v.d_egg, &v.d_summer, &v.d_winter};
  return *columns[field];
}
const char* const kFields[] = {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL"};

TEST(HabitatValues, ObjectivesByName) {
  for (const Objective o : kObjectives) {
    Objective named = Objective::kRedd;
    ASSERT_TRUE(objective_named(objective_name(o), &named));
    EXPECT_EQ(named, o);
  }
  Objective named;
  EXPECT_FALSE(objective_named("spawner", &named));
  EXPECT_FALSE(objective_named("CYCLE", &named));
  EXPECT_STREQ(objective_name(Objective::kSpawner), "SPAWNER");
}

// The forward run is the plain run bit for bit, every cycle record, on
// random networks with odd values too (negative and infinite capacities,
// negative spawners), and J is the mean of its ten rows.
class HabitatValuesForward : public ::testing::TestWithParam<int> {};

TEST_P(HabitatValuesForward, CyclesAreThePlainRunsBitForBit) {
  std::mt19937 random(GetParam());
  const bool wild = GetParam() >= 24;
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> rows = random_habitat(network, random, wild);
  const ParameterSet parameters =
      parameter_set(random_parameters(random, wild, GetParam() % 4, GetParam() / 4 % 4));
  const HabitatColumns habitat = TestBasin::columns_of(rows);
  const Objective objective = kObjectives[GetParam() % 6];

  const HabitatValues values = habitat_values(network, habitat, parameters, objective);
  const LifeCycleModel model(network, TestBasin::columns_of(rows), parameters);
  ASSERT_EQ(values.cycles.size(), model.cycles().size());
  double sum = 0;
  for (std::size_t i = 0; i < values.cycles.size(); ++i) {
    const CycleRecord& a = values.cycles[i];
    const CycleRecord& b = model.cycles()[i];
    const double as[] = {a.CYCLE, a.REDD, a.FRY, a.JUVENILE, a.SMOLT, a.PRODUCTION, a.SPAWNER};
    const double bs[] = {b.CYCLE, b.REDD, b.FRY, b.JUVENILE, b.SMOLT, b.PRODUCTION, b.SPAWNER};
    for (int f = 0; f < 7; ++f) EXPECT_EQ(bits(as[f]), bits(bs[f])) << "cycle " << i << " " << f;
    if (i >= 10) sum += objective_of(b, objective);
  }
  EXPECT_EQ(bits(values.J), bits(sum / 10));
  ASSERT_EQ(values.d_spawner.size(), network.size());
  ASSERT_EQ(values.d_winter.size(), network.size());
}

INSTANTIATE_TEST_SUITE_P(Seeds, HabitatValuesForward, ::testing::Range(0, 32));

// Hand-worked cases. Spawning capacity is so small against the spawners that
// every arc's redds fill it (1 − exp(−females / C_total) is 1 to the last
// bit from cycle 0 on), so every cycle gives the same fry, e × EGG_GRAV_R ×
// SPAWNER_KL × LENGTH, the same totals, and J and its derivatives are those
// of one cycle.
Parameters saturated(int summer_form, double summer_s, double summer_c, double summer_L50,
                     int winter_form, double winter_s, double winter_c, double winter_L50,
                     double smolt_L50) {
  return {{"fraction_female", 0.5},
          {"eggs_per_female", 10000},
          {"embryo_background_survival", 0.5},  // e = 5000 fry per redd
          {"summer_sp_form", double(summer_form)},
          {"summer_background_survival", summer_s},
          {"summer_critical_survival", summer_c},
          {"summer_migration_L50", summer_L50},
          {"winter_sp_form", double(winter_form)},
          {"winter_background_survival", winter_s},
          {"winter_critical_survival", winter_c},
          {"winter_migration_L50", winter_L50},
          {"smolt_background_survival", 1},
          {"smolt_migration_L50", smolt_L50},
          {"ocean_survival", 1}};
}

void expect_relative(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected) + 1e-300) << expected;
}

// A (outlet, 1000 m) ← B (500 m). Fry: A 5000 × 1 × 6e-4 = 3, B 5000 × 0.5 ×
// 4e-4 = 1. Summer Beverton-Holt, s 0.8, c 0.4: q = 1, T = K / 0.8. B (K
// 0.4, T 0.5) sheds 0.5 fish, of which 0.25 reach A (L50 = 500 m = its
// length), and keeps K × P(1) = 0.2; A (K 4) holds x = 3.25 < T = 5, u =
// 0.65, keeps 4u / (1 + u). Winter hockey stick, s 0.5, c 0 (no
// emigration): B's K 0.05 < 0.5 × 0.2, so it keeps K (the flat branch); A's
// K 2 > 0.5 y_A keeps 0.5 y_A. Smolts (L50 1000 m): A's pass 0.5, B's
// 2^−1/2 × 0.5. J = SPAWNER = 0.5 z_A + 2^−1/2 × 0.5 × z_B.
TEST(HabitatValuesByHand, TwoArcChain) {
  TestBasin basin({{1, 1, 0, 1000}, {2, 2, 1, 500}});
  basin.set(&CapacityRecord::SPAWNER_KL, {6e-7, 8e-7});
  basin.set(&CapacityRecord::EGG_GRAV_R, {1, 0.5});
  basin.set(&CapacityRecord::SUMMER0_KL, {0.004, 0.0008});
  basin.set(&CapacityRecord::WINTER0_KL, {0.002, 0.0001});
  const HabitatValues v = habitat_values(
      basin.network, basin.columns(),
      parameter_set(saturated(2, 0.8, 0.4, 500, 1, 0.5, 0, 1000, 1000)), Objective::kSpawner);
  const std::size_t A = basin.arc(1), B = basin.arc(2);
  const double u = 0.8 * 3.25 / 4;
  const double y_A = 4 * u / (1 + u);
  const double B_to_sea = std::pow(2, -0.5) * 0.5;
  expect_relative(v.J, 0.5 * 0.5 * y_A + B_to_sea * 0.05);

  const double dJ_dy_A = 0.5 * 0.5;                            // winter 0.5, smolts 0.5
  const double dJ_dx_A = dJ_dy_A * 0.8 / ((1 + u) * (1 + u));  // s / (1 + u)²
  const double dJ_dx_B = 0.5 * dJ_dx_A;                        // all above T leaves, half arrives
  expect_relative(v.d_spawner[A], 5000 * 1 * 1000 * dJ_dx_A);
  expect_relative(v.d_spawner[B], 5000 * 0.5 * 500 * dJ_dx_B);
  expect_relative(v.d_egg[A], 5000 * 6e-4 * dJ_dx_A);
  expect_relative(v.d_egg[B], 5000 * 4e-4 * dJ_dx_B);
  // K × P(u): dP/dK = P − u P' = u² / (1 + u)².
  expect_relative(v.d_summer[A], dJ_dy_A * u * u / ((1 + u) * (1 + u)) * 1000);
  // B keeps K × P(q), which winter's full capacity makes worth nothing; its
  // emigrants lose q / s = 1.25 fish per fish of K, half of which arrive.
  expect_relative(v.d_summer[B], -1.25 * 0.5 * dJ_dx_A * 500);
  EXPECT_EQ(v.d_winter[A], 0);  // below the hockey stick's corner
  expect_relative(v.d_winter[B], B_to_sea * 500);
}

// The tree of the spawning example: B and C drain into the outlet A, their
// spawning capacities 1 : 3 (A's own 4), every arc 1000 m, so the fry are
// B 0.5, C 1.5, A 2. Summer saturating exponential, s 0.9, no emigration,
// K 1 everywhere: y = 1 − exp(−v), v = 0.9 x. Winter Beverton-Holt, s 0.5,
// c 0.25: q = 1, T = 2K; C (K 0.2) sheds y_C − 0.4, half of which reach A
// (L50 1000 m), and keeps 0.1; B and A (K 1) keep K u / (1 + u), u =
// 0.5 x. J = SMOLT = z_A + z_B + z_C.
TEST(HabitatValuesByHand, ThreeArcTree) {
  TestBasin basin({{1, 1, 0, 1000}, {2, 2, 1, 1000}, {3, 3, 1, 1000}});
  basin.set(&CapacityRecord::SPAWNER_KL, {4e-7, 1e-7, 3e-7});
  basin.set(&CapacityRecord::EGG_GRAV_R, {1, 1, 1});
  basin.set(&CapacityRecord::SUMMER0_KL, {0.001, 0.001, 0.001});
  basin.set(&CapacityRecord::WINTER0_KL, {0.001, 0.001, 0.0002});
  const HabitatValues v = habitat_values(
      basin.network, basin.columns(),
      parameter_set(saturated(3, 0.9, 0, 1000, 2, 0.5, 0.25, 1000, 1e6)), Objective::kSmolt);
  const std::size_t A = basin.arc(1), B = basin.arc(2), C = basin.arc(3);
  const double fry[3] = {2, 0.5, 1.5};  // A, B, C
  double y[3], v_[3];
  for (int i = 0; i < 3; ++i) v_[i] = 0.9 * fry[i], y[i] = 1 - std::exp(-v_[i]);
  const double u_A = 0.5 * (y[0] + 0.5 * (y[2] - 0.4)), u_B = 0.5 * y[1];
  expect_relative(v.J, u_A / (1 + u_A) + u_B / (1 + u_B) + 0.1);
  // The two spawners of cycle 0 make one redd.
  EXPECT_DOUBLE_EQ(v.cycles[0].REDD, 1.0);

  const double h_A = 0.5 / ((1 + u_A) * (1 + u_A)), h_B = 0.5 / ((1 + u_B) * (1 + u_B));
  const double dJ_dy[3] = {h_A, h_B, 0.5 * h_A};
  const std::size_t arc[3] = {A, B, C};
  const double C_own[3] = {4e-4, 1e-4, 3e-4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double e_v = std::exp(-v_[i]);
    expect_relative(v.d_spawner[arc[i]], 5000 * 1000 * 0.9 * e_v * dJ_dy[i]);
    expect_relative(v.d_egg[arc[i]], 5000 * C_own[i] * 0.9 * e_v * dJ_dy[i]);
    expect_relative(v.d_summer[arc[i]], (1 - e_v - v_[i] * e_v) * dJ_dy[i] * 1000);
  }
  expect_relative(v.d_winter[A], u_A * u_A / ((1 + u_A) * (1 + u_A)) * 1000);
  expect_relative(v.d_winter[B], u_B * u_B / ((1 + u_B) * (1 + u_B)) * 1000);
  // C keeps K × P(1) = K / 2 and sheds q / s = 2 fish per fish of K less,
  // half of which reach A.
  expect_relative(v.d_winter[C], (0.5 - 2 * 0.5 * h_A) * 1000);
}

// A random tree: one or a few outlets, long chains and confluences, every
// LENGTH positive, some arcs without habitat.
StreamNetwork random_tree(std::mt19937& random) {
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 2 + static_cast<int>(u(random) * 60);
  std::vector<TopologyRecord> rows;
  for (int i = 0; i < n; ++i) {
    TopologyRecord r;
    r.ARC_ID = 500 + i;
    r.FNODE_ = i + 1;
    const double roll = u(random);
    r.TNODE_ = i == 0 || roll < 0.04 ? -1 - i                 // an outlet
               : roll < 0.6          ? i                      // a chain
                                     : 1 + std::floor(u(random) * i);  // a confluence
    r.LENGTH = 50 + 1500 * u(random);
    rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), random);
  return StreamNetwork::build(rows);
}

// Finite differences of the plain run against the derivatives, for every
// arc and field, on networks of both kinds (random_network's trees, rings,
// loose arcs and zero lengths; random_tree's trees), every pair of forms,
// with and without emigration, every objective in turn.
struct Case {
  int seed;
  bool trees;
  int summer_form, winter_form;
  bool emigration;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  int seed = 100;
  for (const bool trees : {false, true})
    for (int summer = 0; summer < 4; ++summer)
      for (int winter = 0; winter < 4; ++winter)
        for (const bool emigration : {false, true})
          all.push_back({seed++, trees, summer, winter, emigration});
  return all;
}

class HabitatValuesDifferences : public ::testing::TestWithParam<Case> {};

TEST_P(HabitatValuesDifferences, AgreeWithFiniteDifferencesOfThePlainRun) {
  const Case c = GetParam();
  std::mt19937 random(c.seed);
  const StreamNetwork network = c.trees ? random_tree(random) : random_network(random);
  ArcVector<CapacityRecord> rows = random_habitat(network, random, false);
  Parameters p = random_parameters(random, false, c.summer_form, c.winter_form);
  // Enough ocean survival that the population lives; with emigration, the
  // criticals high enough to crowd fish out.
  for (auto& [name, value] : p) {
    if (name == "ocean_survival") value = 0.03 + 0.1 * value;
    if (name == "summer_critical_survival" || name == "winter_critical_survival")
      value = c.emigration ? 0.1 + 0.5 * value : 0.0;
  }
  const ParameterSet parameters = parameter_set(p);
  const HabitatColumns habitat = TestBasin::columns_of(rows);
  const Objective objective = kObjectives[c.seed % 6];
  const StepwiseRun plain(parameters);

  const HabitatValues values = habitat_values(network, habitat, parameters, objective);
  const double J = values.J;
  EXPECT_EQ(bits(J), bits(plain_J(network, habitat, parameters, objective)));
  EXPECT_EQ(bits(J), bits(plain.J(rows, objective)));
  if (J == 0) GTEST_SKIP() << "no population";  // not reached by these seeds

  // The largest total of the objective in any cycle.
  double magnitude = 0;
  for (const CycleRecord& cycle : values.cycles)
    magnitude = std::max(magnitude, std::fabs(objective_of(cycle, objective)));
  int compared = 0, kinks = 0;
  for (int field = 0; field < 4; ++field) {
    // The field's scale: its mean over arcs where it is not 0.
    double scale = 0;
    int nonzero = 0;
    for (std::size_t a = 0; a < network.size(); ++a) {
      const double x = rows[a].*kMembers[field];
      if (x != 0) scale += std::fabs(x), ++nonzero;
    }
    if (nonzero == 0) continue;
    scale /= nonzero;
    for (std::size_t a = 0; a < network.size(); ++a) {
      ArcVector<CapacityRecord> h = rows;
      const double x = rows[a].*kMembers[field];
      // A step small against x, which it does not cross.
      double step = 1e-5 * std::max(std::fabs(x), scale);
      if (x != 0) step = std::min(step, std::fabs(x) / 4);
      // The rounding of the run's totals, seen through the step.
      const double floor = 1e-13 * magnitude / step;
      auto J_at = [&](double value) {
        h[a].*kMembers[field] = value;
        return plain.J(h, objective);
      };
      const double D = derivative(values, field)[a];
      SCOPED_TRACE(std::string(kFields[field]) + " of arc " + std::to_string(a) + " at " +
                   std::to_string(x) + ", J " + std::to_string(J));
      // Second-order differences from each side: where they agree the run
      // is smooth over [x − 2h, x + 2h].
      auto smooth = [&](double a, double b) {
        return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b)) + 10 * floor;
      };
      const double up = J_at(x + step), up2 = J_at(x + 2 * step);
      const double forward = (-3 * J + 4 * up - up2) / (2 * step);
      if (x == 0) {
        // One-sided: compared with the forward difference where the first
        // order differences over [0, h] and [h, 2h] differ as a smooth
        // run's do, by h × the curvature.
        const double first = (up - J) / step, second = (up2 - up) / step,
                     third = (J_at(3 * step) - up2) / step;
        if (!smooth(second - first, third - second) &&
            std::fabs((second - first) - (third - second)) > 1e-6 * std::fabs(forward)) {
          ++kinks;
          continue;
        }
        EXPECT_NEAR(D, forward, 1e-5 * std::fabs(forward) + floor);
      } else {
        const double down = J_at(x - step), down2 = J_at(x - 2 * step);
        const double backward = (3 * J - 4 * down + down2) / (2 * step);
        if (!smooth(forward, backward)) {
          ++kinks;
          continue;
        }
        const double central = (up - down) / (2 * step);
        EXPECT_NEAR(D, central, 1e-5 * std::fabs(central) + floor);
      }
      ++compared;
    }
  }
  // Kinks are where the run is not smooth; most places are.
  EXPECT_GT(compared, 2 * kinks) << compared << " compared, " << kinks << " at kinks";

  // The sum rule: Σ_a D_a × x_a is the derivative of J when the field is
  // scaled in every arc at once.
  for (int field = 0; field < 4; ++field) {
    double sum = 0;
    for (std::size_t a = 0; a < network.size(); ++a)
      sum += derivative(values, field)[a] * (rows[a].*kMembers[field]);
    auto J_scaled = [&](double factor) {
      ArcVector<CapacityRecord> h = rows;
      for (std::size_t a = 0; a < network.size(); ++a) h[a].*kMembers[field] *= factor;
      return plain.J(h, objective);
    };
    const double step = 1e-4;
    const double up = J_scaled(1 + step), down = J_scaled(1 - step);
    const double forward = (up - J) / step, backward = (J - down) / step;
    if (std::fabs(forward - backward) >
        1e-5 * std::max(std::fabs(forward), std::fabs(backward)) + 1e-6 * std::fabs(J))
      continue;  // a kink
    const double central = (up - down) / (2 * step);
    EXPECT_NEAR(sum, central, 1e-5 * std::fabs(central) + 1e-7 * std::fabs(J)) << kFields[field];
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return std::string(c.trees ? "trees" : "networks") + "_forms" + std::to_string(c.summer_form) +
         std::to_string(c.winter_form) + (c.emigration ? "_emigration" : "_staying");
}

INSTANTIATE_TEST_SUITE_P(Cases, HabitatValuesDifferences, ::testing::ValuesIn(cases()), case_name);

}  // namespace
