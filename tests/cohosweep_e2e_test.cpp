// cohosweep and dbfconcat run as programs. Every summary row is checked against
// the real thing: reachcap and then spawnrun run with the scenario's
// overrides as the first -p table, and their cycle table summarised here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "dbf/dbf_cursor.h"
#include "dbf/number_text.h"
#include "tests/e2e_support.h"

namespace {

const std::string kExamples = COHO_SOURCE_DIR "/examples/";

// A table's fields and its records as field texts.
struct TableText {
  std::vector<DBFFieldDesc> fields;
  std::vector<Row> rows;
};

TableText read_text(const std::string& path) {
  DBFTable table(path, read_only);
  TableText t{table.fields(), {}};
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    Row row;
    size_t offset = 1;
    for (const DBFFieldDesc& f : t.fields) {
      row.emplace_back(record + offset, size_t(f.width));
      offset += size_t(f.width);
    }
    t.rows.push_back(row);
  }
  return t;
}

// The summary's layout, as cohoreport reads it.
std::vector<DBFFieldDesc> summary_layout(int name_width) {
  std::vector<DBFFieldDesc> fields = {{"SCENARIO", 'C', name_width, 0}, {"NUMBER", 'N', 9, 0}};
  for (const char* name :
       {"SPAWNER_19", "REDD", "FRY", "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER"})
    fields.push_back({name, 'N', 20, 2});
  return fields;
}

std::string number_text(double value, int width, int decimals) {
  std::string text(size_t(width), ' ');
  format_number(value, 'N', width, decimals, text.data());
  return text;
}

std::string name_text(const std::string& name, int width) {
  return name + std::string(size_t(width) - name.size(), ' ');
}

// One scenario's overrides as the field texts of a NAME, VALUE table.
struct Overrides {
  DBFFieldDesc name_field{"NAME", 'C', 40, 0};
  DBFFieldDesc value_field{"VALUE", 'N', 20, 8};
  std::vector<Row> rows;
};

// The basin both ways: as the two programs take it and as cohosweep does.
struct BasinFiles {
  std::string topology, geomorphology, habitat_params, population_params;
};

BasinFiles example_basin() {
  return {kExamples + "topology.dbf", kExamples + "geomorphology.dbf",
          kExamples + "habitat_params.dbf", kExamples + "coho_params.dbf"};
}

class CohosweepTest : public ::testing::Test {
 protected:
  RunResult sweep(std::vector<std::string> args, const BasinFiles& b) {
    std::vector<std::string> all = {"-t", b.topology,       "-g", b.geomorphology,
                                    "-c", b.habitat_params, "-p", b.population_params};
    all.insert(all.end(), args.begin(), args.end());
    return run(COHOSWEEP_PATH, all, dir.path());
  }

  // The summary row of reachcap + spawnrun with overrides first.
  Row reference_row(const BasinFiles& b, const std::string& name, int number, const Overrides& o,
                    int name_width) {
    ScratchDir work;
    write_table(work / "ov.dbf", {o.name_field, o.value_field}, o.rows);
    RunResult r = run(REACHCAP_PATH,
                      {"-i", b.geomorphology, "-o", "hab.dbf", "-p", "ov.dbf", b.habitat_params},
                      work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    r = run(SPAWNRUN_PATH,
            {"-t", b.topology, "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p", "ov.dbf",
             b.population_params},
            work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const TableText cycles = read_text(work / "cycles.dbf");
    EXPECT_EQ(cycles.rows.size(), 20u);
    auto value = [&](int cycle, int field) {
      const std::string& text = cycles.rows.at(size_t(cycle)).at(size_t(field));
      return read_number(text.data(), text.size());
    };
    Row row = {name_text(name, name_width), number_text(number, 9, 0),
               number_text(value(19, 6), 20, 2)};
    for (int field = 1; field <= 6; ++field) {  // REDD .. SPAWNER
      double sum = 0;
      for (int cycle = 10; cycle < 20; ++cycle) sum += value(cycle, field);
      row.push_back(number_text(sum / 10, 20, 2));
    }
    return row;
  }

  ScratchDir dir;
};

// Population and habitat overrides, one scenario of each kind and both; a
// name given twice in one scenario keeps its first value, as in a table.
const std::vector<Row> kScenarioRows = {
    {"ocean", "ocean_survival", "0.045"},
    {"narrow", "coho.spawner.slope2.min_width", "4.5"},
    {"both", "winter_background_survival", "0.55"},
    {"both", "coho.winter0.pool.slope1.density", "0.3"},
    {"ocean", "ocean_survival", "0.9"},
    {"hockey", "summer_sp_form", "1"},
    {"hockey", "summer_critical_survival", "0.35"},
    {"breaks", "slope1.slope_break", "0.004"},
    {"breaks", "slope2.slope_break", "0.012"},
    {"breaks", "fraction_female", "0.45"},
};
const std::vector<DBFFieldDesc> kScenarioFields = {
    {"SCENARIO", 'C', 12, 0}, {"NAME", 'C', 40, 0}, {"VALUE", 'N', 20, 8}};

// Scenario name -> overrides, in first-appearance order.
std::vector<std::pair<std::string, Overrides>> by_scenario(const std::vector<Row>& rows,
                                                           const DBFFieldDesc& name_field,
                                                           const DBFFieldDesc& value_field) {
  std::vector<std::pair<std::string, Overrides>> scenarios;
  for (const Row& r : rows) {
    std::string name = r[0].substr(0, r[0].find_last_not_of(' ') + 1);
    auto it = std::find_if(scenarios.begin(), scenarios.end(),
                           [&](const auto& s) { return s.first == name; });
    if (it == scenarios.end()) {
      scenarios.push_back({name, Overrides{name_field, value_field, {}}});
      it = scenarios.end() - 1;
    }
    it->second.rows.push_back({r[1], r[2]});
  }
  return scenarios;
}

TEST_F(CohosweepTest, ScenarioTableRowsEqualTheProgramsOnTheExampleBasin) {
  const BasinFiles b = example_basin();
  write_table(dir / "scenarios.dbf", kScenarioFields, kScenarioRows);
  const std::string scenarios_before = read_file(dir / "scenarios.dbf");

  RunResult one = sweep({"-x", "scenarios.dbf", "-o", "one.dbf", "-j", "1"}, b);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "");
  RunResult two = sweep({"-x", "scenarios.dbf", "-o", "two.dbf", "-j", "2"}, b);
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(read_table_undated(dir / "two.dbf"), read_table_undated(dir / "one.dbf"));

  std::vector<Row> expected = {reference_row(b, "baseline", 0, Overrides{}, 10)};
  int number = 1;
  for (const auto& [name, overrides] :
       by_scenario(kScenarioRows, kScenarioFields[1], kScenarioFields[2]))
    expected.push_back(reference_row(b, name, number++, overrides, 10));
  EXPECT_EQ(read_table_undated(dir / "one.dbf"), table_bytes(summary_layout(10), expected));

  // Three parts joined in order are the whole.
  std::vector<std::string> cat = {"-o", "joined.dbf"};
  for (const char* part : {"1/3", "2/3", "3/3"}) {
    const std::string path = std::string("part") + part[0] + ".dbf";
    EXPECT_EQ(sweep({"-x", "scenarios.dbf", "-o", path, "-k", part}, b).status, 0);
    cat.push_back(path);
  }
  RunResult joined = run(DBFCONCAT_PATH, cat, dir.path());
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.out + joined.err, "");
  EXPECT_EQ(read_table_undated(dir / "joined.dbf"), read_table_undated(dir / "one.dbf"));
  EXPECT_EQ(read_text(dir / "part1.dbf").rows.size(), 2u);

  EXPECT_EQ(read_file(dir / "scenarios.dbf"), scenarios_before);
}

// The designs' scenarios, rerun from the scenario table they write, on a
// generated basin (one at a time) and on the example basin (Monte Carlo
// over habitat and population ranges).
TEST_F(CohosweepTest, DesignRowsEqualTheProgramsRunOnTheScenariosTheyWrite) {
  BasinFiles generated = example_basin();
  generated.topology = dir / "topo.dbf";
  generated.geomorphology = dir / "geo.dbf";
  ASSERT_EQ(run(BASINGEN_PATH, {"-n", "3000", "-seed", "11", "-t", "topo.dbf", "-g", "geo.dbf"},
                dir.path())
                .status,
            0);
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              {{"ocean_survival", "0.02", "0.05"},
               {"coho.spawner.slope2.min_width", "1", "6"},
               {"coho.summer0.riffle.slope1.density", "0.1", "2"}});

  struct Case {
    BasinFiles basin;
    std::vector<std::string> design;
  } cases[] = {
      {generated, {"-a", "sens.dbf"}},
      {example_basin(), {"-m", "6", "-r", "ranges.dbf", "-s", "42", "-l"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.design;
    for (const char* a : {"-o", "summary.dbf", "-w", "written.dbf"}) args.push_back(a);
    RunResult r = sweep(args, c.basin);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const TableText written = read_text(dir / "written.dbf");
    const TableText summary = read_text(dir / "summary.dbf");
    const int width = summary.fields[0].width;
    std::vector<Row> expected = {reference_row(c.basin, "baseline", 0, Overrides{}, width)};
    int number = 1;
    for (const auto& [name, overrides] :
         by_scenario(written.rows, written.fields[1], written.fields[2]))
      expected.push_back(reference_row(c.basin, name, number++, overrides, width));
    EXPECT_GT(expected.size(), 6u);
    EXPECT_EQ(read_table_undated(dir / "summary.dbf"),
              table_bytes(summary_layout(width), expected));
  }
  // Every parameter has a rank of its own.
  const TableText sens = read_text(dir / "sens.dbf");
  ASSERT_FALSE(sens.rows.empty());
  std::map<double, std::string> by_rank;
  for (const Row& row : sens.rows) {
    by_rank[read_number(row[8].data(), row[8].size())] = row[0];
  }
  EXPECT_EQ(by_rank.size(), sens.rows.size());
}

// The one-at-a-time design with habitat on the example basin, where
// lowering some habitat parameters raises the spawners: ranks follow the
// elasticity's magnitude whatever its sign, and the ranking printed is the
// table's, line for line.
TEST_F(CohosweepTest, SensitivityRanksByMagnitudeAndPrintsTheTablesRanking) {
  const RunResult r = sweep({"-a", "sens.dbf", "-H", "-o", "summary.dbf"}, example_basin());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const TableText sens = read_text(dir / "sens.dbf");
  ASSERT_EQ(sens.fields[0].name, "NAME");
  ASSERT_EQ(sens.fields[7].name, "ELASTICITY");
  ASSERT_EQ(sens.fields[8].name, "RANK");
  struct Ranked {
    std::string name;
    double elasticity;
  };
  std::map<int, Ranked> by_rank;
  for (const Row& row : sens.rows) {
    const int rank = int(read_number(row[8].data(), row[8].size()));
    const std::string name = row[0].substr(0, row[0].find_last_not_of(' ') + 1);
    EXPECT_TRUE(by_rank.insert({rank, {name, read_number(row[7].data(), row[7].size())}}).second)
        << "rank " << rank << " given twice";
  }
  ASSERT_GT(by_rank.size(), 100u);
  EXPECT_EQ(by_rank.begin()->first, 1);
  EXPECT_EQ(by_rank.rbegin()->first, int(by_rank.size()));

  for (auto it = std::next(by_rank.begin()); it != by_rank.end(); ++it) {
    const Ranked& above = std::prev(it)->second;
    EXPECT_GE(std::fabs(above.elasticity), std::fabs(it->second.elasticity))
        << above.name << " ranks above " << it->second.name;
  }
  // Some parameter whose elasticity is negative ranks above one whose
  // elasticity is positive: the case a signed order gets wrong.
  bool negative_above_positive = false;
  for (auto a = by_rank.begin(); a != by_rank.end() && !negative_above_positive; ++a) {
    if (a->second.elasticity >= 0) continue;
    for (auto b = std::next(a); b != by_rank.end(); ++b)
      if (b->second.elasticity > 0) negative_above_positive = true;
  }
  EXPECT_TRUE(negative_above_positive);

  // The printed ranking: a heading, then one line per rank.
  std::istringstream printed(r.out);
  std::string line;
  ASSERT_TRUE(std::getline(printed, line));
  EXPECT_EQ(line, "rank  elasticity  parameter");
  for (const auto& [rank, ranked] : by_rank) {
    ASSERT_TRUE(std::getline(printed, line)) << "no line for rank " << rank;
    std::istringstream fields(line);
    int shown_rank = 0;
    double shown_elasticity = 0;
    std::string shown_name;
    fields >> shown_rank >> shown_elasticity >> shown_name;
    EXPECT_EQ(shown_rank, rank) << line;
    EXPECT_NEAR(shown_elasticity, ranked.elasticity, 5e-6) << line;
    EXPECT_EQ(shown_name, ranked.name) << line;
  }
  EXPECT_FALSE(std::getline(printed, line)) << line;
}

// Latin hypercube draws of seed 42: three draws over twenty ranges 0 to 3,
// so that the stratum of a draw is its value's whole part. The values were
// computed apart from the program, by a short script that follows the
// documented generator: SplitMix64 from the seed; per range, in table
// order, a Fisher-Yates shuffle of the strata (from the last position down,
// each swapped with a position drawn uniformly at or below it); then per
// draw and range a uniform number placed in the draw's stratum.
TEST_F(CohosweepTest, LatinHypercubeDrawsOfASeedAndUnrestrictedStrata) {
  std::vector<Row> ranges;
  for (const char* stage : {"summer0", "winter0"})
    for (const char* slope : {"1", "2", "3", "4", "5"})
      for (const char* unit : {"pool", "riffle"})
        ranges.push_back(
            {std::string("coho.") + stage + "." + unit + ".slope" + slope + ".density", "0", "3"});
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              ranges);
  const RunResult r = sweep(
      {"-m", "3", "-r", "ranges.dbf", "-s", "42", "-l", "-o", "summary.dbf", "-w", "draws.dbf"},
      example_basin());
  ASSERT_EQ(r.status, 0) << r.err;
  const TableText draws = read_text(dir / "draws.dbf");
  ASSERT_EQ(draws.rows.size(), 3 * ranges.size());
  auto value = [&](size_t draw, size_t range) {
    const Row& row = draws.rows.at(draw * ranges.size() + range);
    EXPECT_EQ(row[0].substr(0, row[0].find(' ')), "draw" + std::to_string(draw + 1));
    EXPECT_EQ(row[1].substr(0, row[1].find(' ')), ranges[range][0]);
    return read_number(row[2].data(), row[2].size());
  };
  const double expected[3][3] = {{0.530254134682, 1.15905491002, 2.27306443197},
                                 {2.25914763262, 2.96480268501, 0.60951185779},
                                 {1.01413681642, 0.730289055066, 1.24780684006}};
  for (size_t d = 0; d < 3; ++d)
    for (size_t p = 0; p < 3; ++p) EXPECT_NEAR(value(d, p), expected[d][p], 1e-11) << d << p;

  // Each range's strata are an order of 0, 1, 2; over twenty ranges all six
  // orders come up (in this seed), also those that leave a draw in the
  // stratum of its own number.
  std::set<std::vector<int>> orders;
  for (size_t p = 0; p < ranges.size(); ++p) {
    std::vector<int> order;
    for (size_t d = 0; d < 3; ++d) order.push_back(int(value(d, p)));
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 1, 2})) << p;
    orders.insert(order);
  }
  EXPECT_EQ(orders.size(), 6u);
}

// Parts of a split run whose count does not divide the scenarios evenly:
// seven rows (the baseline and six draws) in three parts and in four. Read
// in order, the parts' rows are the whole run's rows, summary and scenario
// table alike, each part with the whole's fields.
TEST_F(CohosweepTest, UnevenPartsTogetherAreTheWhole) {
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              {{"ocean_survival", "0.02", "0.05"}, {"coho.spawner.slope2.min_width", "1", "6"}});
  const std::vector<std::string> design = {"-m", "6", "-r", "ranges.dbf", "-s", "5", "-j", "1"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), design.begin(), design.end());
    return more;
  };
  ASSERT_EQ(sweep(with({"-o", "whole.dbf", "-w", "whole_draws.dbf"}), example_basin()).status, 0);
  const TableText whole = read_text(dir / "whole.dbf");
  const TableText whole_draws = read_text(dir / "whole_draws.dbf");
  ASSERT_EQ(whole.rows.size(), 7u);
  ASSERT_EQ(whole_draws.rows.size(), 12u);
  for (int parts : {3, 4}) {
    SCOPED_TRACE(std::to_string(parts) + " parts");
    std::vector<Row> rows, draw_rows;
    size_t smallest = SIZE_MAX, largest = 0;
    for (int k = 1; k <= parts; ++k) {
      const std::string part = std::to_string(k) + "/" + std::to_string(parts);
      const RunResult r =
          sweep(with({"-k", part, "-o", "part.dbf", "-w", "part_draws.dbf"}), example_basin());
      ASSERT_EQ(r.status, 0) << part << ": " << r.err;
      const TableText summary = read_text(dir / "part.dbf");
      const TableText part_draws = read_text(dir / "part_draws.dbf");
      EXPECT_EQ(summary.fields.size(), whole.fields.size());
      for (size_t i = 0; i < summary.fields.size() && i < whole.fields.size(); ++i) {
        EXPECT_EQ(summary.fields[i].name, whole.fields[i].name);
        EXPECT_EQ(summary.fields[i].width, whole.fields[i].width);
      }
      EXPECT_EQ(part_draws.fields.size(), whole_draws.fields.size());
      for (size_t i = 0; i < part_draws.fields.size() && i < whole_draws.fields.size(); ++i)
        EXPECT_EQ(part_draws.fields[i].width, whole_draws.fields[i].width);
      smallest = std::min(smallest, summary.rows.size());
      largest = std::max(largest, summary.rows.size());
      rows.insert(rows.end(), summary.rows.begin(), summary.rows.end());
      draw_rows.insert(draw_rows.end(), part_draws.rows.begin(), part_draws.rows.end());
    }
    EXPECT_EQ(rows, whole.rows);
    EXPECT_EQ(draw_rows, whole_draws.rows);
    EXPECT_EQ(largest - smallest, 1u);  // equal parts, as near as seven rows allow
  }
}

// Every input table named as each result the design writes: refused with one
// line before anything is read, and no file changed. The inputs are copies
// of the example basin's tables, so that a run that went ahead would
// succeed and replace the one named.
TEST_F(CohosweepTest, ResultNamingAnInputIsRefused) {
  const std::pair<const char*, const char*> copies[] = {{"topology.dbf", "topo.dbf"},
                                                        {"geomorphology.dbf", "geo.dbf"},
                                                        {"habitat_params.dbf", "hab_params.dbf"},
                                                        {"coho_params.dbf", "pop_params.dbf"}};
  for (const auto& [from, to] : copies) std::filesystem::copy_file(kExamples + from, dir / to);
  write_table(dir / "scenarios.dbf", kScenarioFields, kScenarioRows);
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              {{"ocean_survival", "0.02", "0.05"}});
  const BasinFiles local{"topo.dbf", "geo.dbf", "hab_params.dbf", "pop_params.dbf"};
  const std::pair<const char*, const char*> inputs[] = {
      {"-t", "topo.dbf"},       {"-g", "geo.dbf"},       {"-c", "hab_params.dbf"},
      {"-p", "pop_params.dbf"}, {"-x", "scenarios.dbf"}, {"-r", "ranges.dbf"}};
  const auto before = folder_snapshot(dir.path());
  int runs = 0;
  for (const char* result : {"-o", "-w", "-a"}) {
    for (const auto& [option, path] : inputs) {
      const std::string input = option;
      // -a is a design of its own: it takes neither -x nor -r.
      if (std::string(result) == "-a" && (input == "-x" || input == "-r")) continue;
      std::vector<std::string> args;
      if (input == "-r")
        args = {"-m", "2", "-r", "ranges.dbf", "-s", "1"};
      else if (std::string(result) == "-a")
        args = {"-a", "sens.dbf"};
      else
        args = {"-x", "scenarios.dbf"};
      args.insert(args.end(), {"-o", "summary.dbf"});
      if (std::string(result) == "-w") args.insert(args.end(), {"-w", "written.dbf"});
      for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == result) args[i + 1] = path;
      SCOPED_TRACE(std::string(result) + " " + path);
      const RunResult r = sweep(args, local);
      ++runs;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string("cohosweep: result table \"") + path +
                           "\" is also the input table of " + option + "\n");
      EXPECT_EQ(folder_snapshot(dir.path()), before);
    }
  }
  EXPECT_EQ(runs, 16);
}

// Progress shows only on a terminal (the runs above check that standard
// error stays empty otherwise): run with standard error on a
// pseudo-terminal and standard output sent to /dev/null, so that what the
// terminal shows is standard error. The terminal's other end stays open
// here until the program has ended and all it wrote is read: a terminal
// whose last user leaves may drop what was not yet read.
TEST_F(CohosweepTest, ShowsProgressOnATerminal) {
  const BasinFiles b = example_basin();
  const char kOnTerminal[] =
      "import os, select, sys\n"
      "master, slave = os.openpty()\n"
      "pid = os.fork()\n"
      "if pid == 0:\n"
      "    os.setsid()\n"
      "    os.dup2(slave, 2)\n"
      "    os.dup2(os.open('/dev/null', os.O_WRONLY), 1)\n"
      "    os.execv(sys.argv[1], sys.argv[1:])\n"
      "shown = b''\n"
      "status = None\n"
      "while True:\n"
      "    if select.select([master], [], [], 0.05)[0]:\n"
      "        shown += os.read(master, 4096)\n"
      "    elif status is not None:\n"
      "        break\n"
      "    else:\n"
      "        ended, code = os.waitpid(pid, os.WNOHANG)\n"
      "        if ended:\n"
      "            status = code\n"
      "sys.stdout.buffer.write(shown)\n"
      "sys.exit(os.waitstatus_to_exitcode(status))\n";
  RunResult r =
      run(PYTHON_PATH,
          {"-c", kOnTerminal, COHOSWEEP_PATH, "-t", b.topology, "-g", b.geomorphology, "-c",
           b.habitat_params, "-p", b.population_params, "-a", "sens.dbf", "-o", "summary.dbf"},
          dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("cohosweep: 25 of 25 scenarios"), std::string::npos) << r.out;
  ASSERT_GE(r.out.size(), 4u);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\033[K") << r.out;
}

TEST_F(CohosweepTest, AFailedScenarioIsReportedAndTheOthersWritten) {
  write_table(dir / "scenarios.dbf", kScenarioFields,
              {{"good", "ocean_survival", "0.05"},
               {"typo", "ocean_survivl", "0.05"},
               {"badform", "winter_sp_form", "7"},
               {"good2", "ocean_survival", "0.04"}});
  RunResult r = sweep({"-x", "scenarios.dbf", "-o", "summary.dbf", "-j", "2"}, example_basin());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohosweep: scenario \"typo\": \"ocean_survivl\" is a parameter of neither model; did "
            "you mean \"ocean_survival\"?\n"
            "cohosweep: scenario \"badform\": bad parameter: \"winter_sp_form\" (a "
            "stock-production form must be 0 linear, 1 hockey stick, 2 Beverton-Holt or 3 "
            "saturating exponential)\n");
  const TableText summary = read_text(dir / "summary.dbf");
  ASSERT_EQ(summary.rows.size(), 3u);
  EXPECT_EQ(summary.rows[1][0], "good      ");
  EXPECT_EQ(summary.rows[2][1], "        4");
}

// A sensitivity that cannot be measured (a baseline of no spawners) fails the
// run as a whole: the summary and the sensitivity table of an earlier run
// stay as they were, side by side.
TEST_F(CohosweepTest, AFailedSensitivityWritesNothing) {
  write_table(dir / "first.dbf", {{"NAME", 'C', 40, 0}, {"VALUE", 'N', 20, 8}},
              {{"ocean_survival", "0.001"}});
  write_table(dir / "summary.dbf", kScenarioFields, {{"earlier", "ocean_survival", "0.05"}});
  write_table(dir / "sens.dbf", kScenarioFields, {{"earlier", "fraction_female", "0.5"}});
  BasinFiles basin = example_basin();
  basin.population_params = "first.dbf";
  const auto before = folder_snapshot(dir.path());
  const RunResult r = sweep(
      {kExamples + "coho_params.dbf", "-o", "summary.dbf", "-a", "sens.dbf", "-w", "written.dbf"},
      basin);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohosweep: no sensitivity table: the baseline has no spawners, so no relative change "
            "can be measured\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// A scenario value beyond its parameter's sense is refused before anything
// runs, as a range of -m is; a form's number is the model's to check.
TEST_F(CohosweepTest, ScenarioValueBeyondItsSenseIsRefused) {
  struct Case {
    Row row;
    std::string err;
  } cases[] = {
      {{"neg", "ocean_survival", "-0.5"},
       "\"ocean_survival\" is a fraction from 0 to 1; VALUE -0.5 goes beyond it"},
      {{"more", "fraction_female", "1.5"},
       "\"fraction_female\" is a fraction from 0 to 1; VALUE 1.5 goes beyond it"},
      {{"dens", "coho.summer0.riffle.slope1.density", "-1"},
       "\"coho.summer0.riffle.slope1.density\" is 0 or more; VALUE -1 goes beyond it"},
      {{"l50", "summer_migration_L50", "0"},
       "\"summer_migration_L50\" is above 0; VALUE 0 goes beyond it"},
  };
  for (const Case& c : cases) {
    write_table(dir / "scenarios.dbf", kScenarioFields,
                {{"good", "ocean_survival", "0.05"}, c.row});
    const auto before = folder_snapshot(dir.path());
    const RunResult r = sweep({"-x", "scenarios.dbf", "-o", "summary.dbf"}, example_basin());
    EXPECT_EQ(r.status, 1) << c.row[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cohosweep: scenario table \"scenarios.dbf\", row 2: " + c.err + "\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }
}

// Runs still growing over their last cycle are counted on standard error,
// the run a success. Spawners in cycles 18 and 19, as spawnrun gives them
// with each survival: 0.01 44.62 and 48.39 (+8.4 %), 0.012 151.06 and
// 153.32 (+1.5 %), 0.013 196.85 and 197.84 (+0.5 %), the baseline settled.
TEST_F(CohosweepTest, RunsStillGrowingAreCounted) {
  write_table(dir / "scenarios.dbf", kScenarioFields,
              {{"low", "ocean_survival", "0.01"},
               {"slow", "ocean_survival", "0.012"},
               {"mid", "ocean_survival", "0.013"}});
  const RunResult r = sweep({"-x", "scenarios.dbf", "-o", "summary.dbf"}, example_basin());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohosweep: warning: 2 of 4 runs were still growing at cycle 19 (SPAWNER up more than "
            "1 % over the last cycle), so their means over cycles 10 to 19 are not those of a "
            "settled population: low (+8.4 %), slow (+1.5 %)\n");
  EXPECT_EQ(read_text(dir / "summary.dbf").rows.size(), 4u);
}

// -m prints the spread of its draws' mean spawners: percentiles
// interpolated between the nearest ranks, computed here from the summary.
TEST_F(CohosweepTest, MonteCarloPrintsItsSpread) {
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              {{"ocean_survival", "0.02", "0.05"}});
  const RunResult r =
      sweep({"-m", "7", "-r", "ranges.dbf", "-s", "3", "-o", "summary.dbf"}, example_basin());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const TableText summary = read_text(dir / "summary.dbf");
  ASSERT_EQ(summary.rows.size(), 8u);
  auto spawners = [&](size_t row) {
    return read_number(summary.rows[row][8].data(), summary.rows[row][8].size());
  };
  std::vector<double> draws;
  for (size_t row = 1; row < 8; ++row) draws.push_back(spawners(row));
  std::sort(draws.begin(), draws.end());
  const double base = spawners(0);
  // Seven draws: h = 6p, so 0.3, 3 and 5.7.
  const double p5 = draws[0] + 0.3 * (draws[1] - draws[0]), p50 = draws[3],
               p95 = draws[5] + 0.7 * (draws[6] - draws[5]);
  char expected[400];
  std::snprintf(expected, sizeof expected,
                "mean spawners of 7 draws: 5th percentile %.2f (%+.1f %%), median %.2f (%+.1f %%), "
                "95th percentile %.2f (%+.1f %%); baseline %.2f\n",
                p5, (p5 - base) / base * 100, p50, (p50 - base) / base * 100, p95,
                (p95 - base) / base * 100, base);
  EXPECT_EQ(r.out, expected);
}

// Failures of the whole run: one line, status 1 or the usage line and 255,
// and no result written, an earlier one left as it was.
TEST_F(CohosweepTest, CommandLinesThatFailWriteNothing) {
  write_table(dir / "scenarios.dbf", kScenarioFields, kScenarioRows);
  write_table(dir / "summary.dbf", kScenarioFields, {});
  const std::string before = read_file(dir / "summary.dbf");
  const std::string usage_start = std::string("usage: ") + COHOSWEEP_PATH + " \n\t-t";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // for status 255, the reason before "; see cohosweep --help"
  } cases[] = {
      {{"-o", "summary.dbf"},
       255,
       "choose a design: -x <scenario dbf>, -a <sensitivity dbf> or -m <draws>"},
      {{"-x", "scenarios.dbf", "-a", "s.dbf", "-o", "summary.dbf"},
       255,
       "give one design of -x, -a and -m, not 2"},
      {{"-x", "scenarios.dbf", "-l", "-o", "summary.dbf"}, 255, "-l needs -m <draws>"},
      {{"-x", "scenarios.dbf", "-s", "4", "-o", "summary.dbf"}, 255, "-s needs -m <draws>"},
      {{"-x", "scenarios.dbf", "-H", "-o", "summary.dbf"}, 255, "-H needs -a <sensitivity dbf>"},
      {{"-m", "5", "-r", "r.dbf", "-o", "summary.dbf"}, 255, "-m needs -s <seed>"},
      {{"-m", "5", "-s", "1", "-o", "summary.dbf"}, 255, "-m needs -r <ranges dbf>"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-x", "b.dbf"}, 255, "-x given twice"},
      {{"--input", "scenarios.dbf", "-o", "summary.dbf"}, 255, "unknown option --input"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-k", "4/3"},
       1,
       "cohosweep: -k \"4/3\": give the part as K/N, 1 <= K <= N, e.g. 2/8\n"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-j", "0"},
       1,
       "cohosweep: -j \"0\": give a whole number from 1 to 1024\n"},
      {{"-a", "s.dbf", "-o", "summary.dbf", "-k", "1/2"},
       1,
       "cohosweep: -k: the sensitivity table of -a needs every scenario; write the scenarios "
       "with -w and split a -x run of them instead\n"},
      {{"-x", "none.dbf", "-o", "summary.dbf"},
       1,
       "cohosweep: DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"
       "cohosweep: \"none.dbf\" (-x) does not exist\n"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-w", "./scenarios.dbf"},
       1,
       "cohosweep: result table \"./scenarios.dbf\" is also the input table of -x\n"},
  };
  for (const Case& c : cases) {
    RunResult r = sweep(c.args, example_basin());
    EXPECT_EQ(r.status, c.status) << c.args[0];
    if (c.status == 255) {
      EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "cohosweep: " + c.err + "; see cohosweep --help\n");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(read_file(dir / "summary.dbf"), before);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"scenarios.dbf", "summary.dbf"}));
  }
}

// -k and -j are checked before the basin is read: a mistyped part fails at
// once, not after minutes of reading a national network.
TEST_F(CohosweepTest, PartAndThreadsCheckedBeforeTheBasinIsRead) {
  write_table(dir / "scenarios.dbf", kScenarioFields, kScenarioRows);
  const BasinFiles none = {"none.dbf", "none.dbf", "none.dbf", "none.dbf"};
  for (const auto& [option, value, err] :
       {std::tuple{"-k", "0/3",
                   "cohosweep: -k \"0/3\": give the part as K/N, 1 <= K <= N, e.g. 2/8\n"},
        std::tuple{"-j", "x", "cohosweep: -j \"x\": give a whole number from 1 to 1024\n"}}) {
    const RunResult r = sweep({"-x", "scenarios.dbf", "-o", "summary.dbf", option, value}, none);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
  }
}

// A range wider than a double holds would make every draw 0 (or NaN).
TEST_F(CohosweepTest, RangeWiderThanANumberHoldsIsRefused) {
  const std::vector<DBFFieldDesc> fields = {
      {"NAME", 'C', 40, 0}, {"LOW", 'F', 20, 0}, {"HIGH", 'F', 20, 0}};
  write_table(dir / "ranges.dbf", fields,
              {{"ocean_survival", "0.01", "0.05"}, {"fraction_female", "-1e308", "1e308"}});
  const auto before = folder_snapshot(dir.path());
  const RunResult r =
      sweep({"-m", "10", "-r", "ranges.dbf", "-s", "1", "-o", "summary.dbf"}, example_basin());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohosweep: ranges table \"ranges.dbf\", row 2: the range from LOW to HIGH is wider "
            "than a number holds; narrow it\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// The parts of a Monte Carlo run, each drawing only its own scenarios, give
// the rows and scenarios of the whole run, numbered as in it.
TEST_F(CohosweepTest, MonteCarloPartsJoinToTheWholeRun) {
  write_table(dir / "ranges.dbf", {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
              {{"ocean_survival", "0.02", "0.05"}, {"fraction_female", "0.3", "0.6"}});
  for (const char* latin : {"", "-l"}) {
    SCOPED_TRACE(latin);
    std::vector<std::string> design = {"-m", "7", "-r", "ranges.dbf", "-s", "5"};
    if (*latin) design.push_back(latin);
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), design.begin(), design.end());
      return more;
    };
    ASSERT_EQ(sweep(with({"-o", "whole.dbf", "-w", "whole_w.dbf"}), example_basin()).status, 0);
    const TableText whole = read_text(dir / "whole.dbf"), whole_w = read_text(dir / "whole_w.dbf");
    std::vector<Row> rows, written;
    for (const char* part : {"1/3", "2/3", "3/3"}) {
      const RunResult r =
          sweep(with({"-o", "part.dbf", "-w", "part_w.dbf", "-k", part}), example_basin());
      ASSERT_EQ(r.status, 0) << r.err;
      const TableText t = read_text(dir / "part.dbf"), w = read_text(dir / "part_w.dbf");
      EXPECT_EQ(t.fields.size(), whole.fields.size());
      EXPECT_EQ(w.fields.size(), whole_w.fields.size());
      for (size_t f = 0; f < w.fields.size(); ++f)
        EXPECT_EQ(w.fields[f].width, whole_w.fields[f].width);
      rows.insert(rows.end(), t.rows.begin(), t.rows.end());
      written.insert(written.end(), w.rows.begin(), w.rows.end());
    }
    EXPECT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows, whole.rows);
    EXPECT_EQ(written, whole_w.rows);
  }
}

// A ranges row that no draw could honour is refused before any scenario
// runs: a name neither model reads (with the closest one), a range beyond the
// parameter's sense.
TEST_F(CohosweepTest, RangesOutsideTheirSenseAreRefused) {
  const struct {
    const char* name;
    const char* low;
    const char* high;
    const char* reason;
  } cases[] = {
      {"ocean_survivl", "0.01", "0.02",
       "\"ocean_survivl\" is a parameter of neither model; did you mean \"ocean_survival\"?"},
      {"ocean_survival", "0.5", "1.5",
       "\"ocean_survival\" is a fraction from 0 to 1; LOW 0.5 to HIGH 1.5 goes beyond it"},
      {"pool.slope1.area_frac", "-0.1", "0.5",
       "\"pool.slope1.area_frac\" is a fraction from 0 to 1; LOW -0.1 to HIGH 0.5 "
       "goes beyond it"},
      {"coho.summer0.riffle.slope1.density", "-1", "2",
       "\"coho.summer0.riffle.slope1.density\" is 0 or more; LOW -1 to HIGH 2 goes beyond it"},
      {"summer_migration_L50", "0", "40",
       "\"summer_migration_L50\" is above 0; LOW 0 to HIGH 40 goes beyond it"},
  };
  for (const auto& c : cases) {
    write_table(dir / "ranges.dbf",
                {{"NAME", 'C', 40, 0}, {"LOW", 'N', 12, 4}, {"HIGH", 'N', 12, 4}},
                {{"smolt_background_survival", "0.2", "0.5"}, {c.name, c.low, c.high}});
    const RunResult r =
        sweep({"-m", "4", "-r", "ranges.dbf", "-s", "1", "-o", "summary.dbf"}, example_basin());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err,
              std::string("cohosweep: ranges table \"ranges.dbf\", row 2: ") + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "summary.dbf"));
  }
}

TEST_F(CohosweepTest, DbfconcatRefusesTablesWithOtherFields) {
  write_table(dir / "a.dbf", kScenarioFields, {{"x", "y", "1"}});
  std::vector<DBFFieldDesc> wider = kScenarioFields;
  wider[2].width = 21;
  write_table(dir / "b.dbf", wider, {{"x", "y", "1"}});
  write_table(dir / "out.dbf", kScenarioFields, {});
  const std::string before = read_file(dir / "out.dbf");
  RunResult r = run(DBFCONCAT_PATH, {"-o", "out.dbf", "a.dbf", "b.dbf"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "dbfconcat: \"b.dbf\" has other fields than \"a.dbf\": field 3 is VALUE N 21 8, not "
            "VALUE N 20 8\n");
  EXPECT_EQ(read_file(dir / "out.dbf"), before);

  r = run(DBFCONCAT_PATH, {"-o", "out.dbf", "a.dbf", "a.dbf"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      read_table_undated(dir / "out.dbf"),
      table_bytes(
          kScenarioFields,
          {{"x           ", std::string("y") + std::string(39, ' '), "                   1"},
           {"x           ", std::string("y") + std::string(39, ' '), "                   1"}}));
}

}  // namespace
