// The replicates of a risk run against the stage steps run one after the
// other (spawning.h, rearing.h, smolt_migration.h) with the drawn values,
// and the draws against the distribution they are drawn from.
#include "sweep/risk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <map>
#include <random>

#include "dbf/number_text.h"
#include "failure/program_failure.h"
#include "plan/habitat_values.h"
#include "spawnrun/arc_kernels.h"
#include "spawnrun/rearing.h"
#include "spawnrun/smolt_migration.h"
#include "spawnrun/spawning.h"
#include "spawnrun/test_basin.h"

namespace {

using Values = std::vector<std::pair<std::string, double>>;

ParameterSet set_of(const Values& values, const std::vector<ParameterRecord>& overrides = {}) {
  ParameterSet set;
  for (const ParameterRecord& o : overrides) set.insert(o);
  for (const auto& [name, value] : values) set.insert(ParameterRecord{name, value});
  return set;
}

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The spawners one cycle returns from spawners, by the stage steps, with
// the parameters of p; with passage (per arc), the spawning step is plan/'s
// spawning pass with barriers (spawned_females, habitat_values.h).
double stepwise_cycle(const ArcVector<CapacityRecord>& habitat, const ParameterSet& p,
                      double spawners, const ArcArray<double>* passage = nullptr) {
  const auto summer_relation = make_sp_relation(std::uint32_t(p.get("summer_sp_form")));
  const auto winter_relation = make_sp_relation(std::uint32_t(p.get("winter_sp_form")));
  const RearingRule summer_rule(*summer_relation, p.get("summer_background_survival"),
                                p.get("summer_critical_survival"), p.get("summer_migration_L50"));
  const RearingRule winter_rule(*winter_relation, p.get("winter_background_survival"),
                                p.get("winter_critical_survival"), p.get("winter_migration_L50"));
  const StageDensity redds = [&] {
    if (!passage) return spawn(spawners, habitat, p.get("fraction_female"));
    const StreamNetwork& network = habitat.network();
    ArcArray<double> spawner_kl(network.size());
    for (std::size_t i = 0; i < network.size(); ++i) spawner_kl[i] = habitat[i].SPAWNER_KL;
    const ArcArray<double> kept = spawned_females(network, spawner_kl, passage,
                                                  females_of(spawners, p.get("fraction_female")));
    ArcVector<double> counts(network, 0.0);
    for (std::size_t i = 0; i < network.size(); ++i) counts[i] = kept[i];
    return to_densities(counts);
  }();
  const StageDensity fry =
      incubate(redds, habitat, p.get("eggs_per_female"), p.get("embryo_background_survival"));
  const StageDensity summer = rear(fry, habitat, summer_rule, &CapacityRecord::SUMMER0_KL);
  const StageDensity winter = rear(summer, habitat, winter_rule, &CapacityRecord::WINTER0_KL);
  const double production =
      migrate_smolts(winter, p.get("smolt_background_survival"), p.get("smolt_migration_L50"));
  return production * p.get("ocean_survival");
}

// Every population parameter that may be drawn, with a spread.
std::vector<DrawnParameter> every_drawn(bool with_series) {
  std::vector<DrawnParameter> drawn;
  for (int p = 0; p < kPopulationParameters; ++p) {
    const ParameterSense sense = population_parameter_sense(PopulationParameter(p));
    if (sense == ParameterSense::kForm) continue;
    DrawnParameter d;
    d.name = kPopulationParameterNames[p];
    d.which = PopulationParameter(p);
    d.link = sense == ParameterSense::kFraction ? Link::kLogit : Link::kLog;
    d.sigma = 0.1 + 0.05 * p;
    d.rho = -0.5 + 0.1 * p;
    if (with_series && p == kOceanSurvival) d.series = {0.02, 0.05, 0.01, 0.08, 0.03};
    drawn.push_back(d);
  }
  return drawn;
}

struct ReplayCase {
  int seed;
  bool demographic;
  bool settled;           // start from the settled population (no -N)
  bool few;               // draw three parameters only, the rest kept at their medians
  bool barriers = false;  // passages below 1 (some 0) at most arcs
};

// A passage for every arc: 0 at a tenth, a fraction at half, 1 elsewhere.
ArcArray<double> random_passage(std::size_t n, std::mt19937& random) {
  ArcArray<double> passage(n, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = unit(random);
    if (u < 0.1)
      passage[i] = 0;
    else if (u < 0.6)
      passage[i] = unit(random);
  }
  return passage;
}

class RiskReplay : public ::testing::TestWithParam<ReplayCase> {};

// For every replicate of three scenarios (one with an override, one that
// changes a form pair), the spawners cycle by cycle equal, to the last bit,
// those of the stage steps fed the drawn values; with demographic noise the
// next cycle starts from the drawn whole number. With barriers, the
// spawning step is plan/'s spawning pass with barriers.
TEST_P(RiskReplay, ReplicatesEqualTheStageStepsFedTheDrawnValues) {
  const ReplayCase c = GetParam();
  std::mt19937 random(c.seed);
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> habitat = random_habitat(network, random, false);
  const Values medians = random_parameters(random, false, c.seed % 4, (c.seed / 4) % 4);
  const ArcArray<double> passage = random_passage(network.size(), random);
  const ArcArray<double>* barriers = c.barriers ? &passage : nullptr;
  const std::vector<Scenario> scenarios = {
      {"baseline", {}},
      {"poor", {{"ocean_survival", 0.01}, {"eggs_per_female", 1500}}},
      {"forms", {{"summer_sp_form", double((c.seed + 1) % 4)}, {"winter_sp_form", 2}}}};
  RiskInputs inputs;
  inputs.network = &network;
  inputs.capacities = [&](const Scenario&) { return TestBasin::columns_of(habitat); };
  inputs.parameters = [&](const Scenario& s) { return set_of(medians, s.overrides); };
  inputs.passage = barriers;
  RiskSettings settings;
  settings.replicates = 11;  // a batch and a part of one
  settings.seed = uint64_t(c.seed);
  settings.cycles = 7;
  settings.has_initial = !c.settled;
  settings.initial = 2;
  settings.demographic = c.demographic;
  settings.keep_draws = true;
  settings.threads = 2;
  std::vector<DrawnParameter> drawn = every_drawn(c.seed % 2 == 0);
  if (c.few) {
    std::vector<DrawnParameter> kept;
    for (const DrawnParameter& d : drawn)
      if (d.which == kOceanSurvival || d.which == kFractionFemale || d.which == kWinterL50)
        kept.push_back(d);
    drawn = kept;
  }
  const std::vector<ScenarioReplicates> result =
      run_replicates(inputs, scenarios, 0, drawn, settings);
  ASSERT_EQ(result.size(), scenarios.size());
  const std::size_t m = drawn.size(), cycles = 7;
  std::size_t barred = 0;  // cycles the barriers change
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    // The settled population: 20 cycles of the steps at the medians.
    double initial = 2;
    const ParameterSet median_set = set_of(medians, scenarios[k].overrides);
    if (c.settled)
      for (int t = 0; t < 20; ++t) initial = stepwise_cycle(habitat, median_set, initial, barriers);
    for (std::size_t r = 0; r < settings.replicates; ++r) {
      double spawners = initial;
      for (std::size_t t = 0; t < cycles; ++t) {
        const std::size_t at = r * cycles + t;
        std::vector<ParameterRecord> cycle_values;
        for (std::size_t j = 0; j < m; ++j)
          cycle_values.push_back({drawn[j].name, result[k].draws[at * m + j]});
        std::vector<ParameterRecord> all = cycle_values;
        all.insert(all.end(), scenarios[k].overrides.begin(), scenarios[k].overrides.end());
        const ParameterSet cycle_set = set_of(medians, all);
        const double expected = stepwise_cycle(habitat, cycle_set, spawners, barriers);
        if (barriers && expected != stepwise_cycle(habitat, cycle_set, spawners)) ++barred;
        const double got = result[k].spawners[at];
        if (c.demographic) {
          EXPECT_EQ(got, std::floor(got)) << "a whole number of spawners";
          EXPECT_GE(got, 0);
          spawners = got;
        } else {
          ASSERT_EQ(bits(got), bits(expected))
              << scenarios[k].name << " replicate " << r + 1 << " cycle " << t << ": " << got
              << " vs " << expected;
          spawners = expected;
        }
      }
    }
  }
  if (barriers) {
    EXPECT_GT(barred, 0u) << "the barriers change nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RiskReplay,
    ::testing::Values(ReplayCase{1, false, false, false}, ReplayCase{2, false, true, false},
                      ReplayCase{7, false, false, false}, ReplayCase{12, true, false, false},
                      ReplayCase{13, false, true, false}, ReplayCase{3, false, false, true},
                      ReplayCase{4, false, true, true}, ReplayCase{2, false, true, false, true},
                      ReplayCase{6, false, false, false, true},
                      ReplayCase{8, false, true, true, true}));

// Every passage 1 gives the replicates of the run without barriers, bit for
// bit, from the settled population and with demographic noise.
TEST(RiskBarriers, EveryPassageOneIsTheRunWithout) {
  std::mt19937 random(21);
  const StreamNetwork network = random_network(random);
  const ArcVector<CapacityRecord> habitat = random_habitat(network, random, false);
  const Values medians = random_parameters(random, false, 1, 2);
  const ArcArray<double> ones(network.size(), 1.0);
  RiskInputs inputs;
  inputs.network = &network;
  inputs.capacities = [&](const Scenario&) { return TestBasin::columns_of(habitat); };
  inputs.parameters = [&](const Scenario& s) { return set_of(medians, s.overrides); };
  RiskSettings settings;
  settings.replicates = 9;
  settings.seed = 5;
  settings.cycles = 6;
  settings.demographic = true;
  settings.threads = 1;
  const std::vector<Scenario> scenarios = {{"baseline", {}}};
  const std::vector<ScenarioReplicates> without =
      run_replicates(inputs, scenarios, 0, every_drawn(false), settings);
  inputs.passage = &ones;
  const std::vector<ScenarioReplicates> with =
      run_replicates(inputs, scenarios, 0, every_drawn(false), settings);
  ASSERT_EQ(with[0].spawners.size(), without[0].spawners.size());
  for (std::size_t i = 0; i < with[0].spawners.size(); ++i)
    ASSERT_EQ(bits(with[0].spawners[i]), bits(without[0].spawners[i])) << i;
}

// A one-arc basin for the statistics of many replicates.
struct OneArc {
  OneArc() : basin({{1, 1, 0, 100}}) {
    basin.set(&CapacityRecord::SPAWNER_KL, {0.5});
    basin.set(&CapacityRecord::EGG_GRAV_R, {1});
    basin.set(&CapacityRecord::SUMMER0_KL, {2});
    basin.set(&CapacityRecord::WINTER0_KL, {1});
  }
  TestBasin basin;
};

// The statistics over n independent replicates at one cycle and the next.
struct Moments {
  double mean = 0, sd = 0, lag_correlation = 0;
};

Moments moments(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = double(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double saa = 0, sbb = 0, sab = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
    sab += (a[i] - ma) * (b[i] - mb);
  }
  return {ma, std::sqrt(saa / (n - 1)), sab / std::sqrt(saa * sbb)};
}

struct DrawCase {
  const char* name;
  Link link;
  double median, sigma, rho;
};

class RiskDraws : public ::testing::TestWithParam<DrawCase> {};

// Over 6000 replicates, link(value) − link(median) at cycles 0 and 9 (the
// first, and one far into the series) has mean 0, standard deviation SIGMA
// and correlation RHO with the next cycle's, each within its 99 % interval:
// ±2.576 SIGMA/√n for the mean, ±2.576 SIGMA/√(2n) for the deviation, and
// Fisher's ±2.576/√(n − 3) on atanh of the correlation.
TEST_P(RiskDraws, DeviationsHaveTheirSigmaAndRho) {
  const DrawCase c = GetParam();
  OneArc arc;
  Values medians = coho_population_values();
  for (auto& [name, value] : medians)
    if (name == c.name) value = c.median;
  RiskInputs inputs;
  inputs.network = &arc.basin.network;
  inputs.capacities = [&](const Scenario&) { return arc.basin.columns(); };
  inputs.parameters = [&](const Scenario&) { return set_of(medians); };
  DrawnParameter d;
  d.name = c.name;
  for (int p = 0; p < kPopulationParameters; ++p)
    if (d.name == kPopulationParameterNames[p]) d.which = PopulationParameter(p);
  d.link = c.link;
  d.sigma = c.sigma;
  d.rho = c.rho;
  RiskSettings settings;
  settings.replicates = 6000;
  settings.seed = 99;
  settings.cycles = 11;
  settings.has_initial = true;
  settings.initial = 100;
  settings.keep_draws = true;
  settings.threads = 3;
  const auto result = run_replicates(inputs, {{"baseline", {}}}, 0, {d}, settings);
  const double n = double(settings.replicates), z = 2.576;
  for (const std::size_t t : {std::size_t(0), std::size_t(9)}) {
    std::vector<double> now, next;
    for (std::size_t r = 0; r < settings.replicates; ++r) {
      now.push_back(link_of(c.link, result[0].draws[r * 11 + t]) - link_of(c.link, c.median));
      next.push_back(link_of(c.link, result[0].draws[r * 11 + t + 1]) - link_of(c.link, c.median));
    }
    const Moments s = moments(now, next);
    SCOPED_TRACE("cycle " + std::to_string(t));
    EXPECT_NEAR(s.mean, 0, z * c.sigma / std::sqrt(n));
    EXPECT_NEAR(s.sd, c.sigma, z * c.sigma / std::sqrt(2 * n));
    EXPECT_NEAR(std::atanh(s.lag_correlation), std::atanh(c.rho), z / std::sqrt(n - 3));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, RiskDraws,
    ::testing::Values(DrawCase{"ocean_survival", Link::kLogit, 0.03, 0.8, 0.6},
                      DrawCase{"winter_background_survival", Link::kLogit, 0.5, 0.3, -0.4},
                      DrawCase{"eggs_per_female", Link::kLog, 2500, 0.2, 0.0},
                      DrawCase{"smolt_migration_L50", Link::kLog, 20000, 1.0, 0.9}));

// A series parameter takes, in every replicate, a contiguous stretch of the
// series from some row on, wrapping around; every row starts some stretch.
TEST(RiskSeries, EveryReplicateTakesAStretchOfTheSeries) {
  OneArc arc;
  const Values medians = coho_population_values();
  RiskInputs inputs;
  inputs.network = &arc.basin.network;
  inputs.capacities = [&](const Scenario&) { return arc.basin.columns(); };
  inputs.parameters = [&](const Scenario&) { return set_of(medians); };
  DrawnParameter d;
  d.name = "ocean_survival";
  d.which = kOceanSurvival;
  d.link = Link::kLogit;
  d.series = {0.01, 0.02, 0.03, 0.04};
  RiskSettings settings;
  settings.replicates = 200;
  settings.cycles = 6;
  settings.has_initial = true;
  settings.initial = 10;
  settings.keep_draws = true;
  const auto result = run_replicates(inputs, {{"baseline", {}}}, 0, {d}, settings);
  std::map<double, int> starts;
  for (std::size_t r = 0; r < settings.replicates; ++r) {
    const double first = result[0].draws[r * 6];
    std::size_t s = 0;
    while (s < 4 && d.series[s] != first) ++s;
    ASSERT_LT(s, 4u);
    ++starts[first];
    for (std::size_t t = 0; t < 6; ++t)
      EXPECT_EQ(result[0].draws[r * 6 + t], d.series[(s + t) % 4]) << r << " " << t;
  }
  EXPECT_EQ(starts.size(), 4u);
}

// The demographic draw: over many replicates of a one-arc basin without
// drawn parameters, each cycle's spawners are Poisson around the model's
// number: mean and variance near λ (the model's spawners from the same
// start, the same in every replicate of cycle 0).
TEST(RiskDemographic, FirstCycleIsPoissonAroundTheModel) {
  for (const double initial : {3.0, 40.0, 5000.0}) {
    OneArc arc;
    const Values medians = coho_population_values();
    RiskInputs inputs;
    inputs.network = &arc.basin.network;
    inputs.capacities = [&](const Scenario&) { return arc.basin.columns(); };
    inputs.parameters = [&](const Scenario&) { return set_of(medians); };
    RiskSettings settings;
    settings.replicates = 8000;
    settings.cycles = 1;
    settings.has_initial = true;
    settings.initial = initial;
    settings.demographic = true;
    const auto result = run_replicates(inputs, {{"baseline", {}}}, 0, {}, settings);
    const double lambda = stepwise_cycle(arc.basin.habitat, set_of(medians), initial);
    ASSERT_GT(lambda, 0.5);
    double sum = 0, squares = 0;
    for (const double s : result[0].spawners) {
      EXPECT_EQ(s, std::floor(s));
      sum += s;
    }
    const double n = double(settings.replicates), mean = sum / n;
    for (const double s : result[0].spawners) squares += (s - mean) * (s - mean);
    const double variance = squares / (n - 1);
    SCOPED_TRACE("lambda " + std::to_string(lambda));
    EXPECT_NEAR(mean, lambda, 2.576 * std::sqrt(lambda / n));
    // The variance of a Poisson sample variance: (λ + 2λ²(n/(n−1)))/n ≈ (λ + 2λ²)/n.
    EXPECT_NEAR(variance, lambda, 2.576 * std::sqrt((lambda + 2 * lambda * lambda) / n));
  }
}

// The Wilson interval against hand-worked values: 0 of 10 gives [0,
// 0.27753], 5 of 10 [0.23659, 0.76341], 10 of 10 [0.72247, 1].
TEST(RiskRows, WilsonIntervalOfHandWorkedCases) {
  double low, high;
  wilson_interval(0, 10, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_NEAR(high, 0.277533, 1e-6);
  wilson_interval(5, 10, low, high);
  EXPECT_NEAR(low, 0.236593, 1e-6);
  EXPECT_NEAR(high, 0.763407, 1e-6);
  wilson_interval(10, 10, low, high);
  EXPECT_NEAR(low, 0.722467, 1e-6);
  EXPECT_EQ(high, 1);
}

// The draws table's VALUE field gives back every drawn value as it was
// used: as_written values, read back from their text, are themselves.
TEST(RiskRows, DrawsValueFieldGivesBackTheValuesUsed) {
  const std::vector<DBFFieldDesc> fields = draws_fields(10, {});
  const DBFFieldDesc& value = fields.back();
  std::mt19937_64 random(5);
  for (int i = 0; i < 100000; ++i) {
    const double e = -40 + 80 * double(random() >> 11) * 0x1p-53;
    const double v = as_written(std::pow(10.0, e) * (random() % 2 ? -1 : 1));
    ASSERT_EQ(bits(through_field(v, value.type, value.width, value.decimals)), bits(v))
        << std::setprecision(17) << v;
  }
}

// Quasi-extinction stays: a replicate that falls below the threshold and
// recovers counts from its fall on; one at the threshold has not fallen.
TEST(RiskRows, QuasiExtinctionStaysFromTheFirstFall) {
  ScenarioReplicates r;
  r.name = "s";
  // Three replicates of four cycles.
  r.spawners = {50, 9,  80, 90,  // falls in cycle 1, recovers
                10, 10, 10, 10,  // at the threshold
                20, 30, 40, 5};
  const std::vector<RiskRecord> rows = risk_rows(r, 4, 10);
  ASSERT_EQ(rows.size(), 4u);
  const double expected[] = {0, 1.0 / 3, 1.0 / 3, 2.0 / 3};
  for (int t = 0; t < 4; ++t) EXPECT_EQ(rows[t].P_QE, expected[t]) << t;
  EXPECT_EQ(rows[3].MEAN, 35);
  EXPECT_EQ(rows[3].P50, 10);
}

}  // namespace
