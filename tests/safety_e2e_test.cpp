// The user's tables kept safe, end to end on real files: a result path that
// names an input table or the other result is refused before anything is
// written; an earlier result that may not be written stays as it was; keys
// and lengths wider than the usual result fields come out whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e_support.h"
#include "tests/model_tables.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kReachcapArgs = {
    "-i", "geo.dbf", "-o", "hab.dbf", "-p", "first.params.dbf", "hab.params.dbf"};

// args with the value of each option in changes replaced.
std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [option, value] : changes)
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == option) args[i + 1] = value;
  return args;
}

// The input tables of both programs, an earlier result of each, a symbolic
// link to geo.dbf and a hard link to topo.dbf.
class SafetyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    write_model_inputs(dir.path());
    write_parameters(dir / "first.params.dbf", {{"coho.spawner.slope3.max_width", "5"}});
    ASSERT_EQ(run(SPAWNRUN_PATH, kSpawnrunInputs, dir.path()).status, 0);
    ASSERT_EQ(run(REACHCAP_PATH, kReachcapArgs, dir.path()).status, 0);
    fs::create_symlink("geo.dbf", dir / "link.dbf");
    fs::create_hard_link(dir / "topo.dbf", dir / "hard.dbf");
    fs::create_directory(dir / "sub");
  }

  ScratchDir dir;
};

TEST_F(SafetyRun, ResultPathNamingAnInputOrTheOtherResultIsRefused) {
  const struct {
    const char* program;
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;
  } cases[] = {
      {REACHCAP_PATH,
       {{"-o", "geo.dbf"}},
       "result table \"geo.dbf\" is also the input table of -i"},
      {REACHCAP_PATH,
       {{"-o", "./geo.dbf"}},
       "result table \"./geo.dbf\" is also the input table of -i"},
      {REACHCAP_PATH,
       {{"-o", "link.dbf"}},  // a symbolic link to the input
       "result table \"link.dbf\" is also the input table of -i"},
      {REACHCAP_PATH,
       {{"-o", "sub/../hab.params.dbf"}},  // the second -p table
       "result table \"sub/../hab.params.dbf\" is also the input table of -p"},
      {SPAWNRUN_PATH,
       {{"-o", "cap.dbf"}},
       "result table \"cap.dbf\" is also the input table of -i"},
      {SPAWNRUN_PATH,
       {{"-s", "topo.dbf"}},
       "result table \"topo.dbf\" is also the input table of -t"},
      {SPAWNRUN_PATH,
       {{"-o", "hard.dbf"}},  // a hard link to the input
       "result table \"hard.dbf\" is also the input table of -t"},
      {SPAWNRUN_PATH,
       {{"-s", "pop.params.dbf"}},
       "result table \"pop.params.dbf\" is also the input table of -p"},
      {SPAWNRUN_PATH,
       {{"-o", "x.dbf"}, {"-s", "x.dbf"}},  // neither exists yet
       "result table \"x.dbf\" is also the result table of -o"},
      {SPAWNRUN_PATH,
       {{"-o", "sub/x.dbf"}, {"-s", "./sub/x.dbf"}},
       "result table \"./sub/x.dbf\" is also the result table of -o"},
      {SPAWNRUN_PATH,
       {{"-o", "cycles.dbf"}},  // the earlier per-cycle result
       "result table \"cycles.dbf\" is also the result table of -o"},
  };
  const auto before = folder_snapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const bool spawnrun = std::string(c.program) == SPAWNRUN_PATH;
    const RunResult r =
        run(c.program, with(spawnrun ? kSpawnrunInputs : kReachcapArgs, c.changes), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }
}

// A result made read-only to protect it fails as creating it always did, and
// is neither replaced nor joined by a temporary file; so is the per-arc
// result when only the per-cycle one is protected.
TEST_F(SafetyRun, ReadOnlyResultIsNotReplaced) {
  fs::permissions(dir.path(), fs::perms::all);  // the unprivileged run may write the folder
  const struct {
    const char* program;
    const char* protected_file;
    const char* option;
  } cases[] = {{REACHCAP_PATH, "hab.dbf", "-o"},
               {SPAWNRUN_PATH, "pop.dbf", "-o"},
               {SPAWNRUN_PATH, "cycles.dbf", "-s"}};
  const fs::perms read_write = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::group_write |
                               fs::perms::others_read | fs::perms::others_write;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protected_file);
    for (const char* result : {"hab.dbf", "pop.dbf", "cycles.dbf"})
      fs::permissions(dir / result, read_write);
    fs::permissions(dir / c.protected_file,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = folder_snapshot(dir.path());
    const bool spawnrun = std::string(c.program) == SPAWNRUN_PATH;
    const RunResult r =
        run(c.program, spawnrun ? kSpawnrunInputs : kReachcapArgs, dir.path(), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "DBF Error: Unable to open \"" + std::string(c.protected_file) +
                         "\" in mode \"create_new\"\n\"" + c.protected_file + "\" (" + c.option +
                         ") is read-only\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }
}

TEST_F(SafetyRun, NewResultGetsTheUsualPermissionsReplacedOneKeepsItsOwn) {
  const mode_t mask = umask(0);
  umask(mask);
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir / "pop.dbf", kept);
  ASSERT_EQ(run(SPAWNRUN_PATH, with(kSpawnrunInputs, {{"-s", "new.dbf"}}), dir.path()).status, 0);
  EXPECT_EQ(fs::status(dir / "pop.dbf").permissions(), kept);
  EXPECT_EQ(unsigned(fs::status(dir / "new.dbf").permissions()), 0666u & ~unsigned(mask));
}

// The example basin with its identifiers and node numbers moved, through both
// programs: the same densities and totals as the example itself, the moved
// identifiers in the results, in fields as wide as they need.
struct Move {
  const char* what;
  long long offset;
  int arc_id_width;  // hand-counted from the largest identifier, 300 + offset
};

class MovedKeys : public ::testing::TestWithParam<Move> {};

TEST_P(MovedKeys, GiveTheResultsOfTheExample) {
  const Move& move = GetParam();
  ScratchDir dir;
  const TableLayout topology = read_layout(EXAMPLES_DIR "/topology.dbf");
  const TableLayout geomorphology = read_layout(EXAMPLES_DIR "/geomorphology.dbf");
  ASSERT_EQ(topology.rows.size(), 300u);
  write_layout(dir / "topo.dbf", topology);
  write_layout(dir / "geo.dbf", geomorphology);
  write_layout(dir / "moved_topo.dbf", raised_keys(topology, move.offset));
  write_layout(dir / "moved_geo.dbf", raised_keys(geomorphology, move.offset));
  for (const std::string prefix : {"", "moved_"}) {
    const RunResult habitat = run(REACHCAP_PATH,
                                  {"-i", prefix + "geo.dbf", "-o", prefix + "hab.dbf", "-p",
                                   EXAMPLES_DIR "/habitat_params.dbf"},
                                  dir.path());
    ASSERT_EQ(habitat.status, 0) << habitat.err;
    const RunResult population =
        run(SPAWNRUN_PATH,
            {"-t", prefix + "topo.dbf", "-i", prefix + "hab.dbf", "-o", prefix + "pop.dbf", "-s",
             prefix + "cycles.dbf", "-p", EXAMPLES_DIR "/coho_params.dbf"},
            dir.path());
    ASSERT_EQ(population.status, 0) << population.err;
    EXPECT_EQ(population.err, "");
  }
  EXPECT_EQ(read_table_undated(dir / "moved_cycles.dbf"), read_table_undated(dir / "cycles.dbf"));
  // The example's spawners settle well above nothing: habitat was found.
  EXPECT_NE(read_layout(dir / "cycles.dbf").rows.back()[6], ".00");

  for (const char* table : {"hab.dbf", "pop.dbf"}) {
    SCOPED_TRACE(table);
    const TableLayout plain = read_layout(dir / table);
    const TableLayout moved = read_layout(dir / (std::string("moved_") + table));
    ASSERT_EQ(moved.fields.size(), plain.fields.size());
    EXPECT_EQ(plain.fields[0].width, 9);
    EXPECT_EQ(moved.fields[0].width, move.arc_id_width);
    for (size_t i = 1; i < plain.fields.size(); ++i)
      EXPECT_EQ(moved.fields[i].width, plain.fields[i].width) << plain.fields[i].name;
    ASSERT_EQ(moved.rows.size(), 300u);
    for (size_t r = 0; r < plain.rows.size(); ++r) {
      Row expected = plain.rows[r];
      expected[0] = std::to_string(std::stoll(expected[0]) + move.offset);
      ASSERT_EQ(moved.rows[r], expected) << "record " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Example, MovedKeys,
                         ::testing::Values(
                             // national hydrography: 14 digits
                             Move{"raised_to_14_digits", 55000100000000, 14},
                             // negative and positive identifiers and nodes, 0 among them
                             Move{"around_zero", -150, 9},
                             // all negative: arc 1 becomes -100000000000, 13 characters
                             Move{"all_negative", -100000000001, 13}),
                         [](const ::testing::TestParamInfo<Move>& info) {
                           return std::string(info.param.what);
                         });

// A LENGTH whose text with the result's three decimals is wider than the
// usual field widens LENGTH in both result tables: a reach of 100 km or
// more, and a large negative NoData value, whose minus sign and decimals
// both count.
struct WideLength {
  const char* what;
  const char* given;     // arc 1's LENGTH in the input tables
  const char* expected;  // its text in both results, 10 characters
};

class WideLengths : public ::testing::TestWithParam<WideLength> {};

TEST_P(WideLengths, WidenLength) {
  const WideLength& c = GetParam();
  ScratchDir dir;
  TableLayout topology = read_layout(EXAMPLES_DIR "/topology.dbf");
  TableLayout geomorphology = read_layout(EXAMPLES_DIR "/geomorphology.dbf");
  ASSERT_EQ(topology.rows[0][0], "1");
  ASSERT_EQ(geomorphology.rows[0][0], "1");
  topology.rows[0][3] = c.given;  // LENGTH of arc 1 in both
  geomorphology.rows[0][1] = c.given;
  write_layout(dir / "topo.dbf", topology);
  write_layout(dir / "geo.dbf", geomorphology);
  ASSERT_EQ(
      run(REACHCAP_PATH,
          {"-i", "geo.dbf", "-o", "hab.dbf", "-p", EXAMPLES_DIR "/habitat_params.dbf"}, dir.path())
          .status,
      0);
  ASSERT_EQ(run(SPAWNRUN_PATH,
                {"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
                 EXAMPLES_DIR "/coho_params.dbf"},
                dir.path())
                .status,
            0);
  const TableLayout habitat = read_layout(dir / "hab.dbf");
  EXPECT_EQ(habitat.fields[1].width, 10);
  EXPECT_EQ(habitat.rows[0][1], c.expected);
  const TableLayout population = read_layout(dir / "pop.dbf");
  EXPECT_EQ(population.fields[1].width, 10);
  // Every arc's LENGTH as the topology gives it.
  std::map<std::string, std::string> lengths;
  for (const Row& row : topology.rows) lengths[row[0]] = row[3];
  lengths["1"] = c.expected;
  for (const Row& row : population.rows) EXPECT_EQ(row[1], lengths.at(row[0])) << row[0];
}

INSTANTIATE_TEST_SUITE_P(Reaches, WideLengths,
                         ::testing::Values(WideLength{"over_100_km", "123456.789", "123456.789"},
                                           WideLength{"negative_no_data", "-99999", "-99999.000"}),
                         [](const ::testing::TestParamInfo<WideLength>& info) {
                           return std::string(info.param.what);
                         });

// An identifier that no field of 20 characters holds fails the run with one
// line instead of becoming asterisks that read back as 0; nothing is written.
TEST(TooWideKeys, AreRefused) {
  ScratchDir dir;
  TableLayout topology = read_layout(EXAMPLES_DIR "/topology.dbf");
  TableLayout geomorphology = read_layout(EXAMPLES_DIR "/geomorphology.dbf");
  topology.fields[0].width = 25;
  geomorphology.fields[0].width = 25;
  topology.rows[0][0] = "1000000000000000000000";  // 22 digits
  geomorphology.rows[0][0] = "1000000000000000000000";
  write_layout(dir / "topo.dbf", topology);
  write_layout(dir / "geo.dbf", geomorphology);
  ASSERT_EQ(run(REACHCAP_PATH,
                {"-i", EXAMPLES_DIR "/geomorphology.dbf", "-o", "hab.dbf", "-p",
                 EXAMPLES_DIR "/habitat_params.dbf"},
                dir.path())
                .status,
            0);
  const auto before = folder_snapshot(dir.path());
  const std::string message =
      "DBF Error: Field \"ARC_ID\" cannot hold 1e+21: it needs more than 20 characters\n";
  RunResult r =
      run(REACHCAP_PATH,
          {"-i", "geo.dbf", "-o", "out.dbf", "-p", EXAMPLES_DIR "/habitat_params.dbf"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, message);
  r = run(SPAWNRUN_PATH,
          {"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
           EXAMPLES_DIR "/coho_params.dbf"},
          dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, message);
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

}  // namespace
