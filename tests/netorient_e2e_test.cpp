// netorient run as a program: a flow-directed network with reaches turned
// round comes back exactly as it was, and spawnrun gives the same results on
// both; each failure prints one line, exits 1 and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbf/test_header_bytes.h"
#include "tests/e2e_support.h"

namespace {

// FNODE_ and TNODE_ of different widths: a turned reach's numbers are
// rewritten in the other field's format, not just moved.
const std::vector<DBFFieldDesc> kTopologyFields = {{"ARC_ID", 'N', 9, 0},
                                                   {"NAME", 'C', 10, 0},
                                                   {"FNODE_", 'N', 9, 0},
                                                   {"TNODE_", 'N', 11, 0},
                                                   {"LENGTH", 'N', 12, 3}};
// Column positions in a Row laid out as kTopologyFields. turned() relies on them, so a column
// added before FNODE_ there must move these too.
constexpr int kFnode = 2, kTnode = 3;

// The habitat table spawnrun reads as hab.dbf: an ARC_ID, then five numbers per reach. It has no
// node columns, so one table serves both the directed and the oriented network.
const std::vector<DBFFieldDesc> kCapacityFields = {
    {"ARC_ID", 'N', 9, 0},      {"SPAWNER_KL", 'N', 13, 5}, {"EGG_GRAV_R", 'N', 13, 5},
    {"SUMMER0_KL", 'N', 13, 5}, {"WINTER0_KL", 'N', 13, 5}, {"SUMMER1_KL", 'N', 13, 5}};

// A flow-directed network (every TNODE_ the end nearer the outlet):
// - river 1, outlet reach 1 at node 1: a braid (reaches 4 and 5 both from
//   node 5 to node 3) and a side channel (7 and 8 from node 8 by node 7 to
//   node 4, 50 long; 9 straight from 8 to 4, 70 long);
// - river 2, outlet node 10;
// - reaches 12 and 13, which no outlet reaches.
std::vector<Row> flow_directed() {
  // Along LENGTH each reach's TNODE_ lies nearer its river's outlet than its FNODE_. From node 1,
  // node 2 is at 500, node 3 at 600, node 4 at 580, node 7 at 610 and node 8 at 630 by the side
  // channel (650 by the cut-off), so the cut-off also drains from 8 to 4. No reach has both ends
  // equally far, which fits the "ties: 0" of the reports. New lengths must keep this order or the
  // expected tables no longer hold.
  return {{"1", "mouth", "2", "1", "500"},        {"2", "main", "3", "2", "100"},
          {"3", "east", "4", "2", "80"},          {"4", "braid a", "5", "3", "50"},
          {"5", "braid b", "5", "3", "60"},       {"6", "head", "6", "5", "40"},
          {"7", "side", "7", "4", "30"},          {"8", "side up", "8", "7", "20"},
          {"9", "cut-off", "8", "4", "70"},       {"10", "river 2", "11", "10", "200"},
          {"11", "river 2 up", "12", "11", "90"}, {"12", "pond", "21", "20", "10"},
          {"13", "pond up", "22", "21", "10"}};
}

// Takes the rows by value, so the caller's network stays as the reference. The numbers in reaches
// are row indexes from 0, not ARC_IDs: in flow_directed() index 4 is ARC_ID 5.
std::vector<Row> turned(std::vector<Row> rows, const std::set<int>& reaches) {
  for (int r : reaches) std::swap(rows[r][kFnode], rows[r][kTnode]);
  return rows;
}

// The names are sorted because directory_iterator promises no order; two listings can then be
// compared directly, and a name's index can pair it with its contents.
std::vector<std::string> folder(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The text of the field at offset (from the deletion flag) of record index.
std::string field_text(const std::string& table, int index, int offset, int width) {
  // Offset 0 is the deletion flag, so the first field starts at 1. The result keeps the field's
  // padding blanks.
  return table.substr(dbf_bytes::record_at(table, size_t(index)) + size_t(offset), size_t(width));
}

// Each test gets a fresh ScratchDir, and the programs run with it as their folder, so the bare
// file names in the arguments mean the tables written through dir.
class Netorient : public ::testing::Test {
 protected:
  RunResult netorient(const std::vector<std::string>& args) {
    return run(NETORIENT_PATH, args, dir.path());
  }
  // The suffix keeps the results of two runs in one folder apart. hab.dbf must have been written
  // before the call.
  RunResult spawnrun(const std::string& topology, const std::string& suffix) {
    return run(SPAWNRUN_PATH,
               {"-t", topology, "-i", "hab.dbf", "-o", "pop" + suffix + ".dbf", "-s",
                "cycles" + suffix + ".dbf", "-p", COHO_SOURCE_DIR "/examples/coho_params.dbf"},
               dir.path());
  }
  ScratchDir dir;
};

TEST_F(Netorient, TurnedReachesComeBackAndSpawnrunGivesTheSameResults) {
  const std::vector<Row> original = flow_directed();
  write_table(dir / "directed.dbf", kTopologyFields, original);
  // Indexes 0, 2, 4, 5, 7 and 10 are ARC_IDs 1, 3, 5, 6, 8 and 11: six turned reaches, among them
  // the outlet reach, one arm of the braid and part of the side channel. The pond's reaches are
  // not turned, since without an outlet nothing would bring them back.
  write_table(dir / "turned.dbf", kTopologyFields, turned(original, {0, 2, 4, 5, 7, 10}));
  std::vector<Row> capacity;
  // One capacity record per reach, all with the same nonzero numbers, so that fish can live in
  // each reach.
  for (const Row& row : original) capacity.push_back({row[0], "2", "1", "9", "6", "3"});
  write_table(dir / "hab.dbf", kCapacityFields, capacity);

  // River 1 is named by its outlet reach and river 2 by its outlet node, so both options are used
  // in one run. Reach 1 comes in turned round, from node 1 to node 2; its outlet end must be found
  // as the end no other reach joins, not read from TNODE_.
  RunResult r = netorient({"-t", "turned.dbf", "-o", "oriented.dbf", "-a", "1", "-n", "10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Loops: the braid and the side channel. River systems: rivers 1 and 2,
  // and reach 12, whose TNODE_ no reach leaves.
  EXPECT_EQ(r.out,
            "outlets: 2 (ARC_ID 1 to node 1; node 10)\n"
            "reaches flipped: 6 of 13\n"
            "reaches no outlet reaches: 2, left as they were (ARC_ID 12, 13)\n"
            "loops: 2\n"
            "ties: 0\n"
            "river systems: 3\n");
  // The tables are compared as bytes, so the order of the records, the NAME and LENGTH texts and
  // the padding of the rewritten node numbers must match too, not just the directions.
  EXPECT_EQ(read_table_undated(dir / "oriented.dbf"), read_table_undated(dir / "directed.dbf"));

  // ASSERT, because the comparisons below need the files of both runs.
  ASSERT_EQ(spawnrun("directed.dbf", "_directed").status, 0);
  ASSERT_EQ(spawnrun("oriented.dbf", "_oriented").status, 0);
  EXPECT_EQ(read_table_undated(dir / "pop_oriented.dbf"),
            read_table_undated(dir / "pop_directed.dbf"));
  EXPECT_EQ(read_table_undated(dir / "cycles_oriented.dbf"),
            read_table_undated(dir / "cycles_directed.dbf"));
  // Fish lived to the end: the comparison compares numbers, not zeros.
  const std::string cycles = read_file(dir / "cycles_directed.dbf");
  // Index 19 is the twentieth record. 1 + 9 + 4 * 16 = 74 skips the deletion flag, 9 bytes of
  // columns and four columns of 16. A change to the layout of the cycles table must be followed
  // here; stod throws if the text it finds there is no number.
  EXPECT_GT(std::stod(field_text(cycles, 19, 1 + 9 + 4 * 16, 16)), 0);  // PRODUCTION
}

// The report lists the first few of many unreached reaches and their count.
TEST_F(Netorient, ReportListsTheFirstFewUnreachedReaches) {
  // With node 10 as the one outlet, the nine reaches of river 1 and the two of the pond are
  // unreached: 9 + 2 = 11. River 1's two loops then drop out of the loop count, while the river
  // systems are still counted over the whole table: 3, as when both outlets are named.
  write_table(dir / "directed.dbf", kTopologyFields, flow_directed());
  RunResult r = netorient({"-t", "directed.dbf", "-o", "oriented.dbf", "-n", "10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "outlets: 1 (node 10)\n"
            "reaches flipped: 0 of 13\n"
            "reaches no outlet reaches: 11, left as they were (ARC_ID 1, 2, 3, ...)\n"
            "loops: 0\n"
            "ties: 0\n"
            "river systems: 3\n");
}

TEST_F(Netorient, LeavesReachesNoOutletReachesAsTheyWere) {
  // Indexes 1 and 12 are ARC_IDs 2 and 13. Reach 2 lies on river 1 and must be turned back; reach
  // 13 belongs to the pond and must keep its wrong direction, so the expected table still has it
  // turned.
  write_table(dir / "turned.dbf", kTopologyFields, turned(flow_directed(), {1, 12}));
  // Both outlets follow a single -n, which covers an option with several values.
  ASSERT_EQ(netorient({"-t", "turned.dbf", "-o", "oriented.dbf", "-n", "1", "10"}).status, 0);
  write_table(dir / "expected.dbf", kTopologyFields, turned(flow_directed(), {12}));
  EXPECT_EQ(read_table_undated(dir / "oriented.dbf"), read_table_undated(dir / "expected.dbf"));
}

// A generated basin of 3,000 reaches, 40% of them turned round at random.
TEST_F(Netorient, GeneratedBasinComesBackByteForByte) {
  // The fixed seed gives the same basin on each run, so a failure can be repeated.
  ASSERT_EQ(run(BASINGEN_PATH, {"-n", "3000", "-seed", "7", "-t", "directed.dbf", "-g", "geo.dbf"},
                dir.path())
                .status,
            0);
  ASSERT_EQ(
      run(REACHCAP_PATH,
          {"-i", "geo.dbf", "-o", "hab.dbf", "-p", COHO_SOURCE_DIR "/examples/habitat_params.dbf"},
          dir.path())
          .status,
      0);
  // basingen's layout: ARC_ID, FNODE_, TNODE_ N 9 0, LENGTH N 12 3.
  const std::string directed = read_file(dir / "directed.dbf");
  // Four fields, and a record of 1 + 9 + 9 + 9 + 12 = 40 bytes with its deletion flag.
  const int reaches = 3000, header = int(dbf_bytes::header_length_for(4)),
            record = 1 + 9 + 9 + 9 + 12;
  // The last byte is the end-of-file mark. This check guards the fixed offsets used below (ARC_ID
  // at 1, FNODE_ at 10, TNODE_ at 19): if basingen's layout changes, the test stops here instead
  // of cutting wrong bytes.
  ASSERT_EQ(directed.size(), size_t(header + reaches * record + 1));
  std::set<std::string> fnodes;
  // The node numbers are kept as padded text. FNODE_ and TNODE_ have the same format here, so
  // equal numbers have equal text and need no parsing.
  for (int i = 0; i < reaches; ++i) fnodes.insert(field_text(directed, i, 10, 9));
  std::vector<std::string> args = {"-t", "turned.dbf", "-o", "oriented.dbf", "-a"};
  std::string turned = directed;
  // The standard fixes the sequence of mt19937 for a given seed, so the same reaches are turned on
  // each run and platform.
  std::mt19937 random(12);
  int flipped = 0;
  // Outlets are looked up in the directed table, not in the copy being turned, where a turned
  // outlet reach would no longer show its outlet in TNODE_.
  for (int i = 0; i < reaches; ++i) {
    // An outlet: its TNODE_ is no reach's FNODE_.
    if (!fnodes.count(field_text(directed, i, 19, 9))) {
      std::string id = field_text(directed, i, 1, 9);
      // The field is padded with blanks on the left; the argument for -a is the bare number.
      args.push_back(id.substr(id.find_first_not_of(' ')));
    }
    if (random() % 10 < 4) {
      // Exchanging the bytes is enough because the two fields are neighbours of the same width and
      // format. With kTopologyFields, whose node fields differ in width, it would produce broken
      // numbers.
      char* at = &turned[header + i * record + 10];
      std::swap_ranges(at, at + 9, at + 9);
      ++flipped;
    }
  }
  std::FILE* file = std::fopen((dir / "turned.dbf").c_str(), "wb");
  ASSERT_EQ(std::fwrite(turned.data(), 1, turned.size(), file), turned.size());
  // Closing writes out what is still buffered, so it must come before netorient opens the table.
  std::fclose(file);

  RunResult r = netorient(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Just this line of the report is checked, since the other counts depend on the generated basin.
  // The count can match only if netorient turns back as many reaches as were turned here.
  EXPECT_NE(r.out.find("reaches flipped: " + std::to_string(flipped) + " of 3000\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_table_undated(dir / "oriented.dbf"), read_table_undated(dir / "directed.dbf"));
  ASSERT_EQ(spawnrun("directed.dbf", "_directed").status, 0);
  ASSERT_EQ(spawnrun("oriented.dbf", "_oriented").status, 0);
  EXPECT_EQ(read_table_undated(dir / "pop_oriented.dbf"),
            read_table_undated(dir / "pop_directed.dbf"));
  EXPECT_EQ(read_table_undated(dir / "cycles_oriented.dbf"),
            read_table_undated(dir / "cycles_directed.dbf"));
}

// Without outlets: each reach downhill, the elevations moving with their
// ends (written in the format of the field they move to); a level reach
// stays as it was.
TEST_F(Netorient, OrientsByElevation) {
  // The two elevation fields differ in type, width and decimals, so the expected texts show that a
  // moved value is formatted anew for the field it lands in.
  const std::vector<DBFFieldDesc> fields = {{"ARC_ID", 'N', 9, 0}, {"FNODE_", 'N', 9, 0},
                                            {"TNODE_", 'N', 9, 0}, {"LENGTH", 'N', 12, 3},
                                            {"Z_FROM", 'N', 8, 2}, {"Z_TO", 'F', 12, 0}};
  write_table(dir / "topo.dbf", fields,
              {{"1", "2", "1", "10", "5", "0"},
               {"2", "2", "3", "10", "5", "9.5"},
               {"3", "4", "3", "10", "9.5", "9.5"}});
  // Reach 2 climbs from 5 at node 2 to 9.5 at node 3 and is turned. The reaches then run 4 to 3, 3
  // to 2 and 2 to 1, which is one river system; before the turn the network ended at both node 1
  // and node 3.
  RunResult r = netorient({"-t", "topo.dbf", "-o", "oriented.dbf", "-e", "Z_FROM", "Z_TO"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "reaches flipped: 1 of 3\n"
            "level reaches: 1, left as they were (ARC_ID 3)\n"
            "river systems: 1\n");
  // In reach 2, 9.5 becomes 9.50 in the N 8 2 field, and 5 becomes 5.00000E+000, which fills the
  // 12 characters of the F field. Reaches 1 and 3 keep their texts as written, such as 9.5 without
  // a second decimal: a reach that is not turned is not reformatted.
  write_table(dir / "expected.dbf", fields,
              {{"1", "2", "1", "10", "5", "0"},
               {"2", "3", "2", "10", "9.50", "5.00000E+000"},
               {"3", "4", "3", "10", "9.5", "9.5"}});
  EXPECT_EQ(read_table_undated(dir / "oriented.dbf"), read_table_undated(dir / "expected.dbf"));
}

// One command line that must fail, run in a folder holding the tables that NetorientFails writes.
struct Failure {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> args;
  // Without the final newline, which the test adds. Where the table library reports first, the
  // text holds two lines.
  std::string message;  // the whole of standard error
};

class NetorientFails : public testing::TestWithParam<Failure> {};

// Each case gets the same set of tables and picks its own by name, so a new case mostly needs just
// an entry in the list below.
TEST_P(NetorientFails, WithOneLineAndWritesNothing) {
  ScratchDir dir;
  write_table(dir / "topo.dbf", kTopologyFields, flow_directed());
  write_table(dir / "empty.dbf", kTopologyFields, {});
  // Reach 2 points away from the outlet at node 1. Turning it would put 100 into an FNODE_ two
  // digits wide.
  write_table(
      dir / "narrow.dbf",
      {{"ARC_ID", 'N', 9, 0}, {"FNODE_", 'N', 2, 0}, {"TNODE_", 'N', 9, 0}, {"LENGTH", 'N', 12, 3}},
      {{"1", "2", "1", "10"}, {"2", "2", "100", "10"}});
  // The second record has ARC_ID 3, so the message must name the ARC_ID and not the record's
  // position.
  write_table(dir / "negative.dbf", kTopologyFields,
              {{"1", "", "2", "1", "10"}, {"3", "", "3", "2", "-5"}});
  // The table most cases name with -o exists already, with a row of its own, so a failed run that
  // replaced or emptied it would show in the comparison at the end.
  write_table(dir / "out.dbf", kTopologyFields, {{"1", "earlier", "2", "1", "1"}});
  // Has a usable field Z, so the case that names Z and LENGTH fails because of LENGTH and not
  // because of a field that is not found.
  write_table(dir / "elevated.dbf",
              {{"ARC_ID", 'N', 9, 0},
               {"FNODE_", 'N', 9, 0},
               {"TNODE_", 'N', 9, 0},
               {"LENGTH", 'N', 12, 3},
               {"Z", 'N', 8, 2}},
              {{"1", "2", "1", "10", "5"}});
  // Records one byte longer than their fields (a writer's padding).
  {
    const std::vector<DBFFieldDesc> fields = {
        {"ARC_ID", 'N', 2, 0}, {"FNODE_", 'N', 2, 0}, {"TNODE_", 'N', 2, 0}, {"LENGTH", 'N', 2, 0}};
    std::string bytes = table_bytes(fields, {{" 1", " 2", " 1", " 5"}, {" 2", " 2", " 3", " 5"}});
    const size_t header = dbf_bytes::header_length_for(4), record = 1 + 4 * 2;
    // The header now gives 10 bytes per record, while the fields and the deletion flag take 1 + 4
    // * 2 = 9.
    dbf_bytes::set_record_length(bytes, uint32_t(record + 1));
    // The later byte goes in first: inserting after record 0 first would shift the end of record
    // 1, and this offset would be one short.
    bytes.insert(header + 2 * record, 1, '#');
    bytes.insert(header + record, 1, '#');
    std::FILE* file = std::fopen((dir / "padded.dbf").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // Taken after the last table is written and before the run, so that a difference can come only
  // from netorient. bytes holds the contents in the order of the names in before.
  std::vector<std::string> before = folder(dir);
  std::vector<std::string> bytes;
  for (const std::string& name : before) bytes.push_back(read_file(dir / name));

  RunResult r = run(NETORIENT_PATH, GetParam().args, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().message + "\n");
  EXPECT_EQ(folder(dir), before);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(read_file(dir / before[i]), bytes[i]) << before[i];
}

// Adds the result table shared by the cases. A case that needs another -o, such as
// result_is_the_input, spells out its arguments instead.
std::vector<std::string> to_out(std::vector<std::string> args) {
  args.insert(args.end(), {"-o", "out.dbf"});
  return args;
}

// The last argument names each test after its Failure, so one case can be picked by name in a test
// filter. Two cases depend on spelling: result_is_the_input writes the same file as ./topo.dbf, so
// comparing the two texts would not catch it, and control_characters expects the escape and bell
// bytes as \x1B and \x07, with the printable characters between them unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetorientFails,
    testing::Values(
        Failure{"unknown_outlet", to_out({"-t", "topo.dbf", "-a", "1", "99"}),
                "netorient: outlet ARC_ID 99 is not in \"topo.dbf\""},
        // Reach 2 runs from node 3 to node 2; other reaches join both.
        Failure{"outlet_joined_at_both_ends", to_out({"-t", "topo.dbf", "-a", "2"}),
                "netorient: outlet ARC_ID 2 is joined to other reaches at both ends (nodes 3 "
                "and 2); name its outlet node with -n instead"},
        Failure{"unknown_outlet_node", to_out({"-t", "topo.dbf", "-n", "77"}),
                "netorient: outlet node 77 is the end of no reach in \"topo.dbf\""},
        Failure{"outlet_not_a_number", to_out({"-t", "topo.dbf", "-a", "1x"}),
                "netorient: outlet ARC_ID \"1x\" is not a number"},
        Failure{"empty_table", to_out({"-t", "empty.dbf", "-a", "1"}),
                "netorient: the topology table \"empty.dbf\" holds no reaches"},
        // Reach 2 must drain to node 2: FNODE_ would have to hold 100.
        Failure{"node_does_not_fit", to_out({"-t", "narrow.dbf", "-a", "1"}),
                "netorient: cannot turn reach ARC_ID 2: 100 does not fit its FNODE_ (N 2 0) "
                "field; widen the field"},
        Failure{"record_bytes_beyond_fields", to_out({"-t", "padded.dbf", "-a", "1"}),
                "netorient: the records of \"padded.dbf\" hold bytes beyond their fields, which "
                "the oriented table could not keep"},
        Failure{"negative_length", to_out({"-t", "negative.dbf", "-a", "1"}),
                "netorient: reach ARC_ID 3 has LENGTH -5; lengths must be 0 or more"},
        Failure{"missing_elevation_field", to_out({"-t", "topo.dbf", "-e", "Z", "LENGTH"}),
                "netorient: DBF Error: Field \"Z\" not found\n"
                "netorient: \"topo.dbf\" (-t) has no field \"Z\""},
        // The network's own fields are no elevations: exchanging them would
        // undo the turn of the nodes or overwrite the ARC_IDs.
        Failure{"nodes_as_elevations", to_out({"-t", "topo.dbf", "-e", "FNODE_", "TNODE_"}),
                "netorient: -e FNODE_: ARC_ID, FNODE_, TNODE_ and LENGTH hold the network; name "
                "the fields that hold the elevations of its ends"},
        Failure{"key_as_elevation", to_out({"-t", "topo.dbf", "-e", "ARC_ID", "LENGTH"}),
                "netorient: -e ARC_ID: ARC_ID, FNODE_, TNODE_ and LENGTH hold the network; name "
                "the fields that hold the elevations of its ends"},
        Failure{"length_as_elevation", to_out({"-t", "elevated.dbf", "-e", "Z", "LENGTH"}),
                "netorient: -e LENGTH: ARC_ID, FNODE_, TNODE_ and LENGTH hold the network; name "
                "the fields that hold the elevations of its ends"},
        // Input bytes that would drive the terminal are shown escaped.
        Failure{"control_characters", to_out({"-t", "topo.dbf", "-a", "1\x1b[2J\x07"}),
                "netorient: outlet ARC_ID \"1\\x1B[2J\\x07\" is not a number"},
        Failure{"missing_table", to_out({"-t", "none.dbf", "-a", "1"}),
                "netorient: DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"
                "netorient: \"none.dbf\" (-t) does not exist"},
        Failure{"result_is_the_input",
                {"-t", "topo.dbf", "-a", "1", "-o", "./topo.dbf"},
                "netorient: result table \"./topo.dbf\" is also the input table of -t"}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Neither a.dbf nor b.dbf exists, so each command line must be refused before a table is opened.
// Such refusals exit with 255, while the failures above, met with a well-formed command line, exit
// with 1.
TEST(NetorientCommandLine, ShowsTheUsageLineOfTheFormItsOptionsCallFor) {
  ScratchDir dir;
  // The part shared by each form of the usage text; the lines for the outlet options follow it and
  // depend on which of them were given.
  const std::string usage = std::string("usage: ") + NETORIENT_PATH + " \n\t-t <topology dbf>" +
                            "\n\t-o <oriented topology dbf>";
  const auto reason = [](const std::string& text) {
    return "netorient: " + text + "; see netorient --help\n";
  };
  RunResult r = run(NETORIENT_PATH, {"-t", "a.dbf", "-o", "b.dbf"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, usage + "\n\t-a <outlet ARC_ID> [...]\n");
  EXPECT_EQ(r.err, reason("name the outlets: -a <outlet ARC_ID>, -n <outlet node>, or -e "
                          "<FNODE_ elevation field> <TNODE_ elevation field>"));
  r = run(NETORIENT_PATH, {"-t", "a.dbf", "-o", "b.dbf", "-e", "Z"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, usage + "\n\t-e <FNODE_ elevation field> <TNODE_ elevation field>\n");
  EXPECT_EQ(r.err, reason("-e needs more values: -e <FNODE_ elevation field> <TNODE_ elevation "
                          "field>"));
  // Both options are shown because both were given, -a before -n whatever their order on the
  // command line. The reason names -a, the one without a value.
  r = run(NETORIENT_PATH, {"-t", "a.dbf", "-o", "b.dbf", "-n", "1", "-a"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, usage + "\n\t-a <outlet ARC_ID> [...]\n\t-n <outlet node> [...]\n");
  EXPECT_EQ(r.err, reason("-a needs a value: -a <outlet ARC_ID> [...]"));
  r = run(NETORIENT_PATH, {"-t", "a.dbf", "-o", "b.dbf", "-a", "1", "-e", "Y", "Z"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, reason("-e finds the outlets from elevations; leave out -a"));
  EXPECT_EQ(folder(dir), std::vector<std::string>{});
}

TEST(NetorientCommandLine, HelpNamesEveryOptionAndTheFieldsItReads) {
  ScratchDir dir;
  RunResult r = run(NETORIENT_PATH, {"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* word :
       {"-t topology.dbf", "-o oriented.dbf", "-a outlet_ARC_ID ...", "-n outlet_node ...",
        "-e fnode_elevation_field tnode_elevation_field", "ARC_ID", "FNODE_", "TNODE_", "LENGTH"}) {
    // Each text is looked for on its own, so the help may be reworded or reordered as long as
    // these remain in it.
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  r = run(NETORIENT_PATH, {"--version"}, dir.path());
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 matches only at the start of the output, so this checks the program's
  // name and leaves the version open.
  EXPECT_EQ(r.out.rfind("netorient ", 0), 0u) << r.out;
}

}  // namespace
