// cohorisk run as a program on the example basin: its tables against
// spawnrun's cycle table and against the draws it writes, the same bytes
// whatever the threads and however the run is split, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/number_text.h"
#include "tests/e2e_support.h"

namespace {

// The macro must expand to a string literal, since the compiler joins it to the text beside it.
// The closing slash lets the tests append bare file names.
const std::string kExamples = COHO_SOURCE_DIR "/examples/";

// A table's fields and its records as field texts, by field name.
struct TableText {
  // Kept in the table's own column order, because the offsets within a record follow from it.
  std::vector<DBFFieldDesc> fields;
  // The texts keep their full width and padding, so two of them are equal only if the stored
  // characters are. Rows stand in record order, so an index here is a record number counted from
  // 0.
  std::vector<std::map<std::string, std::string>> rows;
};

// Cuts each record into texts by the declared field widths and does not parse them, so a test can
// compare what is stored or convert it with number() when it needs the value.
TableText read_text(const std::string& path) {
  DBFTable table(path, read_only);
  TableText t{table.fields(), {}};
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    std::map<std::string, std::string> row;
    // The first byte of a dBASE record is its deletion flag, so the fields start at 1. With widths
    // 10 and 12, as in kBarrierFields, the first field takes bytes 1 to 10 and the second starts
    // at 11.
    size_t offset = 1;
    for (const DBFFieldDesc& f : t.fields) {
      row[f.name] = std::string(record + offset, size_t(f.width));
      offset += size_t(f.width);
    }
    t.rows.push_back(row);
  }
  return t;
}

double number(const std::string& text) { return read_number(text.data(), text.size()); }

// Removes blanks at the end only, and a field of nothing but blanks gives an empty text. A number
// padded on the left keeps that padding, which does no harm where the text serves as a map key,
// because both sides come from the same column.
std::string trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Writes a value as an N field of the given width and decimals holds it. Comparing such texts
// checks two programs at the precision of the table, where comparing doubles would fail on digits
// that one of the tables has rounded away.
std::string n_text(double value, int width, int decimals) {
  std::string text(size_t(width), ' ');
  // The buffer is made exactly as wide as the field beforehand, since format_number gets only a
  // pointer to write through.
  format_number(value, 'N', width, decimals, text.data());
  return text;
}

// Rows passed to write_table with these fields list their texts in this order, the arc first and
// then its passage.
const std::vector<DBFFieldDesc> kBarrierFields = {{"ARC_ID", 'N', 10, 0}, {"PASSAGE", 'N', 12, 4}};

const std::vector<DBFFieldDesc> kEnvironmentFields = {
    {"NAME", 'C', 40, 0}, {"SIGMA", 'N', 12, 4}, {"RHO", 'N', 12, 4}};

// The setting of one test: a scratch directory of its own with env.dbf already in it. The programs
// run with that directory as their third argument to run(), which is why tests pass bare names
// such as "habitat.dbf" to them but open the same files through dir.
struct Files {
  ScratchDir dir;
  Files() {
    // One row has a RHO above 0 and the other has RHO 0, so runs on this table go through both
    // kinds of variation.
    write_table(dir / "env.dbf", kEnvironmentFields,
                {{"ocean_survival", "0.9", "0.5"}, {"winter_background_survival", "0.4", "0"}});
  }
  // Gives the habitat by -g and -c, not by a ready table. A test that wants -i must therefore
  // build its own argument list, as adding -i to this one is refused; the both_habitats case
  // relies on that.
  std::vector<std::string> basin() const {
    return {"-t", kExamples + "topology.dbf",       "-g", kExamples + "geomorphology.dbf",
            "-c", kExamples + "habitat_params.dbf", "-p", kExamples + "coho_params.dbf"};
  }
  RunResult risk(std::vector<std::string> args) const {
    std::vector<std::string> all = basin();
    all.insert(all.end(), args.begin(), args.end());
    return run(COHORISK_PATH, all, dir.path());
  }
};

// With every SIGMA 0 and no demographic noise, from 2 spawners, every
// replicate's spawners are those of spawnrun's cycle table on the habitat
// reachcap writes, cycle by cycle, as that table's SPAWNER field writes them.
TEST(CohoriskE2e, WithoutVariationEveryReplicateIsSpawnrunsRun) {
  Files f;
  // reachcap writes the habitat table that spawnrun reads next and that cohorisk reads in the -i
  // round, so all of them start from the same numbers.
  RunResult r = run(REACHCAP_PATH,
                    {"-i", kExamples + "geomorphology.dbf", "-o", "habitat.dbf", "-p",
                     kExamples + "habitat_params.dbf"},
                    f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  r = run(SPAWNRUN_PATH,
          {"-t", kExamples + "topology.dbf", "-i", "habitat.dbf", "-o", "pop.dbf", "-s",
           "cycles.dbf", "-p", kExamples + "coho_params.dbf"},
          f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // SIGMA 0 must switch variation off whatever RHO says, so one of the two rows keeps a RHO of
  // 0.5.
  write_table(f.dir / "still.dbf", kEnvironmentFields,
              {{"ocean_survival", "0", "0.5"}, {"eggs_per_female", "0", "0"}});
  // The habitat reaches cohorisk in two ways: as the table reachcap wrote, or worked out from
  // geomorphology and parameters within the run. Both must match the same cycle table, and the
  // second round overwrites risk.dbf and draws.dbf of the first.
  for (const char* source : {"-i", "-g"}) {
    SCOPED_TRACE(source);
    std::vector<std::string> args = {"-t", kExamples + "topology.dbf", "-p",
                                     kExamples + "coho_params.dbf"};
    if (std::string(source) == "-i") {
      args.insert(args.end(), {"-i", "habitat.dbf"});
    } else {
      args.insert(args.end(),
                  {"-g", kExamples + "geomorphology.dbf", "-c", kExamples + "habitat_params.dbf"});
    }
    args.insert(args.end(), {"-e", "still.dbf", "-n", "10", "-s", "3", "-q", "0", "-N", "2", "-o",
                             "risk.dbf", "-w", "draws.dbf"});
    r = run(COHORISK_PATH, args, f.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // A run that succeeds prints nothing on either stream.
    EXPECT_EQ(r.out + r.err, "");
    const TableText cycles = read_text(f.dir / "cycles.dbf");
    // The descriptor starts zeroed and is filled from the column found by name. Its width and
    // decimals then decide how the draws are rounded for the comparison.
    DBFFieldDesc spawner{};
    for (const DBFFieldDesc& d : cycles.fields)
      if (std::string(d.name) == "SPAWNER") spawner = d;
    const TableText draws = read_text(f.dir / "draws.dbf");
    // Each replicate has three rows per cycle, one for each of the two parameters in still.dbf and
    // one for SPAWNER. With 10 replicates and the 20 cycles run when -C is absent, that makes 600.
    ASSERT_EQ(draws.rows.size(), 10u * 20 * 3);
    size_t checked = 0;
    for (const auto& row : draws.rows) {
      if (trimmed(row.at("NAME")) != "SPAWNER") continue;
      const size_t cycle = size_t(number(row.at("CYCLE")));
      // CYCLE counts from 0 and serves directly as the row index into the cycle table, so it must
      // be checked before the lookup below.
      ASSERT_LT(cycle, cycles.rows.size());
      EXPECT_EQ(n_text(number(row.at("VALUE")), spawner.width, spawner.decimals),
                cycles.rows[cycle].at("SPAWNER"))
          << "replicate " << trimmed(row.at("REPLICATE")) << " cycle " << cycle;
      ++checked;
    }
    // Ten replicates of 20 cycles. Without this count the test would pass if no row were named
    // SPAWNER, because the loop would then compare nothing.
    EXPECT_EQ(checked, 200u);
  }
}

// A replicate reruns from the draws table: the drawn values of cycle 0,
// copied text for text into a parameter table given first to spawnrun, give
// spawnrun's cycle 0 from 2 spawners the SPAWNER of the draws table, as the
// cycle table writes it.
TEST(CohoriskE2e, FirstCycleOfEveryReplicateRerunsInSpawnrun) {
  Files f;
  RunResult r = run(REACHCAP_PATH,
                    {"-i", kExamples + "geomorphology.dbf", "-o", "habitat.dbf", "-p",
                     kExamples + "habitat_params.dbf"},
                    f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  write_table(f.dir / "env3.dbf", kEnvironmentFields,
              {{"ocean_survival", "0.9", "0.5"},
               {"eggs_per_female", "0.3", "0"},
               {"summer_migration_L50", "0.5", "0.2"}});
  // The start of 2 spawners given by -N has to match the one spawnrun uses, or cycle 0 would
  // differ even with equal parameters.
  r = run(COHORISK_PATH, {"-t", kExamples + "topology.dbf",
                          "-i", "habitat.dbf",
                          "-p", kExamples + "coho_params.dbf",
                          "-e", "env3.dbf",
                          "-n", "4",
                          "-s", "21",
                          "-q", "1",
                          "-N", "2",
                          "-C", "2",
                          "-o", "risk.dbf",
                          "-w", "draws.dbf"},
          f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const TableText draws = read_text(f.dir / "draws.dbf");
  // The VALUE column's own descriptor is reused for drawn.dbf, so the copied texts fit exactly and
  // no digit is lost between the two programs.
  DBFFieldDesc value_field{};
  for (const DBFFieldDesc& d : draws.fields)
    if (std::string(d.name) == "VALUE") value_field = d;
  std::map<std::string, std::vector<Row>> overrides;  // by replicate
  std::map<std::string, std::string> spawners;
  for (const auto& row : draws.rows) {
    // The run has two cycles, each with its own drawn values, while the rerun gets a single set.
    // Only cycle 0 can be reproduced that way, so rows of cycle 1 are passed over.
    if (number(row.at("CYCLE")) != 0) continue;
    const std::string replicate = trimmed(row.at("REPLICATE"));
    // The SPAWNER row is the outcome of the cycle and not a parameter, so it is kept apart as the
    // expected result and stays out of the parameter table.
    if (trimmed(row.at("NAME")) == "SPAWNER")
      spawners[replicate] = row.at("VALUE");
    else
      overrides[replicate].push_back({trimmed(row.at("NAME")), row.at("VALUE")});
  }
  ASSERT_EQ(overrides.size(), 4u);
  for (const auto& [replicate, rows] : overrides) {
    SCOPED_TRACE("replicate " + replicate);
    // One row for each parameter in env3.dbf; a missing one would silently fall back to the value
    // in coho_params.dbf.
    ASSERT_EQ(rows.size(), 3u);
    write_table(f.dir / "drawn.dbf", {{"NAME", 'C', 40, 0}, value_field}, rows);
    // The order after -p matters: drawn.dbf stands first so that its values take precedence, and
    // coho_params.dbf supplies the parameters that were not drawn.
    r = run(SPAWNRUN_PATH,
            {"-t", kExamples + "topology.dbf", "-i", "habitat.dbf", "-o", "pop.dbf", "-s",
             "cycles.dbf", "-p", "drawn.dbf", kExamples + "coho_params.dbf"},
            f.dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const TableText cycles = read_text(f.dir / "cycles.dbf");
    DBFFieldDesc spawner{};
    for (const DBFFieldDesc& d : cycles.fields)
      if (std::string(d.name) == "SPAWNER") spawner = d;
    EXPECT_EQ(n_text(number(spawners.at(replicate)), spawner.width, spawner.decimals),
              cycles.rows[0].at("SPAWNER"));
  }
}

// P_QE of every cycle is the share of replicates of the draws table whose
// SPAWNER fell below -q by that cycle; the Wilson bounds hold it.
TEST(CohoriskE2e, QuasiExtinctionIsTheShareOfTheDrawsThatFell) {
  Files f;
  const RunResult r = f.risk({"-e", "env.dbf", "-n", "300", "-s", "11", "-q", "400", "-D", "-C",
                              "15", "-o", "risk.dbf", "-w", "draws.dbf", "-j", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const TableText draws = read_text(f.dir / "draws.dbf");
  std::map<int, std::vector<double>> by_replicate;
  // Values are appended in record order, and the loops below use the position as the cycle number.
  // This relies on the draws table listing each replicate's cycles in ascending order.
  for (const auto& row : draws.rows)
    if (trimmed(row.at("NAME")) == "SPAWNER")
      by_replicate[int(number(row.at("REPLICATE")))].push_back(number(row.at("VALUE")));
  ASSERT_EQ(by_replicate.size(), 300u);
  const TableText risk = read_text(f.dir / "risk.dbf");
  ASSERT_EQ(risk.rows.size(), 15u);
  double last = 0;
  for (size_t t = 0; t < 15; ++t) {
    int fallen = 0;
    for (const auto& [replicate, spawners] : by_replicate) {
      bool fell = false;
      // A replicate counts from the first cycle below the threshold onwards, even if it recovers.
      // Spawners of 500, 390 and 450 count as not fallen at t = 0 but fallen at t = 1 and t = 2.
      // Exactly 400 is not a fall.
      for (size_t c = 0; c <= t; ++c) fell = fell || spawners[c] < 400;
      fallen += fell;
    }
    const auto& row = risk.rows[t];
    EXPECT_EQ(trimmed(row.at("SCENARIO")), "baseline");
    // The share is compared as field text, so 45 fallen of 300 must be stored as 0.150000 in a
    // field 20 wide.
    EXPECT_EQ(row.at("P_QE"), n_text(fallen / 300.0, 20, 6)) << "cycle " << t;
    EXPECT_LE(number(row.at("P_QE_LO")), number(row.at("P_QE")));
    EXPECT_GE(number(row.at("P_QE_HI")), number(row.at("P_QE")));
    // Since a fallen replicate stays fallen, the share can only hold or rise from one cycle to the
    // next.
    EXPECT_GE(number(row.at("P_QE")), last);
    last = number(row.at("P_QE"));
  }
  // With a share of 0 or 1 throughout, the checks above would say little about the counting, so
  // the threshold of 400 has to leave some replicates on each side.
  EXPECT_GT(last, 0) << "the case should show some replicates falling";
  EXPECT_LT(last, 1);
}

// The same seed gives the same bytes whatever -j; the parts of -k joined
// with dbfconcat equal the whole run, the baseline once.
TEST(CohoriskE2e, ThreadsAndPartsGiveTheSameTables) {
  Files f;
  // Here the same name on several rows is wanted: the three rows are the values of one series,
  // whereas a name repeated in the -e table is refused.
  write_table(f.dir / "smolts.dbf", {{"NAME", 'C', 40, 0}, {"VALUE", 'N', 12, 4}},
              {{"smolt_background_survival", "0.5"},
               {"smolt_background_survival", "0.9"},
               {"smolt_background_survival", "0.7"}});
  // clang-format off
  const std::vector<std::string> common = {
      "-e", "env.dbf", "-n", "37", "-s", "5", "-q", "300", "-D", "-C", "6",
      "-x", kExamples + "scenarios.dbf", "-S", "smolts.dbf"};
  // clang-format on
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = common;
    all.insert(all.end(), extra.begin(), extra.end());
    return f.risk(all);
  };
  ASSERT_EQ(with({"-o", "one.dbf", "-w", "one_draws.dbf", "-j", "1"}).status, 0);
  ASSERT_EQ(with({"-o", "four.dbf", "-w", "four_draws.dbf", "-j", "4"}).status, 0);
  // A dBASE header carries a date of last update, so the files are compared through
  // read_table_undated and not as raw bytes.
  EXPECT_EQ(read_table_undated(f.dir / "one.dbf"), read_table_undated(f.dir / "four.dbf"));
  EXPECT_EQ(read_table_undated(f.dir / "one_draws.dbf"),
            read_table_undated(f.dir / "four_draws.dbf"));
  // Both lists start with the output of dbfconcat, and the parts follow in the order 1, 2, 3. That
  // order matters because the joined table must equal the whole run record by record.
  std::vector<std::string> risk_parts = {"-o", "joined.dbf"}, draw_parts = {"-o", "joined_w.dbf"};
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    // The thread count changes along with the part, from 1 to 3, so a part may not depend on it
    // either.
    const RunResult r = with({"-o", "part" + n + ".dbf", "-w", "draws" + n + ".dbf", "-k", n + "/3",
                              "-j", std::to_string(k)});
    ASSERT_EQ(r.status, 0) << r.err;
    risk_parts.push_back("part" + n + ".dbf");
    draw_parts.push_back("draws" + n + ".dbf");
  }
  ASSERT_EQ(run(DBFCONCAT_PATH, risk_parts, f.dir.path()).status, 0);
  ASSERT_EQ(run(DBFCONCAT_PATH, draw_parts, f.dir.path()).status, 0);
  EXPECT_EQ(read_table_undated(f.dir / "joined.dbf"), read_table_undated(f.dir / "one.dbf"));
  EXPECT_EQ(read_table_undated(f.dir / "joined_w.dbf"),
            read_table_undated(f.dir / "one_draws.dbf"));
  const TableText whole = read_text(f.dir / "one.dbf");
  int baselines = 0;
  for (const auto& row : whole.rows) baselines += trimmed(row.at("SCENARIO")) == "baseline";
  // One baseline row for each of the 6 cycles. As the joined table was found equal to this one,
  // the count also shows that the parts did not each add a baseline.
  EXPECT_EQ(baselines, 6);
  // The series parameter's values in the draws are the series' own.
  const TableText draws = read_text(f.dir / "one_draws.dbf");
  size_t series_rows = 0;
  for (const auto& row : draws.rows) {
    if (trimmed(row.at("NAME")) != "smolt_background_survival") continue;
    const double v = number(row.at("VALUE"));
    // The comparison is exact on purpose: a value taken from the series reads back as the same
    // double as the literal, while an interpolated or perturbed one would not.
    EXPECT_TRUE(v == 0.5 || v == 0.9 || v == 0.7) << v;
    ++series_rows;
  }
  // Four scenarios counting the baseline, 37 replicates and 6 cycles give 888 rows, so the series
  // applies in every scenario and not just the baseline.
  EXPECT_EQ(series_rows, 4u * 37 * 6);
  EXPECT_EQ(trimmed(whole.rows[0].at("SCENARIO")), "baseline");
}

// With barriers: every SIGMA 0 and no demographic noise from 2 spawners,
// every replicate is cohoplan run -b's cycle table; every PASSAGE 1 gives
// the bytes of the run without -b.
TEST(CohoriskE2e, WithBarriersWithoutVariationEveryReplicateIsCohoplansRun) {
  Files f;
  RunResult r = run(REACHCAP_PATH,
                    {"-i", kExamples + "geomorphology.dbf", "-o", "habitat.dbf", "-p",
                     kExamples + "habitat_params.dbf"},
                    f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The passages cover a low value, a middle one and 0, which lets nothing through.
  write_table(f.dir / "barriers.dbf", kBarrierFields, {{"159", "0.2"}, {"139", "0.5"}, {"5", "0"}});
  write_table(f.dir / "open.dbf", kBarrierFields, {{"159", "1"}, {"139", "1"}});
  r = run(
      COHOPLAN_PATH,
      {"run", "-t", kExamples + "topology.dbf", "-i", "habitat.dbf", "-p",
       kExamples + "coho_params.dbf", "-b", "barriers.dbf", "-o", "pop.dbf", "-s", "cycles.dbf"},
      f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  write_table(f.dir / "still.dbf", kEnvironmentFields,
              {{"ocean_survival", "0", "0.5"}, {"eggs_per_female", "0", "0"}});
  // The habitat comes by -i here, so that cohorisk and cohoplan read the same table. Files::risk
  // cannot be used for this, because it already gives -g and -c.
  const std::vector<std::string> base = {
      "-t", kExamples + "topology.dbf", "-p", kExamples + "coho_params.dbf", "-i", "habitat.dbf"};
  auto risk = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return run(COHORISK_PATH, args, f.dir.path());
  };
  r = risk({"-b", "barriers.dbf", "-e", "still.dbf", "-n", "9", "-s", "3", "-q", "0", "-N", "2",
            "-o", "risk.dbf", "-w", "draws.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const TableText cycles = read_text(f.dir / "cycles.dbf");
  DBFFieldDesc spawner{};
  for (const DBFFieldDesc& d : cycles.fields)
    if (std::string(d.name) == "SPAWNER") spawner = d;
  // If no SPAWNER column were found, the descriptor would still be zeroed and the comparisons
  // below would work on empty texts.
  ASSERT_GT(spawner.width, 0);
  const TableText draws = read_text(f.dir / "draws.dbf");
  size_t checked = 0;
  for (const auto& row : draws.rows) {
    if (trimmed(row.at("NAME")) != "SPAWNER") continue;
    const size_t cycle = size_t(number(row.at("CYCLE")));
    ASSERT_LT(cycle, cycles.rows.size());
    EXPECT_EQ(n_text(number(row.at("VALUE")), spawner.width, spawner.decimals),
              cycles.rows[cycle].at("SPAWNER"))
        << "replicate " << trimmed(row.at("REPLICATE")) << " cycle " << cycle;
    ++checked;
  }
  EXPECT_EQ(checked, 9u * 20);
  // The barriers matter: spawnrun's run without them settles elsewhere.
  r = run(SPAWNRUN_PATH,
          {"-t", kExamples + "topology.dbf", "-i", "habitat.dbf", "-o", "pop_open.dbf", "-s",
           "cycles_open.dbf", "-p", kExamples + "coho_params.dbf"},
          f.dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The last cycle is compared, where the effect of the barriers has built up. If the two runs
  // agreed there, the match above could come from a program that ignores -b.
  EXPECT_NE(read_text(f.dir / "cycles_open.dbf").rows.back().at("SPAWNER"),
            cycles.rows.back().at("SPAWNER"));

  // Every PASSAGE 1, with variation, noise and the settled start: the
  // bytes of the run without -b.
  const std::vector<std::string> varied = {"-e", "env.dbf", "-n",  "20", "-s",
                                           "5",  "-q",      "300", "-D"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = varied;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  r = risk(with({"-o", "without.dbf", "-w", "without_draws.dbf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  r = risk(with({"-b", "open.dbf", "-o", "open_risk.dbf", "-w", "open_draws.dbf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Multiplying by a passage of 1 must not shift a single random draw or rounding, so whole files
  // are compared and not just selected fields.
  EXPECT_EQ(read_file(f.dir / "open_risk.dbf"), read_file(f.dir / "without.dbf"));
  EXPECT_EQ(read_file(f.dir / "open_draws.dbf"), read_file(f.dir / "without_draws.dbf"));
  r = risk(with({"-b", "barriers.dbf", "-o", "barred.dbf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The counterpart to the equality above: with variation on, real barriers must still change the
  // risk table.
  EXPECT_NE(read_file(f.dir / "barred.dbf"), read_file(f.dir / "without.dbf"));
}

struct Refusal {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<Row> environment;      // the -e table's rows
  std::vector<std::string> options;  // after the basin and -e
  int status;
  // Looked for as a substring of the error stream, so a case can quote just the part that
  // identifies the refusal.
  const char* message;  // what the one line holds
};

class CohoriskRefusal : public ::testing::TestWithParam<Refusal> {};

// Each refusal is one line, and the earlier result stays as it was.
TEST_P(CohoriskRefusal, RefusedWithOneLineAndNothingReplaced) {
  const Refusal c = GetParam();
  Files f;
  // The side tables below are written for every case, whether or not its options name them. Only
  // the -e table differs between cases.
  write_table(f.dir / "bad.dbf", kEnvironmentFields, c.environment);
  // The first row is acceptable and the second is not, so the message has to name row 2 and not
  // merely the table.
  write_table(f.dir / "series.dbf", {{"NAME", 'C', 40, 0}, {"VALUE", 'N', 12, 4}},
              {{"ocean_survival", "0.02"}, {"ocean_survival", "1.5"}});
  write_table(f.dir / "scenarios.dbf",
              {{"SCENARIO", 'C', 20, 0}, {"NAME", 'C', 40, 0}, {"VALUE", 'N', 12, 4}},
              {{"plan", "winter_background_survivl", "0.5"}});
  write_table(f.dir / "over.dbf", kBarrierFields, {{"159", "0.2"}, {"139", "1.5"}});
  write_table(f.dir / "nowhere.dbf", kBarrierFields, {{"999999", "0.5"}});
  const std::string before = "an earlier result";
  {
    // An ordinary text stands in the place of the result. Closing the stream flushes it to disk
    // before the program starts, so a later difference can only come from the run.
    FILE* out = std::fopen((f.dir / "risk.dbf").c_str(), "w");
    std::fputs(before.c_str(), out);
    std::fclose(out);
  }
  std::vector<std::string> args = {"-e", "bad.dbf"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult r = f.risk(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Status 255, for options that contradict each other, is left out of the one-line rule; only its
  // message and the untouched result are checked.
  if (c.status == 1) {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(read_file(f.dir / "risk.dbf"), before);
}

// A complete set of valid options, so that a case built on it is refused for the one thing it
// adds. Its -o names the file that already holds the earlier result.
const std::vector<std::string> kRun = {"-n", "5", "-s", "1", "-q", "10", "-o", "risk.dbf"};

// Works on a copy and appends. Cases that need another -n, -q or -o write out the full list, so no
// option is given twice.
std::vector<std::string> run_with(std::vector<std::string> extra) {
  std::vector<std::string> all = kRun;
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

// Rows in the messages count from 1, so a fault in the second record reads "row 2". RHO must lie
// strictly between -1 and 1, hence a case at each end. A misspelled name gets the nearest known
// one as a suggestion, both in the -e table and in a scenario. Several cases aim an output at an
// input or at the other output, which must be caught before anything is written. The lambda at the
// end turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CohoriskRefusal,
    ::testing::Values(
        Refusal{"unknown",
                {{"ocean_survivl", "0.5", "0"}},
                kRun,
                1,
                "row 1: \"ocean_survivl\" is no population parameter; did you mean "
                "\"ocean_survival\"?"},
        Refusal{"negative_sigma",
                {{"ocean_survival", "-0.1", "0"}},
                kRun,
                1,
                "row 1: SIGMA -0.1 of \"ocean_survival\""},
        Refusal{"rho_one",
                {{"ocean_survival", "0.5", "0"}, {"eggs_per_female", "0.1", "1"}},
                kRun,
                1,
                "row 2: RHO 1 of \"eggs_per_female\""},
        Refusal{"rho_minus_one", {{"ocean_survival", "0.5", "-1"}}, kRun, 1, "RHO -1"},
        Refusal{"form",
                {{"winter_sp_form", "0.5", "0"}},
                kRun,
                1,
                "\"winter_sp_form\" selects a stock-production form, which is never drawn"},
        Refusal{"habitat", {{"SPAWNER_KL", "0.5", "0"}}, kRun, 1, "is no population parameter"},
        Refusal{"twice",
                {{"ocean_survival", "0.5", "0"}, {"ocean_survival", "0.1", "0"}},
                kRun,
                1,
                "row 2: \"ocean_survival\" is drawn already"},
        Refusal{"series_beyond_sense",
                {},
                run_with({"-S", "series.dbf"}),
                1,
                "series table \"series.dbf\", row 2: \"ocean_survival\" is a fraction"},
        Refusal{"series_and_sigma",
                {{"ocean_survival", "0.5", "0"}},
                run_with({"-S", "series.dbf"}),
                1,
                "is drawn already"},
        Refusal{"negative_threshold",
                {},
                {"-n", "5", "-s", "1", "-q", "-1", "-o", "risk.dbf"},
                1,
                "-q \"-1\": give the quasi-extinction threshold"},
        Refusal{"no_replicates",
                {},
                {"-n", "0", "-s", "1", "-q", "1", "-o", "risk.dbf"},
                1,
                "-n \"0\": give a whole number from 1"},
        Refusal{"same_file", {}, run_with({"-w", "risk.dbf"}), 1, "risk.dbf"},
        Refusal{"onto_input", {}, {"-n", "5", "-s", "1", "-q", "1", "-o", "bad.dbf"}, 1, "bad.dbf"},
        Refusal{"unknown_override",
                {},
                run_with({"-x", "scenarios.dbf"}),
                1,
                "scenario \"plan\": \"winter_background_survivl\" is a parameter of neither "
                "model; did you mean \"winter_background_survival\"?"},
        Refusal{"no_cycles", {}, run_with({"-C", "0"}), 1, "-C \"0\": give a whole number from 1"},
        Refusal{"bad_part", {}, run_with({"-k", "4/3"}), 1, "-k \"4/3\""},
        Refusal{"passage_over_one", {}, run_with({"-b", "over.dbf"}), 1, "row 2: PASSAGE 1.5"},
        Refusal{"barrier_nowhere", {}, run_with({"-b", "nowhere.dbf"}), 1, "ARC_ID 999999"},
        Refusal{"onto_barriers",
                {},
                {"-b", "over.dbf", "-n", "5", "-s", "1", "-q", "1", "-o", "over.dbf"},
                1,
                "over.dbf"},
        Refusal{"draws_onto_barriers",
                {},
                run_with({"-b", "nowhere.dbf", "-w", "nowhere.dbf"}),
                1,
                "nowhere.dbf"},
        Refusal{"both_habitats", {}, run_with({"-i", "h.dbf"}), 255, "not both"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
