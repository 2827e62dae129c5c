// Generated basins run through reachcap and spawnrun with the example
// parameters: the population must settle at a positive level, at the size of
// the example basin and at the size the README suggests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/typed_table.h"
#include "spawnrun/records.h"
#include "tests/e2e_support.h"

namespace {

struct BasinCase {
  int arcs;
  int seed;
};

void PrintTo(const BasinCase& c, std::ostream* os) { *os << c.arcs << " arcs, seed " << c.seed; }

class SyntheticBasinTest : public testing::TestWithParam<BasinCase> {};

TEST_P(SyntheticBasinTest, PopulationSettles) {
  const BasinCase c = GetParam();
  const ScratchDir dir;
  const std::string examples = EXAMPLES_DIR;
  const std::vector<std::vector<std::string>> steps = {
      {BASINGEN_PATH, "-n", std::to_string(c.arcs), "-seed", std::to_string(c.seed), "-t",
       "topo.dbf", "-g", "geo.dbf"},
      {REACHCAP_PATH, "-i", "geo.dbf", "-o", "hab.dbf", "-p", examples + "/habitat_params.dbf"},
      {SPAWNRUN_PATH, "-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf",
       "-p", examples + "/coho_params.dbf"},
  };
  for (const std::vector<std::string>& step : steps) {
    const RunResult r = run(step[0], std::vector<std::string>(step.begin() + 1, step.end()),
                            dir.path());
    ASSERT_EQ(r.status, 0) << step[0] << ": " << r.err;
    ASSERT_EQ(r.out + r.err, "") << step[0];
  }

  DBFTable table(dir / "cycles.dbf", read_only);
  TypedTable<CycleRecord> cycles(table);
  ASSERT_EQ(cycles.size(), 20);
  std::vector<double> spawners(20);
  CycleRecord cycle;
  for (int32_t i = 0; i < 20; ++i) {
    cycles.read(i, cycle);
    spawners[size_t(i)] = cycle.SPAWNER;
  }
  // A level a river would be proud of: at least one spawner per ten arcs,
  // and the last three cycles within a thousandth of each other.
  const double last = spawners[19];
  EXPECT_GE(last, c.arcs / 10.0);
  EXPECT_NEAR(spawners[17], last, last * 1e-3);
  EXPECT_NEAR(spawners[18], last, last * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SyntheticBasinTest,
                         testing::Values(BasinCase{300, 1}, BasinCase{300, 2}, BasinCase{300, 3},
                                         BasinCase{100000, 1}));

}  // namespace
