// cohoplan run, value -b and actions run as programs on the example basin,
// against spawnrun run as a program on tables edited here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/number_text.h"
#include "tests/e2e_support.h"

namespace {

// Ends in a slash, so table names are appended to it directly. The tests use these tables as
// inputs; what they write goes to the fixture's scratch directory.
const std::string kExamples = COHO_SOURCE_DIR "/examples/";

// A table's fields and its records as field texts.
struct TableText {
  std::vector<DBFFieldDesc> fields;
  std::vector<Row> rows;

  // The index found here serves both fields and rows. An unknown name fails the test without
  // stopping it, and the 0 returned makes the caller go on with the first column, so values
  // reported after that failure mean nothing.
  int field(const std::string& name) const {
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f].name == name) return int(f);
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  double number(std::size_t row, const std::string& name) const {
    const std::string& text = rows[row][std::size_t(field(name))];
    return read_number(text.data(), text.size());
  }
  std::string text(std::size_t row, const std::string& name) const {
    // Only blanks at the end are dropped, as character fields are padded there; leading blanks
    // would stay and show up in a comparison.
    std::string t = rows[row][std::size_t(field(name))];
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

// Cuts each record into texts by the field widths and keeps the padding, so that edited_habitat
// can replace single cells and write the others back as they were.
TableText read_text(const std::string& path) {
  DBFTable table(path, read_only);
  TableText t{table.fields(), {}};
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    Row row;
    // Byte 0 of a dBase record is the deletion flag, so the fields start at 1. With widths 8 and 5
    // the first field takes bytes 1 to 8 and the second 9 to 13.
    std::size_t offset = 1;
    for (const DBFFieldDesc& f : t.fields) {
      row.emplace_back(record + offset, std::size_t(f.width));
      offset += std::size_t(f.width);
    }
    t.rows.push_back(row);
  }
  return t;
}

// Right-aligned in width.
std::string aligned(const std::string& text, int width) {
  // The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
  // count of blanks. "0.80000" in a field of width 10 gets 3 blanks in front.
  return std::string(std::size_t(width) - text.size(), ' ') + text;
}

// Runs the programs for the tests and keeps their files. GoogleTest builds a new fixture for each
// test, so each has its own scratch directory and habitat table, and fixed file names such as
// p.dbf do not clash between tests.
class CohoplanActions : public ::testing::Test {
 protected:
  void SetUp() override {
    habitat = dir.path() + "/habitat.dbf";
    // The habitat table is made by running reachcap on the example geomorphology. A failure here
    // is fatal, and GoogleTest then skips the test body, which could not run without the table.
    ASSERT_EQ(run(REACHCAP_PATH,
                  {"-i", kExamples + "geomorphology.dbf", "-p", kExamples + "habitat_params.dbf",
                   "-o", habitat},
                  dir.path())
                  .status,
              0);
  }

  // The mode has to come first, as the program's subcommand; the three input tables that the modes
  // share follow it.
  std::vector<std::string> inputs(const std::string& mode, const std::string& h) const {
    return {mode, "-t", kExamples + "topology.dbf", "-i", h, "-p", kExamples + "coho_params.dbf"};
  }

  // An empty h stands for the fixture's own habitat table. The exit status is left to the caller,
  // since many tests here expect a refusal.
  RunResult cohoplan(const std::string& mode, const std::vector<std::string>& extra,
                     const std::string& h = "") {
    std::vector<std::string> args = inputs(mode, h.empty() ? habitat : h);
    args.insert(args.end(), extra.begin(), extra.end());
    return run(COHOPLAN_PATH, args, dir.path());
  }

  // J of spawnrun on habitat table h: the mean of SPAWNER over cycles 10
  // to 19 of its cycle table.
  double spawnrun_J(const std::string& h) {
    // These names differ from the p.dbf and c.dbf the tests give to cohoplan, so its results
    // survive a call. Each call reuses the two names, which is why J is read before returning.
    const std::string pop = dir.path() + "/s_pop.dbf", cycles = dir.path() + "/s_cycles.dbf";
    const RunResult r = run(SPAWNRUN_PATH,
                            {"-t", kExamples + "topology.dbf", "-i", h, "-p",
                             kExamples + "coho_params.dbf", "-o", pop, "-s", cycles},
                            dir.path());
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // so need a void function.
    EXPECT_EQ(r.status, 0) << r.err;
    return cycle_J(cycles);
  }

  // Works on the cycle table of either program, so the J of a cohoplan run and that of a spawnrun
  // run are computed alike and can be compared.
  static double cycle_J(const std::string& cycles) {
    const TableText t = read_text(cycles);
    double sum = 0;
    // Rows are taken by position, row c for cycle c, so the table must hold at least 20 rows. The
    // first ten are left out of the mean.
    for (std::size_t c = 10; c < 20; ++c) sum += t.number(c, "SPAWNER");
    return sum / 10;
  }

  // A copy of the habitat table with the given field texts of arcs set.
  std::string edited_habitat(const std::string& name,
                             const std::map<std::pair<int, std::string>, std::string>& edits) {
    // The edits start from the fixture's table each time, never from an earlier copy, so each
    // edited table differs from the base by its own edits alone.
    TableText t = read_text(habitat);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      for (const auto& [key, text] : edits) {
        // An edit whose arc has no row in the table is passed over without a failure, so the arcs
        // named by a test must exist in the example basin.
        if (int(t.number(r, "ARC_ID")) != key.first) continue;
        const int f = t.field(key.second);
        // Records have fixed widths, so the new text must fill its field exactly. The digits are
        // stored as the test gives them, with no rounding on the way.
        t.rows[r][std::size_t(f)] = aligned(text, t.fields[std::size_t(f)].width);
      }
    }
    const std::string path = dir.path() + "/" + name;
    write_table(path, t.fields, t.rows);
    return path;
  }

  std::string csv_table(const std::string& name, const std::string& csv) {
    // For "b.dbf" the source is "b.dbf.csv", next to the table. A second call with the same name
    // replaces both files, which the slope test relies on.
    const std::string source = dir.path() + "/" + name + ".csv", path = dir.path() + "/" + name;
    FILE* f = std::fopen(source.c_str(), "w");
    std::fputs(csv.c_str(), f);
    // Closing flushes the text to disk; dbfmake is another process and could otherwise find the
    // file empty or cut short.
    std::fclose(f);
    const RunResult r = run(DBFMAKE_PATH, {"-i", source, "-o", path}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }

  ScratchDir dir;
  // Path of the table SetUp makes. Tests change copies of it, so it stays the base against which
  // gains are measured.
  std::string habitat;
};

// Without -b, and with every PASSAGE 1, cohoplan run writes spawnrun's two
// tables byte for byte, the date aside.
TEST_F(CohoplanActions, RunWithoutBarriersIsSpawnrun) {
  const std::string s_pop = dir.path() + "/pop.dbf", s_cycles = dir.path() + "/cycles.dbf";
  ASSERT_EQ(run(SPAWNRUN_PATH,
                {"-t", kExamples + "topology.dbf", "-i", habitat, "-p",
                 kExamples + "coho_params.dbf", "-o", s_pop, "-s", s_cycles},
                dir.path())
                .status,
            0);
  // Only three arcs are listed, so the comparison also requires that arcs without a row pass fish
  // freely, and that 1 and 1.0 mean the same.
  const std::string ones = csv_table("ones.dbf", "ARC_ID,PASSAGE\n1,1\n17,1\n200,1.0\n");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"-b", ones}}) {
    const std::string pop = dir.path() + "/p.dbf", cycles = dir.path() + "/c.dbf";
    std::vector<std::string> args = {"-o", pop, "-s", cycles};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = cohoplan("run", args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful run is silent on both streams.
    EXPECT_EQ(r.out + r.err, "");
    // The header of a DBF file holds the date of its last update, so two runs on either side of
    // midnight would differ there.
    EXPECT_EQ(read_table_undated(pop), read_table_undated(s_pop));
    EXPECT_EQ(read_table_undated(cycles), read_table_undated(s_cycles));
  }
}

// A closed barrier leaves no redds, fry or juveniles in any arc above it.
TEST_F(CohoplanActions, ClosedBarrierLeavesNothingAbove) {
  const TableText topology = read_text(kExamples + "topology.dbf");
  // The arc with the most arcs above it, found from the nodes.
  std::map<int, std::vector<int>> into;  // node → arcs whose water leaves there
  std::map<int, int> from;               // arc → its upstream node
  for (std::size_t r = 0; r < topology.rows.size(); ++r) {
    const int arc = int(topology.number(r, "ARC_ID"));
    // An arc flows into those that start at its end node. If arc 7 runs from node 3 to 4 and arc 2
    // from node 4 to 5, into[4] holds 7 and from[2] is 4, so 7 lies directly above 2.
    into[int(topology.number(r, "TNODE_"))].push_back(arc);
    from[arc] = int(topology.number(r, "FNODE_"));
  }
  // Searches upstream with a stack of arcs still to be expanded. The starting arc is not put into
  // the result, so callers that want it add it themselves.
  auto above = [&](int arc) {
    std::set<int> found;
    std::vector<int> open{arc};
    while (!open.empty()) {
      const int a = open.back();
      open.pop_back();
      for (const int b : into[from[a]]) {
        // An arc is stacked only when first found, so the search ends and counts it once even
        // where channels split and rejoin.
        if (found.insert(b).second) open.push_back(b);
      }
    }
    return found;
  };
  int barrier = 0;
  std::size_t most = 0;
  for (const auto& [arc, node] : from) {
    const std::size_t n = above(arc).size();
    // Arcs with half the network or more above them are passed over, so that a good part of the
    // basin stays open below the barrier. On a tie the lowest ARC_ID wins, as the map is ordered
    // and the test is strict.
    if (n > most && n < from.size() / 2) most = n, barrier = arc;
  }
  // Without a few arcs above the barrier the zeros checked below would prove little.
  ASSERT_GT(most, 3u);
  const std::string closed =
      csv_table("closed.dbf", "ARC_ID,PASSAGE\n" + std::to_string(barrier) + ",0\n");
  const std::string pop = dir.path() + "/p.dbf", cycles = dir.path() + "/c.dbf";
  ASSERT_EQ(cohoplan("run", {"-b", closed, "-o", pop, "-s", cycles}).status, 0);
  const TableText t = read_text(pop);
  std::set<int> shut = above(barrier);
  // The barrier arc itself is shut too: its passage applies to fish entering it, not just to the
  // arcs above.
  shut.insert(barrier);
  int checked = 0;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    if (!shut.count(int(t.number(r, "ARC_ID")))) continue;
    ++checked;
    EXPECT_EQ(t.number(r, "REDD"), 0);
    EXPECT_EQ(t.number(r, "FRY"), 0);
    EXPECT_EQ(t.number(r, "JUVENILE"), 0);
  }
  // Guards against a loop that matched nothing: each shut arc must have had its one row in the
  // population table.
  EXPECT_EQ(checked, int(shut.size()));
  EXPECT_LT(cycle_J(cycles), spawnrun_J(habitat));
}

// D_PASSAGE is the slope of J (cohoplan run's cycle table) as the passage
// of the arc changes.
TEST_F(CohoplanActions, DPassageIsTheSlopeOfTheRun) {
  // Arc 1 is the one varied below. Arc 40 keeps 0.7 in every run, so the slope is taken with
  // another barrier in place.
  const std::string barriers = csv_table("b.dbf", "ARC_ID,PASSAGE\n1,0.5\n40,0.7\n");
  const std::string values = dir.path() + "/values.dbf";
  ASSERT_EQ(cohoplan("value", {"-b", barriers, "-o", values}).status, 0);
  const TableText v = read_text(values);
  std::map<int, double> d_passage, e_passage;
  for (std::size_t r = 0; r < v.rows.size(); ++r) {
    d_passage[int(v.number(r, "ARC_ID"))] = v.number(r, "D_PASSAGE");
    e_passage[int(v.number(r, "ARC_ID"))] = v.number(r, "E_PASSAGE");
  }
  // Reruns the whole model with arc 1 at passage p1 and the rest as in the value run.
  // std::to_string writes six decimals, so 0.51 goes in as 0.510000.
  auto J_at = [&](double p1) {
    const std::string b =
        csv_table("bx.dbf", "ARC_ID,PASSAGE\n1," + std::to_string(p1) + "\n40,0.7\n");
    const std::string pop = dir.path() + "/p.dbf", cycles = dir.path() + "/c.dbf";
    EXPECT_EQ(cohoplan("run", {"-b", b, "-o", pop, "-s", cycles}).status, 0);
    return cycle_J(cycles);
  };
  // J bends strongly here: a small step, against the table's hundredths.
  const double step = 0.01;
  // A central difference, J at 0.51 less J at 0.49 over 0.02, in which the curvature of J cancels
  // to first order.
  const double slope = (J_at(0.5 + step) - J_at(0.5 - step)) / (2 * step);
  // The allowance is 1% of the slope plus 0.5 / 0.02 * 0.011 = 0.275, the latter for the rounded
  // cycle table, whose errors are divided by the small step.
  EXPECT_NEAR(d_passage[1], slope, 0.01 * std::fabs(slope) + 0.5 / (2 * step) * 0.011);
  // The absolute part of the allowance could let a 0 pass if the slope were small.
  EXPECT_NE(d_passage[1], 0);
  const double J = J_at(0.5);
  // E_PASSAGE is the elasticity, the relative change of J per relative change of passage: a slope
  // of 40 at passage 0.5 with J 100 gives 0.2. The relative tolerance covers the rounding in J.
  EXPECT_NEAR(e_passage[1], d_passage[1] * 0.5 / J, 1e-9 + 1e-3 * std::fabs(e_passage[1]));
}

// Each action's GAIN is what spawnrun gains on the habitat table edited
// by hand; COST and GAIN_PER_C as given.
TEST_F(CohoplanActions, GainsAreSpawnrunsOnTheEditedTables) {
  // Serves twice: as the -r table the restore action draws on, and as the hand-edited table its
  // gain is checked against.
  const std::string restored = edited_habitat(
      "restored.dbf", {{{30, "SPAWNER_KL"}, "0.90000"}, {{30, "WINTER0_KL"}, "4.00000"}});
  // The two floodplain rows form one action on two arcs. The second leaves COST empty, and the
  // action still costs the 250 of its first row.
  const std::string actions = csv_table("actions.dbf",
                                        "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n"
                                        "gravel,5,SPAWNER_KL,,0.8,100\n"
                                        "floodplain,10,WINTER0_KL,,5,250\n"
                                        "floodplain,11,WINTER0_KL,,5,\n"
                                        "pools,20,SUMMER0_KL,,6,80\n"
                                        "restore,30,RESTORED,,,40\n");
  const std::string out = dir.path() + "/actions_out.dbf";
  const RunResult r = cohoplan("actions", {"-a", actions, "-r", restored, "-o", out, "-j", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const TableText t = read_text(out);
  // Five rows but four actions, listed in the order in which they first appear; the arrays below
  // follow that order.
  ASSERT_EQ(t.rows.size(), 4u);
  const double base = spawnrun_J(habitat);
  const std::vector<std::string> tables = {
      edited_habitat("e1.dbf", {{{5, "SPAWNER_KL"}, "0.80000"}}),
      edited_habitat("e2.dbf", {{{10, "WINTER0_KL"}, "5.00000"}, {{11, "WINTER0_KL"}, "5.00000"}}),
      edited_habitat("e3.dbf", {{{20, "SUMMER0_KL"}, "6.00000"}}), restored};
  const char* names[] = {"gravel", "floodplain", "pools", "restore"};
  const double costs[] = {100, 250, 80, 40};
  for (std::size_t a = 0; a < 4; ++a) {
    EXPECT_EQ(t.text(a, "ACTION"), names[a]);
    EXPECT_EQ(t.number(a, "COST"), costs[a]);
    // Both terms come from rounded cycle tables, each up to 0.005 off, so the difference can be
    // 0.01 off; hence the 0.011 below.
    const double gain = spawnrun_J(tables[a]) - base;
    // spawnrun's cycle table holds hundredths.
    EXPECT_NEAR(t.number(a, "GAIN"), gain, 0.011) << names[a];
    // Only base is rounded here, so half a hundredth and a little margin is enough.
    EXPECT_NEAR(t.number(a, "J"), base + t.number(a, "GAIN"), 0.006);
    EXPECT_NEAR(t.number(a, "GAIN_PER_C"), t.number(a, "GAIN") / costs[a], 1e-12);
  }
}

// A RESTORED arc without a row in the restored table would take
// capacities of 0: refused, naming the action and the arc.
TEST_F(CohoplanActions, ARestoredArcWithoutARowIsRefused) {
  const std::string restored = csv_table("restored.dbf",
                                         "ARC_ID,LENGTH,SPAWNER_KL,EGG_GRAV_R,SUMMER0_KL,"
                                         "WINTER0_KL,SUMMER1_KL\n30,100,0.9,1,2,4,1\n");
  // The first action is valid, as arc 30 has its row, so the refusal has to come from looking past
  // it to the second.
  const std::string actions = csv_table("actions.dbf",
                                        "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n"
                                        "restore,30,RESTORED,,,40\n"
                                        "more,31,RESTORED,,,10\n");
  const std::string out = dir.path() + "/actions_out.dbf";
  const RunResult r = cohoplan("actions", {"-a", actions, "-r", restored, "-o", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cohoplan: action \"more\" restores ARC_ID 31, which has no row in \"" +
                       restored + "\"\n");
  EXPECT_FALSE(file_exists(out));
}

// A plan within the budget: the plan table's steps add up, the method is
// the exact search, and the plan's habitat and barrier tables, run by
// cohoplan run, give the plan's J.
TEST_F(CohoplanActions, PlanTablesRunWithThePlan) {
  const std::string barriers = csv_table("b.dbf", "ARC_ID,PASSAGE\n1,0.4\n");
  // Mixes FACTOR, which multiplies the present value, with VALUE, which replaces it. Culvert opens
  // the barrier of arc 1 fully, so the plan can change the barrier table as well as the habitat
  // table.
  const std::string actions = csv_table("actions.dbf",
                                        "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n"
                                        "culvert,1,PASSAGE,,1,300\n"
                                        "gravel,5,SPAWNER_KL,2,,100\n"
                                        "floodplain,10,WINTER0_KL,,5,250\n"
                                        "floodplain,11,WINTER0_KL,,5,250\n"
                                        "pools,20,SUMMER0_KL,1.5,,80\n");
  const std::string out = dir.path() + "/o.dbf", plan = dir.path() + "/plan.dbf",
                    frontier = dir.path() + "/frontier.dbf", h = dir.path() + "/plan_h.dbf",
                    w = dir.path() + "/plan_w.dbf";
  // All four actions cost 300 + 100 + 250 + 80 = 730, so a budget of 450 forces a choice: culvert
  // and gravel fit at 400, culvert and floodplain at 550 do not.
  const RunResult r = cohoplan("actions", {"-b", barriers, "-a", actions, "-o", out, "-B", "450",
                                           "-P", plan, "-F", "5", frontier, "-h", h, "-w", w});
  ASSERT_EQ(r.status, 0) << r.err;
  const TableText p = read_text(plan);
  ASSERT_FALSE(p.rows.empty());
  double total = 0;
  for (std::size_t k = 0; k < p.rows.size(); ++k) {
    EXPECT_EQ(p.number(k, "RANK"), double(k + 1));
    EXPECT_EQ(p.text(k, "METHOD"), "EXACT");
    total += p.number(k, "COST");
    // TOTAL_COST is the running sum up to and including this step.
    EXPECT_NEAR(p.number(k, "TOTAL_COST"), total, 1e-9);
  }
  EXPECT_LE(total, 450);
  // J is cumulative over the steps too, so the last row holds that of the whole plan.
  const double plan_J = p.number(p.rows.size() - 1, "J");
  const std::string pop = dir.path() + "/p.dbf", cycles = dir.path() + "/c.dbf";
  // The run takes the plan's own tables h and w in place of the original habitat and barriers;
  // agreement shows that they carry all the plan's changes.
  const RunResult with_plan = run(COHOPLAN_PATH,
                                  {"run", "-t", kExamples + "topology.dbf", "-i", h, "-p",
                                   kExamples + "coho_params.dbf", "-b", w, "-o", pop, "-s", cycles},
                                  dir.path());
  ASSERT_EQ(with_plan.status, 0) << with_plan.err;
  EXPECT_NEAR(cycle_J(cycles), plan_J, 0.006);
  const TableText f = read_text(frontier);
  ASSERT_EQ(f.rows.size(), 5u);
  // The budgets run from 0 up to the cost of all actions together.
  EXPECT_EQ(f.number(0, "BUDGET"), 0);
  EXPECT_EQ(f.number(4, "BUDGET"), 730);  // floodplain costs 250 once
  // A larger budget still allows each plan a smaller one could pay for, so the best J cannot fall.
  for (std::size_t k = 1; k < 5; ++k) EXPECT_GE(f.number(k, "J"), f.number(k - 1, "J"));
}

// Bad tables are refused with one line naming the row; nothing is written.
struct BadTable {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* option;  // -a or -b
  const char* csv;
  // The text after "cohoplan: <table>: ", compared in full without its newline.
  const char* message;
};

// Inherits the fixture for its habitat table and helpers, and the interface for GetParam.
class CohoplanBadTables : public CohoplanActions, public ::testing::WithParamInterface<BadTable> {};

TEST_P(CohoplanBadTables, AreRefusedNamingTheRow) {
  const BadTable& c = GetParam();
  const std::string table = csv_table("t.dbf", c.csv);
  // The actions mode is given -a in each case, so the -b cases need a valid action table for the
  // barrier table to be the one at fault.
  const std::string good = csv_table("a.dbf",
                                     "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n"
                                     "x,5,SPAWNER_KL,2,,1\n");
  const std::string out = dir.path() + "/o.dbf", plan = dir.path() + "/plan.dbf";
  // -B and -P are given so that a plan would be written too if the bad table were accepted.
  std::vector<std::string> args = {
      "-a", std::string(c.option) == "-a" ? table : good, "-o", out, "-B", "10", "-P", plan};
  if (std::string(c.option) == "-b") args.insert(args.end(), {"-b", table});
  const RunResult r = cohoplan("actions", args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cohoplan: " + table + ": " + c.message + "\n");
  EXPECT_FALSE(file_exists(out));
  EXPECT_FALSE(file_exists(plan));
}

// Ends in a newline, so data rows are appended directly.
const char kHead[] = "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n";
// Rows are counted from 1 without the header line: in arc_not_in_network the action y is row 2.
// Several cases put a valid row first, to check that the row named is the bad one. The last
// argument turns each name into the test's suffix, as in AreRefusedNamingTheRow/negative_cost.
INSTANTIATE_TEST_SUITE_P(
    Cases, CohoplanBadTables,
    ::testing::Values(
        BadTable{"unknown_field", "-a", "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,DEPTH,2,,1\n",
                 "row 1: FIELD \"DEPTH\" is none of SPAWNER_KL, EGG_GRAV_R, SUMMER0_KL, "
                 "WINTER0_KL, PASSAGE (RESTORED with -r)"},
        BadTable{
            "arc_not_in_network", "-a",
            "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,SPAWNER_KL,2,,1\ny,9999,PASSAGE,,1,2\n",
            "row 2: ARC_ID 9999 names no arc of the network"},
        BadTable{"passage_above_one", "-a",
                 "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,PASSAGE,,1.5,1\n",
                 "row 1: PASSAGE 1.5 is outside 0 to 1"},
        BadTable{"negative_cost", "-a",
                 "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,PASSAGE,,1,-3\n",
                 "row 1: COST -3 is negative or no number"},
        BadTable{"factor_and_value", "-a",
                 "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,SPAWNER_KL,2,0.5,1\n",
                 "row 1: give exactly one of FACTOR and VALUE"},
        BadTable{"neither", "-a",
                 "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,SPAWNER_KL,2,,1\nx,6,SPAWNER_KL,,,\n",
                 "row 2: give exactly one of FACTOR and VALUE"},
        BadTable{
            "costs_differ", "-a",
            "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,SPAWNER_KL,2,,1\nx,6,SPAWNER_KL,2,,4\n",
            "row 2: COST 4 of action \"x\" differs from its first row's 1"},
        BadTable{"restored_without_r", "-a",
                 "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\nx,5,RESTORED,,,1\n",
                 "row 1: FIELD \"RESTORED\" is none of SPAWNER_KL, EGG_GRAV_R, SUMMER0_KL, "
                 "WINTER0_KL, PASSAGE (RESTORED with -r)"},
        BadTable{"barrier_passage", "-b", "ARC_ID,PASSAGE\n5,1\n6,-0.25\n",
                 "row 2: PASSAGE -0.25 is outside 0 to 1"},
        BadTable{"barrier_arc", "-b", "ARC_ID,PASSAGE\n0,1\n",
                 "row 1: ARC_ID 0 names no arc of the network"},
        BadTable{"barrier_twice", "-b", "ARC_ID,PASSAGE\n5,1\n5,0.5\n",
                 "row 2: ARC_ID 5 is named already by row 1"}),
    [](const ::testing::TestParamInfo<BadTable>& info) { return std::string(info.param.name); });

// The same-file guard covers every result of actions.
TEST_F(CohoplanActions, ResultsNamingAnInputOrEachOtherAreRefused) {
  const std::string actions = csv_table("a.dbf", std::string(kHead) + "x,5,SPAWNER_KL,2,,1\n");
  const std::string out = dir.path() + "/o.dbf", plan = dir.path() + "/plan.dbf";
  // Two of the cases name the action table as a result, so its bytes are kept to show that it was
  // not overwritten.
  const std::string before = read_file(actions);
  // In order: the result is the action table, the plan is the result, the plan's habitat table is
  // the input one, its barrier table is the plan, and the frontier is the action table.
  const std::vector<std::vector<std::string>> cases = {
      {"-o", actions},
      {"-o", out, "-B", "1", "-P", out},
      {"-o", out, "-B", "1", "-P", plan, "-h", habitat},
      {"-o", out, "-B", "1", "-P", plan, "-w", plan},
      {"-o", out, "-F", "3", actions},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> args = {"-a", actions};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = cohoplan("actions", args);
    EXPECT_EQ(r.status, 1) << extra[1];
    EXPECT_NE(r.err.find("cohoplan: result table"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(out));
    EXPECT_FALSE(file_exists(plan));
  }
  EXPECT_EQ(read_file(actions), before);
}

// Command lines of actions that do not fit: 255, the reason, nothing written.
TEST_F(CohoplanActions, CommandLinesThatDoNotFit) {
  const std::string actions = csv_table("a.dbf", std::string(kHead) + "x,5,SPAWNER_KL,2,,1\n");
  const std::string out = dir.path() + "/o.dbf", plan = dir.path() + "/plan.dbf";
  // Each case pairs the options added to a valid command line with the start of the reason
  // expected.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-B", "10"}, "-B <budget> and -P <plan dbf> go together"},
      {{"-P", plan}, "-B <budget> and -P <plan dbf> go together"},
      {{"-B", "-5", "-P", plan}, "-B takes a budget, 0 or more, not \"-5\""},
      {{"-j", "2.5"}, "-j takes 1 to 1024 threads, not \"2.5\""},
      {{"-F", "1", plan}, "-F takes 2 to 1000 budgets, not \"1\""},
      {{"-h", plan}, "-h and -w write the plan's tables: give -B and -P"},
      {{"-y", "fish"}, "-y names a total of the cycle table"},
  };
  for (const auto& [extra, reason] : cases) {
    std::vector<std::string> args = {"-a", actions, "-o", out};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = cohoplan("actions", args);
    // Status 255 marks a command line that does not fit, as against 1 for tables that are refused.
    EXPECT_EQ(r.status, 255) << reason;
    // rfind with position 0 matches only at the start, so further text may follow the reason.
    EXPECT_EQ(r.err.rfind("cohoplan: " + reason, 0), 0u) << r.err;
    EXPECT_FALSE(file_exists(out));
    EXPECT_FALSE(file_exists(plan));
  }
}

}  // namespace
