// The programs under the limits a shared machine sets: too little memory
// for the basin, too few threads for -j. Each ends in one line and status 1,
// or runs on with what it can have; none aborts, none leaves a file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

// Under the sanitizers no program starts below a limit of virtual memory.
class Limits : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef COHO_SANITIZED
    GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
#endif
  }
};

const std::string kExamples = COHO_SOURCE_DIR "/examples/";

const std::vector<DBFFieldDesc> kCapacityFields = {
    {"ARC_ID", 'N', 9, 0},      {"SPAWNER_KL", 'N', 13, 5}, {"EGG_GRAV_R", 'N', 13, 5},
    {"SUMMER0_KL", 'N', 13, 5}, {"WINTER0_KL", 'N', 13, 5}, {"SUMMER1_KL", 'N', 13, 5}};

// A generated basin of 400,000 arcs needs about 47 MB; under a limit of
// 40 MB of virtual memory (spawnrun runs the 300 arcs of the example basin
// in 20), spawnrun says so and names the need, and leaves the earlier
// results as they were.
TEST_F(Limits, SpawnrunOutOfMemorySaysHowMuchItNeeds) {
  ScratchDir dir;
  ASSERT_EQ(run(BASINGEN_PATH, {"-n", "400000", "-seed", "3", "-t", "topo.dbf", "-g", "geo.dbf"},
                dir.path())
                .status,
            0);
  write_table(dir / "cap.dbf", kCapacityFields, {});  // no capacity: arcs without fish
  write_table(dir / "pop.dbf", {{"OLD", 'C', 3, 0}}, {{"old"}});
  const std::vector<std::string> args = {
      "-t",      "topo.dbf", "-i",      "cap.dbf", "-o",
      "pop.dbf", "-s",       "cyc.dbf", "-p",      kExamples + "coho_params.dbf"};
  const auto before = folder_snapshot(dir.path());
  const RunResult r = run_limited("ulimit -v 40000", SPAWNRUN_PATH, args, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "not enough memory for 400000 arcs (about 47 MB needed)\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// cohosweep -j 64 where the system starts only some threads, or none: the
// sweep runs on those it has, and its summary is the one of one thread.
TEST_F(Limits, CohosweepRunsOnTheThreadsItCanHave) {
  ScratchDir dir;
  write_table(dir / "scenarios.dbf",
              {{"SCENARIO", 'C', 12, 0}, {"NAME", 'C', 40, 0}, {"VALUE", 'N', 20, 8}},
              {{"low", "ocean_survival", "0.02"},
               {"high", "ocean_survival", "0.06"},
               {"narrow", "coho.spawner.slope2.min_width", "4.5"},
               {"female", "fraction_female", "0.4"}});
  auto args = [&](const std::string& summary, const std::string& threads) {
    return std::vector<std::string>{"-t", kExamples + "topology.dbf",
                                    "-g", kExamples + "geomorphology.dbf",
                                    "-c", kExamples + "habitat_params.dbf",
                                    "-p", kExamples + "coho_params.dbf",
                                    "-x", "scenarios.dbf",
                                    "-o", summary,
                                    "-j", threads};
  };
  ASSERT_EQ(run(COHOSWEEP_PATH, args("one.dbf", "1"), dir.path()).status, 0);
  const struct {
    const char* comment;
    const char* limits;
  } cases[] = {
      // Stacks of 8 MB: room for about a dozen.
      {"stacks for some of the threads", "ulimit -v 150000"},
      // Stacks of 1 GB: room for none.
      {"a stack for none", "ulimit -s 1000000 && ulimit -v 150000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    const RunResult r = run_limited(c.limits, COHOSWEEP_PATH, args("many.dbf", "64"), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_table_undated(dir / "many.dbf"), read_table_undated(dir / "one.dbf"));
  }
}

}  // namespace
