// reachcap run as a program on small tables: the habitat table's bytes, the
// usage line, and what each failure prints and leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dbf/test_header_bytes.h"
#include "reachcap/records.h"
#include "tests/e2e_support.h"

namespace {

// The rows of geo.dbf follow this order, and one test removes a field by its index, so a new field
// must be matched in both places.
const std::vector<DBFFieldDesc> kGeomorphologyFields = {
    {"ARC_ID", 'N', 9, 0},   {"LENGTH", 'N', 10, 3},  {"SLOPE", 'N', 10, 6},
    {"BF_WIDTH", 'N', 8, 3}, {"BF_DEPTH", 'N', 8, 3}, {"SL_WIDTH", 'N', 8, 3},
    {"SL_DEPTH", 'N', 8, 3}, {"WB_WIDTH", 'N', 8, 3}, {"WB_DEPTH", 'N', 8, 3},
    {"D50", 'N', 8, 2}};
// Taken from the program's own layout, so the expected tables follow a change of its field
// formats. The value texts in the tests are spelled out and would not.
const std::vector<DBFFieldDesc> kHabitatFields = habitat_layout();

// The order matters: base in habitat_parameters() is matched to the stages by index and area to
// the units, and the last stage supplies the last parameter in the list.
const char* const kStages[] = {"coho.spawner", "coho.summer0", "coho.winter0", "coho.summer1"};
const char* const kUnits[] = {"pool", "riffle", "glide", "cascade"};

// All habitat parameters: breaks .01 .02 .04 .08 .16; windows width 1-20,
// depth .1-2, D50 2-100; area fractions .4 .3 .2 .1; usable fraction .5;
// density = stage base (.5, 2, 1, .4) x class number. So the weighted density
// of a stage in class c is half its density there.
std::vector<std::pair<std::string, std::string>> habitat_parameters() {
  std::vector<std::pair<std::string, std::string>> p;
  const char* breaks[] = {".01", ".02", ".04", ".08", ".16"};
  const char* area[] = {".4", ".3", ".2", ".1"};
  // One base per entry of kStages, so the stages get different capacities and a mix-up between two
  // of them would show in the results.
  const double base[] = {.5, 2, 1, .4};
  for (int c = 1; c <= 5; ++c)
    p.push_back({"slope" + std::to_string(c) + ".slope_break", breaks[c - 1]});
  // The four fractions add up to 1 in each class. With a usable fraction of .5 this gives the
  // factor of one half: (.4 + .3 + .2 + .1) * .5.
  for (int u = 0; u < 4; ++u)
    for (int c = 1; c <= 5; ++c)
      p.push_back({std::string(kUnits[u]) + ".slope" + std::to_string(c) + ".area_frac", area[u]});
  for (const char* s : kStages)
    for (int c = 1; c <= 5; ++c) {
      const std::string prefix = std::string(s) + ".slope" + std::to_string(c);
      p.push_back({prefix + ".min_width", "1"});
      p.push_back({prefix + ".max_width", "20"});
      p.push_back({prefix + ".min_depth", ".1"});
      p.push_back({prefix + ".max_depth", "2"});
    }
  for (int s = 0; s < 4; ++s)
    for (int c = 1; c <= 5; ++c)
      for (const char* u : kUnits) {
        const std::string prefix = std::string(kStages[s]) + "." + u + ".slope" + std::to_string(c);
        char density[32];
        // For example, summer0 in class 3 gets 2 * 3 = 6, and so a weighted density of 3.
        std::snprintf(density, sizeof density, "%g", base[s] * c);
        p.push_back({prefix + ".usable_frac", ".5"});
        p.push_back({prefix + ".density", density});
      }
  // These come last on purpose: the test of a missing parameter drops the final entry and expects
  // it to be coho.summer1.max_d50.
  for (const char* s : kStages) {
    p.push_back({std::string(s) + ".min_d50", "2"});
    p.push_back({std::string(s) + ".max_d50", "100"});
  }
  return p;
}

// Gives each test its own folder with a complete geo.dbf and hab.params.dbf. A test that needs
// other input writes over one of them before its run.
class ReachcapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    write_table(dir / "geo.dbf", kGeomorphologyFields,
                {// class 3, every stage admitted
                 {"1", "120.5", ".02", "9", "1", "4", ".3", "6", ".5", "30"},
                 // at the last break: no class
                 {"2", "80", ".16", "9", "1", "4", ".3", "6", ".5", "30"},
                 // class 1; winter widths too wide, summer values on the
                 // window bounds
                 {"3", "45.25", ".005", "9", "1", "20", ".1", "25", ".5", "100"}});
    write_parameters(dir / "hab.params.dbf", habitat_parameters());
  }

  RunResult reachcap(const std::vector<std::string>& args) {
    return run(REACHCAP_PATH, args, dir.path());
  }

  ScratchDir dir;
};

TEST_F(ReachcapRun, WritesOneHabitatRecordPerReach) {
  // Two rows of an earlier result. They must be gone afterwards, not kept or added to.
  write_table(dir / "hab.dbf", kHabitatFields, {{"7"}, {"8"}});  // replaced
  RunResult r = reachcap({"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // A capacity is the weighted density times the channel width. Reach 1, class 3: spawner .75 * 6
  // = 4.5, summer0 3 * 4 = 12, winter0 1.5 * 6 = 9, summer1 .6 * 4 = 2.4, so spawner and winter
  // use WB_WIDTH and the summers SL_WIDTH. Its slope .02 equals the second break and counts as the
  // class above it. Reach 3, class 1, gets 1 * 20 and .2 * 20 in summer because window bounds are
  // inclusive, and 0 where its width of 25 exceeds 20. Reach 2 has no class, yet still gets a
  // record.
  EXPECT_EQ(
      read_table_undated(dir / "hab.dbf"),
      table_bytes(kHabitatFields, {{"        1", "  120.500", "      4.50000", "      1.00000",
                                    "     12.00000", "      9.00000", "      2.40000"},
                                   {"        2", "   80.000", "       .00000", "      1.00000",
                                    "       .00000", "       .00000", "       .00000"},
                                   {"        3", "   45.250", "       .00000", "      1.00000",
                                    "     20.00000", "       .00000", "      4.00000"}}));
}

TEST_F(ReachcapRun, EmptyGeomorphologyGivesEmptyHabitatTable) {
  // Replaces the fixture's three reaches. No reaches is valid input, not an error: the result is a
  // table with its header and no records.
  write_table(dir / "geo.dbf", kGeomorphologyFields, {});
  RunResult r = reachcap({"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_table_undated(dir / "hab.dbf"), table_bytes(kHabitatFields, {}));
}

TEST_F(ReachcapRun, FirstParameterTableWins) {
  // Holds a single name, so the remaining parameters must come from the second table. It lowers
  // the limit from 20 to 5, below reach 1's width of 6, so the winning table decides between 4.5
  // and 0.
  write_parameters(dir / "first.dbf", {{"coho.spawner.slope3.max_width", "5"}});
  RunResult r =
      reachcap({"-p", "first.dbf", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Reach 1 (WB_WIDTH 6) no longer fits the spawner window of class 3.
  std::string bytes = read_file(dir / "hab.dbf");
  // The spawner capacity of the first record: past the header of seven fields, the deletion flag,
  // and ARC_ID and LENGTH with 9 bytes each.
  EXPECT_EQ(bytes.substr(dbf_bytes::header_length_for(7) + 1 + 18, 13), "       .00000");
}

TEST_F(ReachcapRun, CommandLineThatDoesNotFitPrintsUsage) {
  // The files named here exist and are valid, so the command line alone can be the cause. The last
  // case is complete apart from -v: an unknown option is refused, not skipped.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing -i <geomorphology dbf>"},
      {{"-i", "geo.dbf", "-p", "hab.params.dbf"}, "missing -o <coho habitat dbf>"},
      {{"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf", "-v"}, "unknown option -v"}};
  for (const auto& [args, reason] : cases) {
    RunResult r = reachcap(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, reason + "; see reachcap --help\n");
    EXPECT_EQ(r.out, std::string("usage: ") + REACHCAP_PATH +
                         " \n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p "
                         "<habparams dbf> [...]\n");
    // A refused command line must not even create the result table.
    EXPECT_FALSE(file_exists(dir / "hab.dbf"));
  }
}

TEST_F(ReachcapRun, GeomorphologyWithoutBankfullWidthFailsBeforeOutput) {
  std::vector<DBFFieldDesc> fields = kGeomorphologyFields;
  // Index 3 is BF_WIDTH. The table also has no records, so the error has to come from looking up
  // the field, not from reading a reach.
  fields.erase(fields.begin() + 3);
  write_table(dir / "geo.dbf", fields, {});
  RunResult r = reachcap({"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "DBF Error: Field \"BF_WIDTH\" not found\n\"geo.dbf\" (-i) has no field \"BF_WIDTH\"\n");
  EXPECT_FALSE(file_exists(dir / "hab.dbf"));
}

TEST_F(ReachcapRun, MissingParameterLeavesTheEarlierHabitatTable) {
  // Makes the earlier result that the failing run below must leave in place.
  ASSERT_EQ(reachcap({"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"}).status, 0);
  auto values = habitat_parameters();
  // Dropping the last name read means the run fails as late as it can while reading parameters,
  // when the others have already been found.
  values.pop_back();  // coho.summer1.max_d50, the last name read
  write_parameters(dir / "hab.params.dbf", values);
  // Taken after the shortened parameter table is written, so that this change is not counted.
  // Comparing the whole folder also catches a leftover temporary file, not just a changed hab.dbf.
  const auto before = folder_snapshot(dir.path());
  RunResult r = reachcap({"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing parameter: \"coho.summer1.max_d50\"\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// Each failure's line, then the reason and the option that named the file.
TEST_F(ReachcapRun, TableErrorsNameThePath) {
  // Each unnamed stream closes at the end of its statement, so the files are complete before
  // reachcap runs. The binary contents below are built with explicit lengths because a plain
  // literal would end at its first zero byte.
  std::fstream(dir / "geo.csv", std::ios::out) << "ARC_ID,BF_WIDTH\n1,2.5\n";
  std::fstream(dir / "empty.dbf", std::ios::out);
  std::filesystem::create_directory(dir / "folder.dbf");
  // A shapefile's index: file code 9994 big-endian, then a 96-byte header.
  std::fstream(dir / "lines.shx", std::ios::out | std::ios::binary)
      << std::string("\x00\x00\x27\x0A", 4) << std::string(96, '\0');
  // A GeoPackage's first bytes: the SQLite header string, its application id
  // at offset 68.
  std::fstream(dir / "lines.gpkg", std::ios::out | std::ios::binary)
      << std::string("SQLite format 3\0", 16) << std::string(52, '\0') << "GPKG"
      << std::string(28, '\0');
  // err is the whole of standard error: the table library's line, then the line that gives the
  // reason and the option. Both show the path just as it was typed.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-i", "geo.csv", "-o", "hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"geo.csv\" in mode \"read_only\"\n"
       "\"geo.csv\" (-i) is a CSV file, not a dBase table: make one with dbfmake\n"},
      {{"-i", "lines.shx", "-o", "hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"lines.shx\" in mode \"read_only\"\n"
       "\"lines.shx\" (-i) holds a shapefile's shapes, not its table: name the .dbf file "
       "beside it\n"},
      {{"-i", "lines.gpkg", "-o", "hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"lines.gpkg\" in mode \"read_only\"\n"
       "\"lines.gpkg\" (-i) is a GeoPackage, not a dBase table: netbuild reads stream layers\n"},
      {{"-i", "geo.dbf", "-o", "hab.dbf", "-p", "empty.dbf"},
       "DBF Error: Unable to open \"empty.dbf\" in mode \"read_only\"\n"
       "\"empty.dbf\" (-p) is an empty file\n"},
      {{"-i", "folder.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"folder.dbf\" in mode \"read_only\"\n"
       "\"folder.dbf\" (-i) is a folder, not a table\n"},
      // A device that is always full: the records' first block fails.
      {{"-i", "geo.dbf", "-o", "/dev/full", "-p", "hab.params.dbf"},
       "DBF Error: Unable to write record 0 of \"/dev/full\"\n"
       "\"/dev/full\" (-o) cannot be written: the disk is full\n"},
      {{"-i", "none.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"
       "\"none.dbf\" (-i) does not exist\n"},
      {{"-i", "geo.dbf", "-o", "hab.dbf", "-p", "none.dbf"},
       "DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"
       "\"none.dbf\" (-p) does not exist\n"},
      {{"-i", "geo.dbf", "-o", "nodir/hab.dbf", "-p", "hab.params.dbf"},
       "DBF Error: Unable to open \"nodir/hab.dbf\" in mode \"create_new\"\n"
       "\"nodir/hab.dbf\" (-o) cannot be created: the folder nodir/ does not exist\n"},
  };
  // The cases share one folder and none may leave hab.dbf behind, so a case that did would also
  // fail those after it. The /dev/full case relies on the Linux device that opens normally and
  // refuses writes for lack of space.
  for (const Case& c : cases) {
    RunResult r = reachcap(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(dir / "hab.dbf"));
  }
}

}  // namespace
