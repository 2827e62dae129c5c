// cohosweep and dbfconcat run as programs. Every summary row is checked against
// the real thing: reachcap and then spawnrun run with the scenario's
// overrides as the first -p table, and their cycle table summarised here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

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
    std::vector<std::string> all = {"-t", b.topology, "-g", b.geomorphology, "-c",
                                    b.habitat_params, "-p", b.population_params};
    all.insert(all.end(), args.begin(), args.end());
    return run(COHOSWEEP_PATH, all, dir.path());
  }

  // The summary row of reachcap + spawnrun with overrides first.
  Row reference_row(const BasinFiles& b, const std::string& name, int number,
                    const Overrides& o, int name_width) {
    ScratchDir work;
    write_table(work / "ov.dbf", {o.name_field, o.value_field}, o.rows);
    RunResult r = run(REACHCAP_PATH,
                      {"-i", b.geomorphology, "-o", "hab.dbf", "-p", "ov.dbf", b.habitat_params},
                      work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    r = run(SPAWNRUN_PATH,
            {"-t", b.topology, "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
             "ov.dbf", b.population_params},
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
  // The ranking printed is the sensitivity table's.
  const TableText sens = read_text(dir / "sens.dbf");
  ASSERT_FALSE(sens.rows.empty());
  std::map<double, std::string> by_rank;
  for (const Row& row : sens.rows) {
    by_rank[read_number(row[8].data(), row[8].size())] = row[0];
  }
  EXPECT_EQ(by_rank.size(), sens.rows.size());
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
  RunResult r = run(PYTHON_PATH,
                    {"-c", kOnTerminal, COHOSWEEP_PATH, "-t", b.topology, "-g", b.geomorphology,
                     "-c", b.habitat_params, "-p", b.population_params, "-a", "sens.dbf", "-o",
                     "summary.dbf"},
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
            "cohosweep: scenario \"typo\": \"ocean_survivl\" is a parameter of neither model\n"
            "cohosweep: scenario \"badform\": bad parameter: \"winter_sp_form\" (a "
            "stock-production form must be 0 linear, 1 hockey stick, 2 Beverton-Holt or 3 "
            "saturating exponential)\n");
  const TableText summary = read_text(dir / "summary.dbf");
  ASSERT_EQ(summary.rows.size(), 3u);
  EXPECT_EQ(summary.rows[1][0], "good      ");
  EXPECT_EQ(summary.rows[2][1], "        4");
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
    std::string err;  // for status 1
  } cases[] = {
      {{"-o", "summary.dbf"}, 255, ""},                                   // no design
      {{"-x", "scenarios.dbf", "-a", "s.dbf", "-o", "summary.dbf"}, 255, ""},  // two
      {{"-x", "scenarios.dbf", "-l", "-o", "summary.dbf"}, 255, ""},     // -l without -m
      {{"-m", "5", "-r", "r.dbf", "-o", "summary.dbf"}, 255, ""},        // no seed
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-k", "4/3"}, 1,
       "cohosweep: -k \"4/3\": give the part as K/N, 1 <= K <= N, e.g. 2/8\n"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-j", "0"}, 1,
       "cohosweep: -j \"0\": give a whole number from 1 to 1024\n"},
      {{"-a", "s.dbf", "-o", "summary.dbf", "-k", "1/2"}, 1,
       "cohosweep: -k: the sensitivity table of -a needs every scenario; write the scenarios "
       "with -w and split a -x run of them instead\n"},
      {{"-x", "none.dbf", "-o", "summary.dbf"}, 1,
       "cohosweep: DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"},
      {{"-x", "scenarios.dbf", "-o", "summary.dbf", "-w", "./scenarios.dbf"}, 1,
       "cohosweep: result table \"./scenarios.dbf\" is also the input table of -x\n"},
  };
  for (const Case& c : cases) {
    RunResult r = sweep(c.args, example_basin());
    EXPECT_EQ(r.status, c.status) << c.args[0];
    if (c.status == 255) {
      EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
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
  EXPECT_EQ(read_table_undated(dir / "out.dbf"),
            table_bytes(kScenarioFields, {{"x           ", std::string("y") + std::string(39, ' '),
                                           "                   1"},
                                          {"x           ", std::string("y") + std::string(39, ' '),
                                           "                   1"}}));
}

}  // namespace
