#include "spawnrun/life_cycle_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "spawnrun/life_cycle_model.h"
#include "spawnrun/test_basin.h"

namespace {

// The parameters, each of overrides in place of its value there.
ParameterSet parameter_set(const std::vector<std::pair<std::string, double>>& parameters,
                           const std::vector<std::pair<std::string, double>>& overrides = {}) {
  ParameterSet set;
  for (const auto& [name, value] : overrides) set.insert({name, value});
  for (const auto& [name, value] : parameters) set.insert({name, value});
  return set;
}

// The bits of v, every NaN as one: which NaN an operation on two NaNs gives
// depends on the order of its operands, which no result of the model keeps.
std::uint64_t bits(double v) {
  if (v != v) return 0x7ff8000000000000u;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Random basins as the model's own comparison takes them (seeds from 32 on
// wild), three habitats on one network and up to kBatchRuns runs of one
// pair of forms; with shared, every run on the first habitat (one set of
// columns for the batch), else the runs take the habitats in turn.
//
// A case with a name is a designed batch of Beverton-Holt seasons on one
// random basin instead, of runs that differ where a batch could take one
// run's values for another's:
// - "summer" or "winter": four runs whose season has the same ratio of
//   critical to background survival (0.9, the same bits: 0.45/0.5,
//   0.81/0.9, 0.9/1.0, 0.63/0.7), so the same crowding stock, but other
//   survivals, and so other thresholds;
// - a parameter's name: eight runs alike but for the eighth, whose
//   parameter is value;
// - "habitat": eight runs alike but for the eighth, on another habitat.
struct BatchCase {
  int seed;
  bool shared;
  const char* name = nullptr;
  double value = 0;
};

// The overrides of run r of the designed case c: critical survivals under
// which fish leave their arcs in both seasons, so that thresholds and
// distances move the results, and the design's own.
std::vector<std::pair<std::string, double>> designed_overrides(const BatchCase& c, std::size_t r) {
  std::vector<std::pair<std::string, double>> o;
  const std::string name = c.name;
  if (name == "summer" || name == "winter") {
    const double survivals[][2] = {{0.45, 0.5}, {0.81, 0.9}, {0.9, 1.0}, {0.63, 0.7}};
    o.push_back({name + "_critical_survival", survivals[r][0]});
    o.push_back({name + "_background_survival", survivals[r][1]});
  } else if (name != "habitat" && r == kBatchRuns - 1) {
    o.push_back({name, c.value});
  }
  o.push_back({"summer_critical_survival", 0.5});
  o.push_back({"summer_background_survival", 0.6});
  o.push_back({"winter_critical_survival", 0.6});
  o.push_back({"winter_background_survival", 0.7});
  return o;
}

class LifeCycleBatchRandom : public ::testing::TestWithParam<BatchCase> {};

TEST_P(LifeCycleBatchRandom, EveryRunEqualsItsOwnModelBitForBit) {
  const BatchCase c = GetParam();
  std::mt19937 random(c.seed);
  const bool wild = c.seed >= 32;
  const StreamNetwork network = random_network(random);
  std::vector<HabitatColumns> habitats;
  for (int h = 0; h < 3; ++h)
    habitats.push_back(TestBasin::columns_of(random_habitat(network, random, wild)));
  const bool designed = c.name != nullptr;
  const std::string design = designed ? c.name : "";
  const std::size_t count = !designed                                  ? 1 + random() % kBatchRuns
                            : design == "summer" || design == "winter" ? 4
                                                                       : kBatchRuns;
  const auto base = designed ? random_parameters(random, wild, 2, 2)
                             : std::vector<std::pair<std::string, double>>();
  std::vector<ParameterSet> sets;
  std::vector<std::unique_ptr<PopulationValues>> values;
  std::vector<BatchRun> runs;
  for (std::size_t r = 0; r < count; ++r) {
    if (designed)
      sets.push_back(parameter_set(base, designed_overrides(c, r)));
    else
      sets.push_back(parameter_set(random_parameters(random, wild, c.seed % 4, c.seed / 4 % 4)));
    values.push_back(std::make_unique<PopulationValues>(sets.back()));
    const std::size_t habitat = designed   ? (design == "habitat" && r == count - 1 ? 1 : 0)
                                : c.shared ? 0
                                           : r % 3;
    runs.push_back(BatchRun{&habitats[habitat], values.back().get()});
  }

  const std::vector<CycleTotals> totals = run_batch(network, runs);
  ASSERT_EQ(totals.size(), count);
  for (std::size_t r = 0; r < count; ++r) {
    const LifeCycleModel model(network, *runs[r].habitat, sets[r]);
    for (std::size_t i = 0; i < totals[r].size(); ++i) {
      const CycleRecord& a = model.cycles()[i];
      const CycleRecord& b = totals[r][i];
      const double as[] = {a.CYCLE, a.REDD, a.FRY, a.JUVENILE, a.SMOLT, a.PRODUCTION, a.SPAWNER};
      const double bs[] = {b.CYCLE, b.REDD, b.FRY, b.JUVENILE, b.SMOLT, b.PRODUCTION, b.SPAWNER};
      for (int f = 0; f < 7; ++f)
        EXPECT_EQ(bits(as[f]), bits(bs[f])) << "run " << r << " cycle " << i << " field " << f;
    }
  }
}

std::vector<BatchCase> batch_cases() {
  std::vector<BatchCase> cases;
  for (int seed = 0; seed < 48; ++seed) cases.push_back({seed, seed % 3 == 0});
  for (int seed = 3; seed < 6; ++seed) {
    cases.push_back({seed, true, "summer"});
    cases.push_back({seed, true, "winter"});
    cases.push_back({seed, true, "summer_migration_L50", 300});
    cases.push_back({seed, true, "winter_migration_L50", 300});
    cases.push_back({seed, true, "smolt_migration_L50", 300});
    cases.push_back({seed, true, "summer_critical_survival", 0.3});
    cases.push_back({seed, true, "winter_critical_survival", 0.3});
    cases.push_back({seed, false, "habitat"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifeCycleBatchRandom, ::testing::ValuesIn(batch_cases()),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                           const BatchCase& c = info.param;
                           return c.name == nullptr
                                      ? std::to_string(info.index)
                                      : "seed" + std::to_string(c.seed) + "_" + c.name;
                         });

TEST(LifeCycleBatch, SameFormsComparesBothSeasons) {
  auto values = [](int summer, int winter) {
    std::mt19937 random(1);
    return PopulationValues(parameter_set(random_parameters(random, false, summer, winter)));
  };
  EXPECT_TRUE(same_forms(values(2, 3), values(2, 3)));
  EXPECT_FALSE(same_forms(values(2, 3), values(3, 3)));
  EXPECT_FALSE(same_forms(values(2, 3), values(2, 2)));
}

}  // namespace
