// --progress, the machine-readable progress of the tools that show progress
// (cohosweep, cohoreport, cohocheck, cohorisk), run as programs on the example basin:
// each run with --progress first writes the same files and standard output
// as without it, and its standard error holds only lines "PROGRESS
// <fraction>", the fractions from 0 to 1 in order, the last 1.000 (cohocheck
// shows them per pass over a table of 65536 records or more); without it no
// such line. The two models take no --progress: their command lines stay
// as they were.
#include <gtest/gtest.h>

#include <sstream>

#include "dbf/dbf_cursor.h"
#include "dbf/scratch_dir.h"
#include "tests/e2e_support.h"

namespace {

const std::string kExamples = COHO_SOURCE_DIR "/examples/";

struct ProgressCase {
  const char* label;
  std::string program;
  std::vector<std::string> args;     // run in a folder holding out/
  std::vector<std::string> results;  // under out/
  bool big_table;                    // writes out/big.dbf first (70000 records)
  bool in_order;  // the fractions never go back (cohocheck's go from 0 to 1 per pass over a table)
};

// A geomorphology table of the example's first record, 70000 times, ids 1..
void write_big_table(const std::string& path) {
  DBFTable example(kExamples + "geomorphology.dbf", read_only);
  DBFCursor cursor(example, 0);
  cursor.seek(0);
  Row first;
  size_t offset = 1;
  for (const DBFFieldDesc& f : example.fields()) {
    std::string text(cursor.record() + offset, size_t(f.width));
    first.push_back(text.substr(text.find_first_not_of(' ') == std::string::npos
                                    ? text.size()
                                    : text.find_first_not_of(' ')));
    offset += size_t(f.width);
  }
  std::vector<Row> rows(70000, first);
  for (size_t i = 0; i < rows.size(); ++i) rows[i][0] = std::to_string(i + 1);
  write_table(path, example.fields(), rows);
}

std::vector<ProgressCase> cases() {
  const std::string ex = kExamples;
  const std::vector<std::string> basin = {
      "-t", ex + "topology.dbf",       "-g", ex + "geomorphology.dbf",
      "-c", ex + "habitat_params.dbf", "-p", ex + "coho_params.dbf"};
  std::vector<std::string> sweep = basin;
  for (const char* a : {"-o", "out/summary.dbf", "-a", "out/sensitivity.dbf"}) sweep.push_back(a);
  return {
      {"cohosweep", COHOSWEEP_PATH, sweep, {"summary.dbf", "sensitivity.dbf"}, false, true},
      {"cohoreport",
       COHOREPORT_PATH,
       {"-s", "out/cycles.dbf", "-o", "out/population.dbf", "-t", ex + "topology.dbf", "-l",
        ex + "streams.shp", "-r", "out/report.html"},
       {"report.html"},
       false,
       true},
      {"cohocheck",
       COHOCHECK_PATH,
       {"-f", "out/flags.dbf", "reachcap", "-i", "out/big.dbf", "-o", "out/habitat.dbf", "-p",
        ex + "habitat_params.dbf"},
       {"flags.dbf"},
       true,
       false},
      {"cohorisk",
       COHORISK_PATH,
       {"-t", ex + "topology.dbf", "-g", ex + "geomorphology.dbf", "-c", ex + "habitat_params.dbf",
        "-p", ex + "coho_params.dbf", "-e", "out/environment.dbf", "-n", "40", "-s", "3", "-q",
        "300", "-j", "2", "-o", "out/risk.dbf"},
       {"risk.dbf"},
       false,
       true},
  };
}

// The fractions of err's lines; fails the test on any other line.
std::vector<double> fractions(const std::string& err) {
  // "PROGRESS d.ddd", d 0 or 1.
  auto well_formed = [](const std::string& text) {
    if (text.size() != 14 || text.compare(0, 9, "PROGRESS ") != 0) return false;
    if ((text[9] != '0' && text[9] != '1') || text[10] != '.') return false;
    for (size_t i = 11; i < 14; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    return true;
  };
  std::vector<double> found;
  std::istringstream in(err);
  for (std::string text; std::getline(in, text);) {
    EXPECT_TRUE(well_formed(text)) << text;
    found.push_back(std::stod(text.substr(9)));
  }
  return found;
}

TEST(ProgressOption, SameResultsAndOutputWithProgressLines) {
  for (ProgressCase c : cases()) {
    SCOPED_TRACE(c.label);
    ScratchDir plain, asked;
    for (const ScratchDir* dir : {&plain, &asked}) {
      ASSERT_EQ(run("/bin/mkdir", {"out"}, dir->path()).status, 0);
      if (c.big_table) write_big_table(dir->path("out/big.dbf"));
      // cohorisk's environment: ocean survival drawn each cycle.
      write_table(dir->path("out/environment.dbf"),
                  {{"NAME", 'C', 32, 0}, {"SIGMA", 'N', 8, 3}, {"RHO", 'N', 8, 3}},
                  {{"ocean_survival", "0.5", "0.3"}});
    }
    if (c.program == COHOREPORT_PATH) {
      // The report's inputs: a run of the two models on the example.
      for (const ScratchDir* dir : {&plain, &asked}) {
        ASSERT_EQ(run(REACHCAP_PATH,
                      {"-i", kExamples + "geomorphology.dbf", "-o", "out/habitat.dbf", "-p",
                       kExamples + "habitat_params.dbf"},
                      dir->path())
                      .status,
                  0);
        ASSERT_EQ(
            run(SPAWNRUN_PATH,
                {"-t", kExamples + "topology.dbf", "-i", "out/habitat.dbf", "-o",
                 "out/population.dbf", "-s", "out/cycles.dbf", "-p", kExamples + "coho_params.dbf"},
                dir->path())
                .status,
            0);
      }
    }
    const RunResult without = run(c.program, c.args, plain.path());
    std::vector<std::string> with_args = {"--progress"};
    with_args.insert(with_args.end(), c.args.begin(), c.args.end());
    const RunResult with = run(c.program, with_args, asked.path());
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(without.err, "");
    for (const std::string& result : c.results) {
      EXPECT_EQ(read_table_undated(asked.path("out/" + result)),
                read_table_undated(plain.path("out/" + result)))
          << result;
    }
    const std::vector<double> shown = fractions(with.err);
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; c.in_order && i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]);
    EXPECT_EQ(shown.back(), 1.0);
  }
}

TEST(ProgressOption, OnlyFirstAndOnlyForTheTools) {
  ScratchDir dir;
  // Not first: an argument like any other, which cohosweep's usage refuses.
  const RunResult late = run(COHOSWEEP_PATH, {"-t", "a.dbf", "--progress"}, dir.path());
  EXPECT_EQ(late.status, 255);
  EXPECT_EQ(late.err.find("PROGRESS"), std::string::npos);
  // The models have no progress: --progress is a command line they refuse.
  for (const char* model : {SPAWNRUN_PATH, REACHCAP_PATH}) {
    const RunResult refused = run(model, {"--progress"}, dir.path());
    EXPECT_EQ(refused.status, 255) << model;
  }
  // With it, --help and --version are as without.
  EXPECT_EQ(run(COHOSWEEP_PATH, {"--progress", "--version"}, dir.path()).out,
            run(COHOSWEEP_PATH, {"--version"}, dir.path()).out);
}

}  // namespace
