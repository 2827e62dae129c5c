#include "spawnrun/life_cycle_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "spawnrun/life_cycle_model.h"
#include "spawnrun/test_basin.h"

namespace {

ParameterSet parameter_set(const std::vector<std::pair<std::string, double>>& parameters) {
  ParameterSet set;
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
struct BatchCase {
  int seed;
  bool shared;
};

class LifeCycleBatchRandom : public ::testing::TestWithParam<BatchCase> {};

TEST_P(LifeCycleBatchRandom, EveryRunEqualsItsOwnModelBitForBit) {
  const BatchCase c = GetParam();
  std::mt19937 random(c.seed);
  const bool wild = c.seed >= 32;
  const StreamNetwork network = random_network(random);
  std::vector<HabitatColumns> habitats;
  for (int h = 0; h < 3; ++h)
    habitats.push_back(TestBasin::columns_of(random_habitat(network, random, wild)));
  const std::size_t count = 1 + random() % kBatchRuns;
  std::vector<ParameterSet> sets;
  std::vector<std::unique_ptr<PopulationValues>> values;
  std::vector<BatchRun> runs;
  for (std::size_t r = 0; r < count; ++r) {
    sets.push_back(parameter_set(random_parameters(random, wild, c.seed % 4, c.seed / 4 % 4)));
    values.push_back(std::make_unique<PopulationValues>(sets.back()));
    runs.push_back(BatchRun{&habitats[c.shared ? 0 : r % 3], values.back().get()});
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
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifeCycleBatchRandom, ::testing::ValuesIn(batch_cases()));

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
