// spawnrun run as a program on small tables: result bytes, usage line, and
// what each failure prints and leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "dbf/test_header_bytes.h"
#include "reachcap/records.h"
#include "spawnrun/records.h"
#include "spawnrun/test_parameters.h"
#include "tests/e2e_support.h"

namespace {

// Runs the built spawnrun program in a scratch folder and compares its exit status, output streams
// and files with expected text and bytes. The fixture writes a topology, a habitat and a parameter
// table before a test body starts; the body may then rewrite a table or change the arguments, runs
// the program and reads back what it left. The parameterised failure test adds a good run first,
// so that it has results to protect, and takes its folder snapshot after the damage is done.
// Relative file names are used on the command line, and they come back in the expected messages.
const std::vector<DBFFieldDesc> kTopologyFields = {
    {"ARC_ID", 'N', 9, 0}, {"FNODE_", 'N', 9, 0}, {"TNODE_", 'N', 9, 0}, {"LENGTH", 'N', 12, 3}};
// The habitat table as reachcap writes it, with a note a modeller added.
std::vector<DBFFieldDesc> habitat_with_note() {
  // NOTE goes after the layout's own fields, so the values in the test rows keep their positions.
  // A run that succeeds with this table shows that an extra column is tolerated.
  std::vector<DBFFieldDesc> fields = habitat_layout();
  fields.push_back({"NOTE", 'C', 8, 0});
  return fields;
}
const std::vector<DBFFieldDesc> kHabitatFields = habitat_with_note();
const std::vector<DBFFieldDesc> kPopulationFields = population_layout();
const std::vector<DBFFieldDesc> kCycleFields = cycle_layout();

// SPAWNRUN holds the place of the program name; the usage test puts the path the program was
// started with there before comparing.
const char kUsage[] =
    "usage: SPAWNRUN \n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-o <coho pop dbf>"
    "\n\t-s <scalar coho pop dbf>\n\t-p <coho pop params dbf> [...]\n";

// Three arcs: 10 is the outlet, 30 and 20 drain into it; the table lists them
// out of network order (10, 30, 20). Arc 99 of the habitat table is no arc.
class SpawnrunRun : public ::testing::Test {
 protected:
  // GoogleTest calls this before the body of each test, so a test may overwrite these tables
  // without affecting another.
  void SetUp() override {
    // TNODE_ of one arc meets FNODE_ of the next one downstream: 30 (4 to 2) and 20 (3 to 2) both
    // end at node 2, where 10 (2 to 1) begins. No arc begins at node 1, which makes 10 the outlet.
    write_table(dir / "topo.dbf", kTopologyFields,
                {{"30", "4", "2", "50"}, {"10", "2", "1", "100"}, {"20", "3", "2", "80"}});
    // The rows stand in another order than the topology's, so a correct result depends on matching
    // by ARC_ID and not by row number. The rows for 10 and 30 give no NOTE value.
    write_table(dir / "hab.dbf", kHabitatFields,
                {{"20", "80", ".5", "1", ".2", "1", "0", "x"},
                 {"99", "10", "5", "1", "5", "5", "5", "stray"},
                 {"10", "100", "1", "1", "3", "1.5", "0"},
                 {"30", "50", ".2", ".8", ".1", ".05", "0"}});
    write_parameters(dir / "params.dbf", three_arc_population_texts());
  }

  // Passing the scratch folder lets the tests name files as "topo.dbf" and expect just that name
  // in messages, whatever the folder's real path is.
  RunResult spawnrun(std::vector<std::string> args) { return run(SPAWNRUN_PATH, args, dir.path()); }
  RunResult spawnrun_default() {
    return spawnrun({"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
                     "params.dbf"});
  }

  // GoogleTest builds a new fixture object per test, so each test has its own folder.
  ScratchDir dir;
};

// Expected values from an independent computation of the model on this
// network, printed to the fields' decimals.
TEST_F(SpawnrunRun, WritesMeansInNetworkOrderAndCycleTotals) {
  // An earlier result is replaced, not appended to.
  write_table(dir / "pop.dbf", kPopulationFields, {{"1", "1", "1", "1", "1", "1"}});

  RunResult r = spawnrun_default();
  EXPECT_EQ(r.status, 0);
  // A good run is silent: anything on either stream fails the test, even with status 0.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  // The comparison covers the whole table, field descriptions and padding included, but not the
  // date of writing, which would change the bytes from day to day. Numbers are right-aligned in
  // their fields and have no zero before the point.
  EXPECT_EQ(read_table_undated(dir / "pop.dbf"),
            table_bytes(kPopulationFields, {{"       10", "  100.000", "       .00376",
                                             "       .45068", "       .32182", "       .22528"},
                                            {"       30", "   50.000", "       .00075",
                                             "       .07211", "       .03657", "       .02560"},
                                            {"       20", "   80.000", "       .00188",
                                             "       .22534", "       .09478", "       .06635"}}));

  // One row per cycle, 0 to 19, with the cycle number first. The values are written without
  // padding to stay readable; the loop below adds it.
  const char* cycles[20][7] = {{"0", "1.00", "118.01", "67.97", "47.58", "36.72", "1.84"},
                               {"1", ".92", "108.37", "63.31", "44.32", "34.17", "1.71"},
                               {"2", ".85", "100.86", "59.58", "41.71", "32.13", "1.61"},
                               {"3", ".80", "94.85", "56.51", "39.56", "30.45", "1.52"},
                               {"4", ".76", "89.90", "53.92", "37.75", "29.03", "1.45"},
                               {"5", ".73", "85.73", "51.70", "36.19", "27.82", "1.39"},
                               {"6", ".70", "82.15", "49.77", "34.84", "26.76", "1.34"},
                               {"7", ".67", "79.02", "48.05", "33.64", "25.82", "1.29"},
                               {"8", ".65", "76.26", "46.51", "32.56", "24.98", "1.25"},
                               {"9", ".62", "73.78", "45.14", "31.60", "24.22", "1.21"},
                               {"10", ".61", "71.56", "44.04", "30.83", "23.63", "1.18"},
                               {"11", ".59", "69.81", "43.17", "30.22", "23.16", "1.16"},
                               {"12", ".58", "68.42", "42.47", "29.73", "22.78", "1.14"},
                               {"13", ".57", "67.30", "41.91", "29.33", "22.48", "1.12"},
                               {"14", ".56", "66.41", "41.45", "29.02", "22.23", "1.11"},
                               {"15", ".56", "65.68", "41.08", "28.76", "22.03", "1.10"},
                               {"16", ".55", "65.09", "40.78", "28.55", "21.87", "1.09"},
                               {"17", ".55", "64.61", "40.54", "28.37", "21.74", "1.09"},
                               {"18", ".54", "64.22", "40.33", "28.23", "21.63", "1.08"},
                               {"19", ".54", "63.90", "40.17", "28.12", "21.54", "1.08"}};
  std::vector<Row> rows;
  for (const auto& c : cycles) {
    // The cycle number fills 9 characters and the six values 16 each, right-aligned: "118.01" has
    // 6 characters and gets 10 blanks in front. A text longer than its field would make the
    // unsigned subtraction wrap round.
    Row row{std::string(9 - strlen(c[0]), ' ') + c[0]};
    for (int i = 1; i < 7; ++i) row.push_back(std::string(16 - strlen(c[i]), ' ') + c[i]);
    rows.push_back(row);
  }
  EXPECT_EQ(read_table_undated(dir / "cycles.dbf"), table_bytes(kCycleFields, rows));
}

TEST_F(SpawnrunRun, CommandLineThatDoesNotFitPrintsUsage) {
  // Pairs of arguments and the reason expected on standard error. Some cases name tables that do
  // not exist, such as "a"; the expected reason is still about the options, so the command line
  // has to be judged before a table is opened.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing -t <topology dbf>"},
      {{"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-p", "params.dbf"},
       "missing -s <scalar coho pop dbf>"},
      {{"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "c.dbf", "-p"},
       "-p needs a value: -p <coho pop params dbf> [...]"},
      {{"-t", "a", "b", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "c.dbf", "-p", "params.dbf"},
       "unexpected \"b\" after -t <topology dbf>"},
      {{"-t", "a", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "c.dbf", "-p", "p.dbf", "-t", "b"},
       "-t given twice"},
      {{"--input", "hab.dbf", "-t", "a", "-o", "pop.dbf", "-s", "c.dbf", "-p", "p.dbf"},
       "unknown option --input"}};
  for (const auto& [args, reason] : cases) {
    std::vector<std::string> argv = args;
    RunResult r = run(SPAWNRUN_PATH, argv, dir.path());
    // A command line that does not fit ends with 255, which sets it apart from the 1 of a run that
    // failed on its tables or parameters.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, reason + "; see spawnrun --help\n");
    std::string expected = kUsage;
    // "usage: " takes 7 characters and SPAWNRUN the next 8, so this swaps exactly the name for the
    // path. A change to the start of kUsage must change these two numbers too.
    expected.replace(7, 8, SPAWNRUN_PATH);
    EXPECT_EQ(r.out, expected);
    // The fixture writes no pop.dbf, so finding one here would mean that the rejected run had
    // created it.
    EXPECT_FALSE(file_exists(dir / "pop.dbf"));
  }
}

// One way to make a run fail: by other arguments, by a damaged table, or both. The test applies
// both to a folder that already holds good results.
struct FailureCase {
  // Turned into the test's name, so two cases must still differ once their punctuation and blanks
  // have become underscores.
  const char* what;
  std::vector<std::string> args;  // replaces the default paths by option
  // Called between the good run and the snapshot; an empty function leaves the tables as they are.
  std::function<void(const ScratchDir&)> prepare;
  // The complete expected standard error, lines joined by line feeds, without the last line feed,
  // which the test adds.
  std::string message;
};

// Takes the tables and helpers from SpawnrunRun; WithParamInterface is what TEST_P needs to hand
// over the case.
class SpawnrunFailure : public SpawnrunRun, public ::testing::WithParamInterface<FailureCase> {};

// Whatever fails, the results of the earlier good run stay as they were and
// nothing else is left in the folder.
TEST_P(SpawnrunFailure, PrintsOneMessageAndExitsWithOne) {
  const FailureCase& c = GetParam();
  // Puts pop.dbf and cycles.dbf in the folder. Without them the snapshot could not show whether a
  // failing run damages earlier results.
  ASSERT_EQ(spawnrun_default().status, 0);
  if (c.prepare) c.prepare(dir);
  // Must follow prepare: a table rewritten there would otherwise count as a change made by the
  // failing run.
  const auto before = folder_snapshot(dir.path());
  std::vector<std::string> args = {"-t",      "topo.dbf", "-i",         "hab.dbf", "-o",
                                   "pop.dbf", "-s",       "cycles.dbf", "-p",      "params.dbf"};
  // Both lists are option and value in turn, hence the steps of two. {"-p", "nope.dbf"} matches
  // args[8] and replaces args[9]; an option absent from the defaults changes nothing. Writing i +
  // 1 < size() keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < c.args.size(); i += 2)
    for (size_t j = 0; j + 1 < args.size(); j += 2)
      if (args[j] == c.args[i]) args[j + 1] = c.args[i + 1];
  RunResult r = spawnrun(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.message + "\n");
  // Catches a changed or deleted result as well as a leftover new file.
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// The fixture's parameters less the first entry called name; an unknown name gives the full list
// back.
std::vector<std::pair<std::string, std::string>> without(const std::string& name) {
  auto values = three_arc_population_texts();
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it->first == name) {
      values.erase(it);
      // erase invalidates the iterator, so the loop must not go on with it.
      break;
    }
  return values;
}

// The fixture's parameters with a new value under name, in the same order. An unknown name is not
// added, so a misspelt one would leave a good table.
std::vector<std::pair<std::string, std::string>> with(const std::string& name,
                                                      const std::string& value) {
  auto values = three_arc_population_texts();
  for (auto& v : values)
    if (v.first == name) v.second = value;
  return values;
}

// Cases with a wrong path leave the tables alone and pass nullptr; the others keep the default
// paths and rewrite one table.
INSTANTIATE_TEST_SUITE_P(
    Families, SpawnrunFailure,
    ::testing::Values(
        FailureCase{"parameter table missing",
                    {"-p", "nope.dbf"},
                    nullptr,
                    "DBF Error: Unable to open \"nope.dbf\" in mode \"read_only\"\n"
                    "\"nope.dbf\" (-p) does not exist"},
        FailureCase{"topology table missing",
                    {"-t", "dir/topo.dbf"},
                    nullptr,
                    "DBF Error: Unable to open \"dir/topo.dbf\" in mode \"read_only\"\n"
                    "\"dir/topo.dbf\" (-t) does not exist"},
        FailureCase{"topology without TNODE_",
                    {},
                    [](const ScratchDir& d) {
                      write_table(
                          d / "topo.dbf",
                          {{"ARC_ID", 'N', 9, 0}, {"FNODE_", 'N', 9, 0}, {"LENGTH", 'N', 9, 3}},
                          {{"1", "2", "3"}});
                    },
                    "DBF Error: Field \"TNODE_\" not found\n"
                    "\"topo.dbf\" (-t) has no field \"TNODE_\""},
        FailureCase{"habitat without SUMMER1_KL, a field the run never reads",
                    {},
                    [](const ScratchDir& d) {
                      // The table has no rows, so the error must come from checking the fields and
                      // not from reading a record.
                      write_table(d / "hab.dbf",
                                  {{"ARC_ID", 'N', 9, 0},
                                   {"SPAWNER_KL", 'N', 9, 3},
                                   {"EGG_GRAV_R", 'N', 9, 3},
                                   {"SUMMER0_KL", 'N', 9, 3},
                                   {"WINTER0_KL", 'N', 9, 3}},
                                  {});
                    },
                    "DBF Error: Field \"SUMMER1_KL\" not found\n"
                    "\"hab.dbf\" (-i) has no field \"SUMMER1_KL\""},
        FailureCase{"parameter VALUE as text",
                    {},
                    [](const ScratchDir& d) {
                      // The text "0.1" would read as a number; the field's type C alone is enough
                      // to refuse it.
                      write_table(d / "params.dbf", {{"NAME", 'C', 20, 0}, {"VALUE", 'C', 10, 0}},
                                  {{"ocean_survival", "0.1"}});
                    },
                    "DBF Error: Type mismatch\n\"VALUE\": expecting 'f', found 'C'\n"
                    "\"params.dbf\" (-p) holds \"VALUE\" as type C, not N or F (a number)"},
        // The README shows these two lines and explains the letters.
        FailureCase{"topology LENGTH as text",
                    {},
                    [](const ScratchDir& d) {
                      // The other three fields have their usual types, which leaves LENGTH as the
                      // one fault to report.
                      write_table(d / "topo.dbf",
                                  {{"ARC_ID", 'N', 9, 0},
                                   {"FNODE_", 'N', 9, 0},
                                   {"TNODE_", 'N', 9, 0},
                                   {"LENGTH", 'C', 12, 0}},
                                  {{"10", "2", "1", "100"}});
                    },
                    "DBF Error: Type mismatch\n\"LENGTH\": expecting 'f', found 'C'\n"
                    "\"topo.dbf\" (-t) holds \"LENGTH\" as type C, not N or F (a number)"},
        FailureCase{"result table in a folder that does not exist",
                    {"-o", "nodir/pop.dbf"},
                    nullptr,
                    "DBF Error: Unable to open \"nodir/pop.dbf\" in mode \"create_new\"\n"
                    "\"nodir/pop.dbf\" (-o) cannot be created: the folder nodir/ does not exist"},
        FailureCase{"missing ocean_survival",
                    {},
                    [](const ScratchDir& d) {
                      write_parameters(d / "params.dbf", without("ocean_survival"));
                    },
                    "missing parameter: \"ocean_survival\""},
        FailureCase{"unusable form, reported before a later missing parameter",
                    {},
                    [](const ScratchDir& d) {
                      // 3.5 is a number but not one of the codes 0 to 3. Dropping the last
                      // parameter adds a second fault, and the expected message, which names just
                      // the form, fixes which of the two is reported.
                      auto values = with("summer_sp_form", "3.5");
                      values.pop_back();
                      write_parameters(d / "params.dbf", values);
                    },
                    "bad parameter: \"summer_sp_form\" (a stock-production form must be 0 "
                    "linear, 1 hockey stick, 2 Beverton-Holt or 3 saturating exponential)"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      // GoogleTest accepts letters, digits and underscores in a name, so "unusable form, reported"
      // becomes "unusable_form__reported".
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(SpawnrunRun, CycleTableFailureLeavesNoPopulationTable) {
  // No good run comes first here, so the snapshot holds just the input tables. The -o path is
  // usable and the -s path is not: a population table left behind would show up as a difference.
  const auto before = folder_snapshot(dir.path());
  RunResult r = spawnrun({"-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s",
                          "nodir/cycles.dbf", "-p", "params.dbf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "DBF Error: Unable to open \"nodir/cycles.dbf\" in mode \"create_new\"\n"
            "\"nodir/cycles.dbf\" (-s) cannot be created: the folder nodir/ does not exist\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

TEST_F(SpawnrunRun, FirstParameterTableWins) {
  // A small table given first overrides one value; -p may be repeated.
  write_parameters(dir / "override.dbf", {{"ocean_survival", "0"}});
  // The two -p options stand apart, with other options between them, and both tables hold
  // ocean_survival. A second -t, by contrast, is a usage error.
  RunResult r = spawnrun({"-p", "override.dbf", "-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf",
                          "-s", "cycles.dbf", "-p", "params.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No spawner returns: from cycle 1 on, nothing is left.
  std::string bytes = read_file(dir / "cycles.dbf");
  // A record is one deletion mark, the 9-character cycle number and six values of 16: 106 bytes.
  // The header length is that of a table with seven fields.
  const size_t header = dbf_bytes::header_length_for(7), record = 1 + 9 + 6 * 16;
  // Skips the header, the record of cycle 0, and the mark and number of cycle 1, landing on that
  // cycle's first value. With the fixture's parameters it is .92, so .00 shows that the override
  // took effect.
  EXPECT_EQ(bytes.substr(header + record + 1 + 9, 16), std::string(12, ' ') + " .00");
}

TEST_F(SpawnrunRun, LaterHabitatRowOfAnArcWins) {
  ASSERT_EQ(spawnrun_default().status, 0);
  // Both results are kept in memory because the second run writes to the same file names.
  const std::string population = read_table_undated(dir / "pop.dbf");
  const std::string cycles = read_table_undated(dir / "cycles.dbf");

  // An earlier row for arc 10 with other capacities is replaced by the later.
  write_table(dir / "hab.dbf", kHabitatFields,
              {{"10", "100", "9", "9", "9", "9", "9", "old"},
               {"20", "80", ".5", "1", ".2", "1", "0", "x"},
               {"99", "10", "5", "1", "5", "5", "5", "stray"},
               {"10", "100", "1", "1", "3", "1.5", "0"},
               {"30", "50", ".2", ".8", ".1", ".05", "0"}});
  // The rows for 20, 99 and 30 are as before and the last row for 10 is the fixture's, so equal
  // results mean that the row marked "old" left no trace, neither added in nor chosen.
  RunResult r = spawnrun_default();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_table_undated(dir / "pop.dbf"), population);
  EXPECT_EQ(read_table_undated(dir / "cycles.dbf"), cycles);
}

}  // namespace
