/*
 * Checks a finished run against three kinds of evidence: small basins whose results follow from
 * simple reasoning, parameter tables that must fail with a given message, and two independent
 * reference runs that must agree to the last bit. plain_run spells out the arithmetic of the
 * stages, and stepwise_run calls the stage functions one after the other. Both return an Outcome,
 * which expect_same compares with a model. The reference runs are computed once per case and then
 * held against a model of each lane width, so the order and grouping of floating-point operations
 * in them are part of what is tested.
 */
#include "spawnrun/life_cycle_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "spawnrun/rearing.h"
#include "spawnrun/smolt_migration.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/spawning.h"
#include "spawnrun/stage_density.h"
#include "spawnrun/test_basin.h"
#include "spawnrun/test_parameters.h"

namespace {

// The population parameters, in the order the run reads them.
using Parameters = std::vector<std::pair<std::string, double>>;

ParameterSet parameter_set(const Parameters& parameters) {
  ParameterSet set;
  for (const auto& [name, value] : parameters) set.insert({name, value});
  return set;
}

double value(const Parameters& parameters, const std::string& name) {
  // A name that is absent is recorded as a test failure and read as 0, so the calling test carries
  // on instead of stopping here.
  for (const auto& [n, v] : parameters) {
    if (n == name) return v;
  }
  ADD_FAILURE() << name;
  return 0;
}

// Outlet 1 with tributaries 2 and 3; 4 above 3; lengths in metres.
// The model's results, by position.
std::vector<PopulationRecord> results_of(const LifeCycleModel& model) {
  std::vector<PopulationRecord> results;
  for (std::size_t i = 0; i < model.size(); ++i) results.push_back(model.result(i));
  return results;
}

struct SmallBasin : TestBasin {
  // Arc 3 has no spawning capacity of its own but lies below arc 4, which has some. The spawners
  // of arc 4 must therefore be handed through an arc that keeps none.
  SmallBasin() : TestBasin({{1, 1, 0, 800}, {2, 2, 1, 1200}, {3, 3, 1, 400}, {4, 4, 3, 900}}) {
    set(&CapacityRecord::SPAWNER_KL, {0.02, 0.05, 0, 0.03});
    set(&CapacityRecord::EGG_GRAV_R, {1, 1, 1, 0.8});
    set(&CapacityRecord::SUMMER0_KL, {0.5, 0.8, 0.3, 1.0});
    set(&CapacityRecord::WINTER0_KL, {0.2, 0.4, 0.1, 0.5});
  }
};

TEST(LifeCycleModel, CycleArithmetic) {
  const SmallBasin basin;
  const Parameters p = coho_population_values();
  const LifeCycleModel model(basin.network, basin.columns(), parameter_set(p));
  const std::vector<CycleRecord>& cycles = model.cycles();
  ASSERT_EQ(cycles.size(), 20u);
  const double ff = value(p, "fraction_female");
  // In the first cycle the 2 spawners give 2 × ff females. All of them find a place because the
  // basin has spawning capacity, so the total must match up to the rounding of the shares and
  // densities.
  EXPECT_DOUBLE_EQ(cycles[0].REDD, 2 * ff);
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    EXPECT_EQ(cycles[i].CYCLE, static_cast<double>(i));
    EXPECT_EQ(cycles[i].SPAWNER, cycles[i].PRODUCTION * value(p, "ocean_survival"));
    EXPECT_GT(cycles[i].FRY, 0);
    if (i + 1 < cycles.size()) {
      // The tolerance is relative to the spawners: the females are divided into shares, turned
      // into densities and multiplied by length again, and each step may round.
      EXPECT_NEAR(cycles[i + 1].REDD, cycles[i].SPAWNER * ff, 1e-9 * cycles[i].SPAWNER);
    }
  }
}

// With no capacity anywhere the share of each arc is 0, so even the first spawners leave no redds.
// The zero must then pass through the later stages without a division by the zero capacity turning
// it into NaN.
TEST(LifeCycleModel, NoSpawningCapacityGivesZeros) {
  SmallBasin basin;
  basin.set(&CapacityRecord::SPAWNER_KL, {0, 0, 0, 0});
  const LifeCycleModel model(basin.network, basin.columns(),
                             parameter_set(coho_population_values()));
  ASSERT_EQ(model.cycles().size(), 20u);
  for (const CycleRecord& c : model.cycles()) {
    EXPECT_EQ(c.REDD, 0);
    EXPECT_EQ(c.FRY, 0);
    EXPECT_EQ(c.JUVENILE, 0);
    EXPECT_EQ(c.SMOLT, 0);
    EXPECT_EQ(c.PRODUCTION, 0);
    EXPECT_EQ(c.SPAWNER, 0);
  }
  for (const PopulationRecord& r : results_of(model)) {
    EXPECT_EQ(r.REDD, 0);
    EXPECT_EQ(r.FRY, 0);
    EXPECT_EQ(r.JUVENILE, 0);
    EXPECT_EQ(r.SMOLT, 0);
  }
}

TEST(LifeCycleModel, ResultsFollowNetworkOrder) {
  // Arc 5 has no habitat row.
  TestBasin basin({{5, 5, 3, 100}, {3, 3, 0, 200}, {4, 4, 3, 300}});
  basin.row(3) = CapacityRecord{3, 0.05, 1, 0.5, 0.2, 0};
  basin.row(4) = CapacityRecord{4, 0.05, 1, 0.5, 0.2, 0};
  const LifeCycleModel model(basin.network, basin.columns(),
                             parameter_set(coho_population_values()));
  const std::vector<PopulationRecord> results = results_of(model);
  ASSERT_EQ(results.size(), 3u);
  // Arc 3 comes first although its row is second, because a downstream arc precedes the arcs that
  // drain into it. Its two tributaries follow in the order of their rows.
  const double ids[] = {3, 5, 4}, lengths[] = {200, 100, 300};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i].ARC_ID, ids[i]);
    EXPECT_EQ(results[i].LENGTH, lengths[i]);
  }
  EXPECT_GT(results[0].SMOLT, 0);
  // Arc 5 has no capacities, and as a headwater it receives no emigrants either, so it stays empty
  // while its neighbours hold fish.
  EXPECT_EQ(results[1].FRY, 0);
  EXPECT_EQ(results[1].JUVENILE, 0);
  EXPECT_EQ(results[1].SMOLT, 0);
}

// One arc far below its capacity, with an ocean survival that lets the
// population grow slowly: the stage densities still change from cycle to
// cycle through cycles 10 to 19, so a window shifted or cut by one cycle
// gives clearly other means.
TEST(LifeCycleModel, MeansCoverTheLastTenCycles) {
  TestBasin basin({{1, 1, 0, 250}});
  basin.row(1) = CapacityRecord{1, 1000, 1, 1000, 1000, 0};
  Parameters slow = coho_population_values();
  for (auto& [name, v] : slow)
    if (name == "ocean_survival") v = 0.008;
  const LifeCycleModel model(basin.network, basin.columns(), parameter_set(slow));
  const std::vector<CycleRecord>& cycles = model.cycles();
  ASSERT_EQ(cycles.size(), 20u);
  // The mean density of a stage over cycles first to last, from the network
  // totals of the only arc.
  auto mean = [&](double CycleRecord::*stage, int first, int last) {
    // With a single arc of length 250 a network total is its density times 250, so dividing by the
    // length gives the density back.
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += cycles[size_t(i)].*stage / 250;
    return sum / (last - first + 1);
  };
  const struct {
    double CycleRecord::*total;
    double PopulationRecord::*density;
  } stages[] = {{&CycleRecord::REDD, &PopulationRecord::REDD},
                {&CycleRecord::FRY, &PopulationRecord::FRY},
                {&CycleRecord::JUVENILE, &PopulationRecord::JUVENILE},
                {&CycleRecord::SMOLT, &PopulationRecord::SMOLT}};
  for (const auto& stage : stages) {
    const double expected = mean(stage.total, 10, 19);
    ASSERT_GT(expected, 0);
    // The model folds each cycle into a running mean, while the expected value is one sum divided
    // by ten. The two round differently, so they are compared within 1e-12 and not for equality.
    EXPECT_NEAR(model.result(0).*stage.density, expected, 1e-12 * expected);
    // The basin tells the windows apart.
    EXPECT_GT(std::fabs(mean(stage.total, 11, 19) - expected), 1e-3 * expected);
    EXPECT_GT(std::fabs(mean(stage.total, 9, 18) - expected), 1e-3 * expected);
    EXPECT_GT(std::fabs(mean(stage.total, 10, 18) - expected), 1e-3 * expected);
  }
}

// A parameter table and the message of the failure it causes.
struct BadParameters {
  // Names left out of the table. A name listed both here and in changed is left out.
  std::vector<std::string> omitted;
  // Replacement values by name; the other parameters keep the values of coho_population_values.
  Parameters changed;
  std::string message;
};

class LifeCycleModelParameters : public ::testing::TestWithParam<BadParameters> {};

// Several cases hold two faults at once. The message then shows which parameter is read first, so
// moving a read in the run changes the outcome here even if the same parameters are still
// required.
TEST_P(LifeCycleModelParameters, FirstFailureInReadingOrderIsReported) {
  Parameters p;
  for (const auto& [name, v] : coho_population_values()) {
    bool omit = false;
    for (const std::string& o : GetParam().omitted) omit = omit || o == name;
    double changed = v;
    for (const auto& [n, c] : GetParam().changed) {
      if (n == name) changed = c;
    }
    if (!omit) p.emplace_back(name, changed);
  }
  const SmallBasin basin;
  try {
    LifeCycleModel model(basin.network, basin.columns(), parameter_set(p));
    // Reached when construction succeeds, since the constructor is where parameters are read and
    // rejected.
    FAIL() << "no failure";
  } catch (const missing_parameter_exception& e) {
    EXPECT_EQ(e.message(), GetParam().message);
  } catch (const bad_parameter_exception& e) {
    EXPECT_EQ(e.message(), GetParam().message);
  }
}

// Starts with the quote that closes the parameter name: a case appends it to a text ending in the
// bare name, as in "bad parameter: \"summer_sp_form".
const char kBadForm[] =
    "\" (a stock-production form must be 0 linear, 1 hockey stick, 2 Beverton-Holt or 3 saturating "
    "exponential)";

INSTANTIATE_TEST_SUITE_P(
    Cases, LifeCycleModelParameters,
    ::testing::Values(
        BadParameters{{"ocean_survival"}, {}, "missing parameter: \"ocean_survival\""},
        BadParameters{
            {"ocean_survival", "fraction_female"}, {}, "missing parameter: \"fraction_female\""},
        BadParameters{{"summer_background_survival"},
                      {{"summer_sp_form", 7}},
                      std::string("bad parameter: \"summer_sp_form") + kBadForm},
        BadParameters{
            {"summer_sp_form", "winter_sp_form"}, {}, "missing parameter: \"summer_sp_form\""},
        BadParameters{{"ocean_survival"},
                      {{"winter_sp_form", -2}},
                      std::string("bad parameter: \"winter_sp_form") + kBadForm},
        BadParameters{{"winter_sp_form"},
                      {{"summer_critical_survival", -5}},  // not examined
                      "missing parameter: \"winter_sp_form\""}));

// The run written out plainly, each stage in fresh arrays, as a check on the
// run's fused passes.
struct Outcome {
  std::vector<CycleRecord> cycles;
  std::vector<PopulationRecord> results;
};

// Expressions keep the grouping of the run's own kernels, because the comparison is by bits:
// rewriting (x * s) / K as x * (s / K) is the same in algebra but may round to another double. The
// habitat and the network must have their arcs at the same positions.
Outcome plain_run(const StreamNetwork& network, const ArcVector<CapacityRecord>& habitat,
                  const Parameters& p) {
  const auto& length = network.lengths();
  const auto& offset = network.downstream_offsets();
  // Signed, so that the loops from the last arc down can end at i >= 0 and partner can answer -1.
  const long n = static_cast<long>(network.size());
  // The position of the arc that i drains into, or -1 for an outlet, whose offset is 0.
  auto partner = [&](long i) { return offset[i] != 0 ? i + offset[i] : -1; };
  auto densities = [&](const std::vector<double>& counts) {
    // An arc without a positive length gets density 0 instead of a division by zero; its fish
    // vanish from the following stage.
    std::vector<double> d(n);
    for (long i = 0; i < n; ++i) d[i] = length[i] > 0 ? counts[i] / length[i] : 0;
    return d;
  };
  auto total = [&](const std::vector<double>& d) {
    // Sums length × density and not the counts themselves: the division and multiplication may
    // round, and fish on an arc of zero length do not count.
    double t = 0;
    for (long i = 0; i < n; ++i) t += length[i] * d[i];
    return t;
  };
  // One season from density to density. Fish above an arc's crowding threshold move one arc down,
  // and those that stay go through the stock-production relation.
  auto rear = [&](const std::vector<double>& input, const SPRelation& relation, double s, double c,
                  double L50, double CapacityRecord::*field) {
    std::vector<double> counts(n);
    std::vector<std::pair<double, double>> capacities(n);
    for (long i = 0; i < n; ++i) {
      counts[i] = length[i] * input[i];
      capacities[i] = {habitat[i].*field * length[i], length[i]};
    }
    // The scaled stock q at which the relation's rate falls to c / s. The threshold T below is
    // that stock turned back into fish, so a full arc enters the relation at exactly q, apart from
    // rounding. With q = 0.3, K = 100 and s = 0.5, T is 60, and (60 × 0.5) / 100 is 0.3 again.
    const double q = relation.stock_at_rate(c / s);
    // Chosen so that exp(-(L * k)) is one half when L equals L50.
    const double k = -(std::log(0.5) / L50);
    // Emigrants from outlet arcs end here and take no further part in the run.
    double lost = 0;
    // Last arc first, so the emigrants from above have arrived before an arc is compared with its
    // own threshold. They can push it over and be passed on in turn; the other direction would
    // miss them.
    for (long i = n - 1; i >= 0; --i) {
      const auto [K, L] = capacities[i];
      double x = counts[i];
      const double T = q * (K / s);
      if (x > T) {
        // Only the excess moves, thinned by the length of the arc it leaves. With x = 80, T = 60
        // and a length equal to L50, 20 fish set out and 10 arrive.
        const double m = (x - T) * std::exp(-(L * k));
        (partner(i) >= 0 ? counts[partner(i)] : lost) += m;
        x = T;
      }
      // The test on K comes before the division, so an arc without capacity yields 0 and not 0 /
      // 0.
      x = K > 0 ? K * relation.production((x * s) / K) : 0;
      counts[i] = x;
    }
    return densities(counts);
  };

  const auto summer_relation =
      make_sp_relation(static_cast<std::uint32_t>(value(p, "summer_sp_form")));
  const auto winter_relation =
      make_sp_relation(static_cast<std::uint32_t>(value(p, "winter_sp_form")));
  std::vector<double> means[4] = {std::vector<double>(n), std::vector<double>(n),
                                  std::vector<double>(n), std::vector<double>(n)};
  // Cycles already folded into the means; it sets the weight of the next one.
  std::uint32_t averaged = 0;
  Outcome out;
  // The 2 spawners, 20 cycles and first averaged cycle 10 are written as literals, so a change of
  // the model's constants shows up as a difference.
  double spawners = 2;
  for (int cycle = 0; cycle < 20; ++cycle) {
    std::vector<std::pair<double, double>> pools(n);  // capacity, fish
    for (long i = 0; i < n; ++i) pools[i] = {habitat[i].SPAWNER_KL * length[i], 0};
    // One pool shared by all outlets: separate river systems draw on the same females in
    // proportion to their capacity.
    std::pair<double, double> outlets{0, spawners * value(p, "fraction_female")};
    // Adds capacities downstream, last arc first, so each pool ends up with the capacity of its
    // arc and of all arcs above it.
    for (long i = n - 1; i >= 0; --i)
      (partner(i) >= 0 ? pools[partner(i)] : outlets).first += pools[i].first;
    // Runs upstream in network order, because an arc can hand fish on only after it has received
    // its own. In SmallBasin the capacities are 16, 60, 0 and 27, so arc 1 first takes everything
    // for 103. Arc 2 takes 60/103, arc 3 then takes 27 of the remaining 43, which is 27/103 of the
    // whole, and 16/103 stays in arc 1.
    for (long i = 0; i < n; ++i) {
      auto& source = partner(i) >= 0 ? pools[partner(i)] : outlets;
      const double share = source.first > 0 ? pools[i].first / source.first * source.second : 0;
      // Capacity and fish are taken out together, so the next arc divides by what is left. What
      // remains in a pool after the last tributary is the arc's own stock.
      source.first -= pools[i].first;
      source.second -= share;
      pools[i].second = share;
    }
    std::vector<double> fish(n);
    for (long i = 0; i < n; ++i) fish[i] = pools[i].second;
    const std::vector<double> redds = densities(fish);

    const double e = value(p, "eggs_per_female") * value(p, "embryo_background_survival");
    std::vector<double> fry(n);
    for (long i = 0; i < n; ++i) {
      const double K = habitat[i].SPAWNER_KL;
      // Fry density levels off at EGG_GRAV_R × e × K as redds increase: with redds equal to K the
      // arc reaches 1 − exp(−1), about 63% of that limit.
      fry[i] = K > 0 ? (habitat[i].EGG_GRAV_R * e * K) * (1 - std::exp(-redds[i] / K)) : 0;
    }
    const std::vector<double> summer =
        rear(fry, *summer_relation, value(p, "summer_background_survival"),
             value(p, "summer_critical_survival"), value(p, "summer_migration_L50"),
             &CapacityRecord::SUMMER0_KL);
    const std::vector<double> winter =
        rear(summer, *winter_relation, value(p, "winter_background_survival"),
             value(p, "winter_critical_survival"), value(p, "winter_migration_L50"),
             &CapacityRecord::WINTER0_KL);

    std::vector<double> smolts(n);
    for (long i = 0; i < n; ++i) smolts[i] = length[i] * winter[i];
    // The background survival is applied once, where the smolts start; the journey below then
    // costs only the passage of each arc.
    for (long i = 0; i < n; ++i) smolts[i] *= value(p, "smolt_background_survival");
    const double k = -(std::log(0.5) / value(p, "smolt_migration_L50"));
    double production = 0;
    // Last arc first, so smolts from above join an arc before it sends its own on and pay for each
    // arc they cross. Two arcs of length L50 in a row let a quarter of the upper arc's smolts
    // through.
    for (long i = n - 1; i >= 0; --i) {
      const double m = smolts[i] * std::exp(-(length[i] * k));
      (partner(i) >= 0 ? smolts[partner(i)] : production) += m;
    }
    spawners = production * value(p, "ocean_survival");
    out.cycles.push_back({double(cycle), total(redds), total(fry), total(summer), total(winter),
                          production, spawners});
    if (cycle >= 10) {
      // Weights 1, 1/2, 1/3 and so on keep a plain mean without a stored sum. Densities 4, 6 and 8
      // give 4, then 5, then 6, and the first weight of 1 removes the initial 0.
      const double w = 1.0 / (static_cast<double>(averaged) + 1);
      const std::vector<double>* stages[4] = {&redds, &fry, &summer, &winter};
      for (int s = 0; s < 4; ++s) {
        for (long i = 0; i < n; ++i) means[s][i] = means[s][i] * (1 - w) + (*stages[s])[i] * w;
      }
      ++averaged;
    }
  }
  for (long i = 0; i < n; ++i) {
    out.results.push_back(
        {network.arc_ids()[i], length[i], means[0][i], means[1][i], means[2][i], means[3][i]});
  }
  return out;
}

// The run as the stage steps give it, one call after the other.
Outcome stepwise_run(const ArcVector<CapacityRecord>& habitat, const Parameters& p) {
  // Taken from the habitat, so the reference run works on the network the capacities were laid out
  // for.
  const StreamNetwork& network = habitat.network();
  const auto summer_relation =
      make_sp_relation(static_cast<std::uint32_t>(value(p, "summer_sp_form")));
  const auto winter_relation =
      make_sp_relation(static_cast<std::uint32_t>(value(p, "winter_sp_form")));
  const RearingRule summer_rule(*summer_relation, value(p, "summer_background_survival"),
                                value(p, "summer_critical_survival"),
                                value(p, "summer_migration_L50"));
  const RearingRule winter_rule(*winter_relation, value(p, "winter_background_survival"),
                                value(p, "winter_critical_survival"),
                                value(p, "winter_migration_L50"));
  StageMean means[4] = {StageMean(network), StageMean(network), StageMean(network),
                        StageMean(network)};
  Outcome out;
  double spawners = 2;
  for (int cycle = 0; cycle < 20; ++cycle) {
    const StageDensity redds = spawn(spawners, habitat, value(p, "fraction_female"));
    const StageDensity fry = incubate(redds, habitat, value(p, "eggs_per_female"),
                                      value(p, "embryo_background_survival"));
    const StageDensity summer = rear(fry, habitat, summer_rule, &CapacityRecord::SUMMER0_KL);
    const StageDensity winter = rear(summer, habitat, winter_rule, &CapacityRecord::WINTER0_KL);
    const double production = migrate_smolts(winter, value(p, "smolt_background_survival"),
                                             value(p, "smolt_migration_L50"));
    spawners = production * value(p, "ocean_survival");
    out.cycles.push_back(
        {double(cycle), redds.total, fry.total, summer.total, winter.total, production, spawners});
    // The same window as in plain_run: cycles 0 to 9 shape the population but do not enter the
    // means.
    if (cycle >= 10) {
      means[0].add(redds);
      means[1].add(fry);
      means[2].add(summer);
      means[3].add(winter);
    }
  }
  for (std::size_t i = 0; i < network.size(); ++i) {
    out.results.push_back({network.arc_ids()[i], network.lengths()[i], means[0].mean()[i],
                           means[1].mean()[i], means[2].mean()[i], means[3].mean()[i]});
  }
  return out;
}

// The bits of v, every NaN as one: which NaN an operation on two NaNs gives
// depends on the order of its operands, which the plain run does not keep.
std::uint64_t bits(double v) {
  // NaN is the one value that differs from itself. Zeros are left alone, so −0 and 0 count as
  // different, which a comparison of doubles would overlook.
  if (v != v) return 0x7ff8000000000000u;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

void expect_same(const Outcome& expected, const LifeCycleModel& model) {
  // Stops this helper before the loops index past the shorter list; the calling test still goes on
  // to its next comparison.
  ASSERT_EQ(model.cycles().size(), expected.cycles.size());
  for (std::size_t i = 0; i < expected.cycles.size(); ++i) {
    const CycleRecord& a = expected.cycles[i];
    const CycleRecord& b = model.cycles()[i];
    // Field numbers in a failure message are positions in this array, so field 3 is JUVENILE. The
    // per-arc array further down has its own order, where field 3 is FRY.
    const double as[] = {a.CYCLE, a.REDD, a.FRY, a.JUVENILE, a.SMOLT, a.PRODUCTION, a.SPAWNER};
    const double bs[] = {b.CYCLE, b.REDD, b.FRY, b.JUVENILE, b.SMOLT, b.PRODUCTION, b.SPAWNER};
    for (int f = 0; f < 7; ++f)
      EXPECT_EQ(bits(as[f]), bits(bs[f])) << "cycle " << i << " field " << f;
  }
  ASSERT_EQ(model.size(), expected.results.size());
  for (std::size_t i = 0; i < expected.results.size(); ++i) {
    const PopulationRecord& a = expected.results[i];
    const PopulationRecord b = model.result(i);
    const double as[] = {a.ARC_ID, a.LENGTH, a.REDD, a.FRY, a.JUVENILE, a.SMOLT};
    const double bs[] = {b.ARC_ID, b.LENGTH, b.REDD, b.FRY, b.JUVENILE, b.SMOLT};
    for (int f = 0; f < 6; ++f)
      EXPECT_EQ(bits(as[f]), bits(bs[f])) << "arc " << i << " field " << f;
  }
}

// Random networks (trees, a few rings and loose arcs, zero lengths, arcs
// without habitat) and random parameters over all form pairs. Seeds from 32
// on add values no modeller would use but the run must still take as the
// steps do: negative and infinite spawning capacities, −0, negative
// spawners, so that shares are divided by zero, infinite or NaN capacities.
class LifeCycleModelRandom : public ::testing::TestWithParam<int> {};

TEST_P(LifeCycleModelRandom, FusedRunEqualsThePlainRunBitForBit) {
  // Network, habitat and parameters are drawn from one generator in this order, so an extra draw
  // in an earlier step changes everything after it for the same seed.
  std::mt19937 random(GetParam());
  const bool wild = GetParam() >= 32;
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> habitat = random_habitat(network, random, wild);
  // The two form numbers run through all 16 pairs in 16 consecutive seeds; seed 6, for example,
  // gives 2 and 1. The 48 seeds thus meet each pair three times, once among the wild seeds 32 to
  // 47.
  const Parameters p = random_parameters(random, wild, GetParam() % 4, GetParam() / 4 % 4);

  const Outcome plain = plain_run(network, habitat, p), stepwise = stepwise_run(habitat, p);
  for (const int lanes : LifeCycleModel::lane_widths()) {
    SCOPED_TRACE("lanes " + std::to_string(lanes));
    // The columns are made anew for each width, because the model turns the ones it is given into
    // its own working arrays.
    const LifeCycleModel model(network, TestBasin::columns_of(habitat), parameter_set(p), lanes);
    {
      SCOPED_TRACE("plain");
      expect_same(plain, model);
    }
    {
      SCOPED_TRACE("stepwise");
      expect_same(stepwise, model);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifeCycleModelRandom, ::testing::Range(0, 48));

// The cycles work on several arcs at once (lanes): each arc must still get
// the bits of the steps, whatever its neighbours in a lane do. Side by side
// the arcs here differ in every condition of a cycle: zero and NaN length,
// spawning capacity zero, negative, NaN or infinite, rearing capacity zero,
// NaN or too small for the fish (who then emigrate), in river systems whose
// sizes are no multiple of any lane width or of the blocks the lanes work
// in. Summer and winter take every form.
class LifeCycleModelLanes : public ::testing::TestWithParam<int> {};

TEST_P(LifeCycleModelLanes, EveryWidthGivesTheStepsBitForBit) {
  const double kNaN = std::nan(""), kInf = HUGE_VAL;
  std::vector<TestBasin::Row> rows;
  // A part of 150 arcs, for example, makes incubate_redds take two blocks of 64, and at width 8
  // then two groups of eight and six single arcs, so all three of its loops run.
  for (const int size : {150, 101, 46, 3}) {
    // Arc ids continue across the systems, which start at 1, 151, 252 and 298. Each root drains to
    // the negative of its own id, a node that no arc starts from, and so the systems stay
    // separate.
    const double first = static_cast<double>(rows.size()) + 1;
    for (int k = 0; k < size; ++k) {
      // A binary tree: arc k drains into arc (k − 1) / 2, the first to the sea.
      const double id = first + k, to = k == 0 ? -first : first + (k - 1) / 2;
      // Ordinary lengths lie between 50 and 949; the zero is tested first and wins where both
      // patterns meet.
      const double length = k % 11 == 3 ? 0 : k % 13 == 5 ? kNaN : 50 + (k * 37) % 900;
      rows.push_back({id, id, to, length});
    }
  }
  TestBasin basin(rows);
  // The three tables have 9, 7 and 5 entries, which share no factor, so a combination returns only
  // after 315 arcs. The 300 arcs here therefore all have different combinations, and neighbours in
  // a lane take different branches.
  const double spawning[] = {0.03, 0, 0.05, -0.02, 0.01, kNaN, 0.04, kInf, 0.02};
  const double summer[] = {0.8, 0.002, 0, 1.5, 0.0005, kNaN, 0.3};
  const double winter[] = {0.4, 0, 0.001, kNaN, 0.6};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    CapacityRecord& row = basin.row(rows[k].id);
    row.SPAWNER_KL = spawning[k % 9];
    row.EGG_GRAV_R = 0.5 + 0.1 * static_cast<double>(k % 6);
    row.SUMMER0_KL = summer[k % 7];
    row.WINTER0_KL = winter[k % 5];
  }
  Parameters p = coho_population_values();
  for (auto& [name, v] : p) {
    if (name == "summer_sp_form") v = GetParam();
    // Winter takes the form after summer's, wrapping from 3 to 0, so four cases put each form in
    // each season.
    if (name == "winter_sp_form") v = (GetParam() + 1) % 4;
    if (name == "summer_critical_survival") v = 0.55;  // a low crowding threshold
    if (name == "winter_critical_survival") v = 0.6;
  }
  const Outcome stepwise = stepwise_run(basin.habitat, p);
  const std::vector<int> widths = LifeCycleModel::lane_widths();
  // Width 2 needs no special processor and must be on offer everywhere; this also ensures that the
  // loop below compares at least one model.
  ASSERT_EQ(widths.front(), 2);
  for (const int lanes : widths) {
    SCOPED_TRACE("lanes " + std::to_string(lanes));
    expect_same(stepwise, LifeCycleModel(basin.network, basin.columns(), parameter_set(p), lanes));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, LifeCycleModelLanes, ::testing::Range(0, 4));

}  // namespace
