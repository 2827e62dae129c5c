// End-to-end tests of the tools: each test runs the built programs in a
// fresh temporary directory and checks exit status, output streams and the
// tables they write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/scratch_dir.h"
#include "dbf/typed_table.h"
#include "reachcap/records.h"
#include "spawnrun/records.h"
#include "streamlayer/line_file.h"

namespace {

namespace fs = std::filesystem;

template <typename Row>
std::vector<Row> read_rows(const fs::path& path) {
  DBFTable table(path.string(), read_only);
  TypedTable<Row> typed(table);
  std::vector<Row> rows(size_t(typed.size()));
  for (int32_t i = 0; i < typed.size(); ++i) typed.read(i, rows[size_t(i)]);
  return rows;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class ToolsTest : public testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir_ / name; }

  // Runs program with arguments (shell words) in the temporary directory,
  // input on standard input.
  Outcome run(const char* program, const std::string& arguments, const std::string& input = "") {
    std::ofstream(path("stdin.txt"), std::ios::binary) << input;
    const std::string command = "cd '" + dir_.string() + "' && '" + program + "' " + arguments +
                                " < stdin.txt > stdout.txt 2> stderr.txt";
    const int raw = std::system(command.c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(path("stdout.txt")),
                   file_text(path("stderr.txt"))};
  }

  ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// --- basingen ---------------------------------------------------------------

TEST_F(ToolsTest, BasingenIsDeterministicForASeed) {
  ASSERT_EQ(run(BASINGEN_PATH, "-n 500 -seed 42 -t a_t.dbf -g a_g.dbf").status, 0);
  ASSERT_EQ(run(BASINGEN_PATH, "-g b_g.dbf -t b_t.dbf -seed 42 -n 500").status, 0);
  ASSERT_EQ(run(BASINGEN_PATH, "-n 500 -seed 43 -t c_t.dbf -g c_g.dbf").status, 0);
  // Bytes 1-3 hold the date of writing.
  auto body = [&](const char* name) { return file_text(path(name)).substr(4); };
  EXPECT_EQ(body("a_t.dbf"), body("b_t.dbf"));
  EXPECT_EQ(body("a_g.dbf"), body("b_g.dbf"));
  EXPECT_NE(body("a_t.dbf"), body("c_t.dbf"));
  EXPECT_NE(body("a_g.dbf"), body("c_g.dbf"));
}

class BasingenNetworkTest : public ToolsTest, public testing::WithParamInterface<int> {};

// The tables hold the requested arcs, row for row the same arcs in both; the
// network is a forest: node ids unique per upper end, and every arc reaches
// an outlet by walking downstream. Each tree is a coastal basin of 50 to
// 2,000 arcs (a remainder below 50 joins the last one), or all the arcs when
// there are fewer than 50.
TEST_P(BasingenNetworkTest, WritesAConnectedDendriticNetwork) {
  const int arcs = GetParam();
  const Outcome r = run(BASINGEN_PATH, "-n " + std::to_string(arcs) + " -seed 9 -t t.dbf -g g.dbf");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::vector<TopologyRecord> topology = read_rows<TopologyRecord>(path("t.dbf"));
  const std::vector<GeomorphologyRecord> geomorphology =
      read_rows<GeomorphologyRecord>(path("g.dbf"));
  ASSERT_EQ(topology.size(), size_t(arcs));
  ASSERT_EQ(geomorphology.size(), size_t(arcs));

  // Index of the arc each arc drains into, or -1 for an outlet.
  std::map<double, int64_t> arc_at_fnode;
  std::set<double> ids;
  int mismatched_rows = 0;
  for (size_t i = 0; i < topology.size(); ++i) {
    EXPECT_TRUE(arc_at_fnode.emplace(topology[i].FNODE_, int64_t(i)).second) << "FNODE_ repeated";
    EXPECT_TRUE(ids.insert(topology[i].ARC_ID).second) << "ARC_ID repeated";
    if (geomorphology[i].ARC_ID != topology[i].ARC_ID ||
        geomorphology[i].LENGTH != topology[i].LENGTH) {
      ++mismatched_rows;
    }
  }
  EXPECT_EQ(mismatched_rows, 0);
  std::vector<int64_t> downstream(topology.size(), -1);
  for (size_t i = 0; i < topology.size(); ++i) {
    const auto it = arc_at_fnode.find(topology[i].TNODE_);
    if (it != arc_at_fnode.end()) downstream[i] = it->second;
  }

  // Every walk downstream ends at an outlet: a walk that meets an arc of its
  // own path has found a ring. outlet_of[i] is the outlet arc i drains to.
  std::vector<int64_t> outlet_of(topology.size(), -1);
  std::map<int64_t, int64_t> basin_arcs;
  for (size_t start = 0; start < topology.size(); ++start) {
    std::vector<int64_t> path;
    std::set<int64_t> on_path;
    int64_t at = int64_t(start);
    while (outlet_of[size_t(at)] < 0 && downstream[size_t(at)] >= 0) {
      ASSERT_TRUE(on_path.insert(at).second) << "ring below arc " << topology[start].ARC_ID;
      path.push_back(at);
      at = downstream[size_t(at)];
    }
    const int64_t outlet = outlet_of[size_t(at)] >= 0 ? outlet_of[size_t(at)] : at;
    outlet_of[size_t(at)] = outlet;
    for (int64_t arc : path) outlet_of[size_t(arc)] = outlet;
  }
  for (int64_t outlet : outlet_of) ++basin_arcs[outlet];
  for (const auto& basin : basin_arcs) {
    EXPECT_GE(basin.second, std::min(arcs, 50));
    EXPECT_LE(basin.second, 2049);
  }

  // Narrower and shallower at lower flow; compared with a margin, as each
  // value is rounded to 3 decimals.
  int implausible = 0;
  for (const GeomorphologyRecord& g : geomorphology) {
    const bool plausible = g.LENGTH >= 10 && g.LENGTH <= 10000 && g.SLOPE > 0 && g.SLOPE < 1 &&
                           g.D50 > 0 && g.SL_WIDTH > 0 && g.SL_DEPTH > 0 &&
                           g.SL_WIDTH <= g.WB_WIDTH + 0.001 && g.WB_WIDTH <= g.BF_WIDTH + 0.001 &&
                           g.SL_DEPTH <= g.WB_DEPTH + 0.001 && g.WB_DEPTH <= g.BF_DEPTH + 0.001;
    if (!plausible) ++implausible;
  }
  EXPECT_EQ(implausible, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BasingenNetworkTest, testing::Values(1, 2, 49, 1234, 120000));

TEST_F(ToolsTest, BasingenChannelsWidenAndFlattenDownstream) {
  ASSERT_EQ(run(BASINGEN_PATH, "-n 3000 -seed 5 -t t.dbf -g g.dbf").status, 0);
  const std::vector<TopologyRecord> topology = read_rows<TopologyRecord>(path("t.dbf"));
  const std::vector<GeomorphologyRecord> geomorphology =
      read_rows<GeomorphologyRecord>(path("g.dbf"));
  std::set<double> fnodes, tnodes;
  for (const TopologyRecord& arc : topology) {
    fnodes.insert(arc.FNODE_);
    tnodes.insert(arc.TNODE_);
  }
  // Sources (nothing drains into them) against the widest outlet.
  double source_width = 0, source_slope = 0, outlet_width = 0;
  int sources = 0;
  for (size_t i = 0; i < topology.size(); ++i) {
    if (tnodes.count(topology[i].FNODE_) == 0) {
      source_width += geomorphology[i].BF_WIDTH;
      source_slope += geomorphology[i].SLOPE;
      ++sources;
    }
    if (fnodes.count(topology[i].TNODE_) == 0) {
      outlet_width = std::max(outlet_width, geomorphology[i].BF_WIDTH);
    }
  }
  ASSERT_GT(sources, 300);
  EXPECT_LT(source_width / sources, 4.0);
  EXPECT_GT(source_slope / sources, 0.03);
  EXPECT_GT(outlet_width, 20.0);
}

TEST_F(ToolsTest, BasingenErrors) {
  const std::string usage =
      std::string("usage: ") + BASINGEN_PATH +
      " \n\t-n <arcs>\n\t-seed <seed>\n\t-t <topology dbf>\n\t-g <geomorphology dbf>\n"
      "optional:\n\t-l <stream lines gpkg or shp>\n";
  {
    const Outcome r = run(BASINGEN_PATH, "-n 10 -seed 1 -t t.dbf");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "basingen: missing -g <geomorphology dbf>; see basingen --help\n");
    EXPECT_FALSE(fs::exists(path("t.dbf")));
  }
  {
    const Outcome r = run(BASINGEN_PATH, "-n 0 -seed 1 -t t.dbf -g g.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "basingen: -n takes a whole number of arcs from 1 to 99999999, not \"0\"\n");
    EXPECT_FALSE(fs::exists(path("t.dbf")));
  }
  {
    const Outcome r = run(BASINGEN_PATH, "-n 1e3 -seed 1 -t t.dbf -g g.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "basingen: -n takes a whole number of arcs from 1 to 99999999, not \"1e3\"\n");
  }
  {
    // -5 is a value, not an option.
    const Outcome r = run(BASINGEN_PATH, "-n 10 -seed -5 -t t.dbf -g g.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "basingen: -seed takes a whole number from 0 to 18446744073709551615, not \"-5\"\n");
  }
  {
    const Outcome r = run(BASINGEN_PATH, "-n 10 -seed 1 -t t.dbf -g no/such/dir/g.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "basingen: DBF Error: Unable to open \"no/such/dir/g.dbf\" in mode \"create_new\"\n"
              "basingen: \"no/such/dir/g.dbf\" (-g) cannot be created: the folder no/such/dir/ "
              "does not exist\n");
  }
  {
    // The lines' attribute table would be the topology table.
    const Outcome r = run(BASINGEN_PATH, "-n 10 -seed 1 -t c.dbf -g d.dbf -l ./c.shp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "basingen: result table \"./c.dbf\" is also the result table of -t\n");
    EXPECT_FALSE(fs::exists(path("c.dbf")));
    EXPECT_FALSE(fs::exists(path("d.dbf")));
  }
}

// With -l the tables are those of the same run without it, and every arc
// has a line as long as its LENGTH that ends where its downstream arc's
// begins.
TEST_F(ToolsTest, BasingenStreamLines) {
  ASSERT_EQ(run(BASINGEN_PATH, "-n 3000 -seed 4 -t t.dbf -g g.dbf").status, 0);
  fs::rename(path("t.dbf"), path("t0.dbf"));
  fs::rename(path("g.dbf"), path("g0.dbf"));
  const Outcome r = run(BASINGEN_PATH, "-n 3000 -seed 4 -t t.dbf -g g.dbf -l s.shp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // Bytes 1 to 3 hold the date.
  EXPECT_EQ(file_text(path("t.dbf")).substr(4), file_text(path("t0.dbf")).substr(4));
  EXPECT_EQ(file_text(path("g.dbf")).substr(4), file_text(path("g0.dbf")).substr(4));

  const std::vector<TopologyRecord> topology = read_rows<TopologyRecord>(path("t.dbf"));
  const LineParts lines = read_stream_lines(path("s.shp").string());
  ASSERT_EQ(lines.size(), topology.size());
  std::map<double, size_t> line_of;
  for (size_t i = 0; i < size_t(lines.size()); ++i) line_of[lines.arc_id[i]] = i;
  std::map<double, size_t> arc_from;  // FNODE_ -> arc
  for (size_t i = 0; i < topology.size(); ++i) arc_from[topology[i].FNODE_] = i;
  for (const TopologyRecord& arc : topology) {
    ASSERT_EQ(line_of.count(arc.ARC_ID), 1u);
    const size_t l = line_of[arc.ARC_ID];
    double length = 0;
    for (size_t p = lines.begin(l) + 1; p < size_t(lines.end(l)); ++p) {
      length += std::hypot(lines.x[p] - lines.x[p - 1], lines.y[p] - lines.y[p - 1]);
    }
    EXPECT_NEAR(length, arc.LENGTH, 1e-6);
    auto down = arc_from.find(arc.TNODE_);
    if (down == arc_from.end()) continue;  // an outlet
    const size_t d = line_of[topology[down->second].ARC_ID];
    EXPECT_EQ(lines.x[lines.end(l) - 1], lines.x[lines.begin(d)]);
    EXPECT_EQ(lines.y[lines.end(l) - 1], lines.y[lines.begin(d)]);
  }

  // The shapefile's reference system in its .prj; a GeoPackage by the
  // name's extension, the same lines in the same system.
  EXPECT_NE(file_text(path("s.prj")).find("\"WGS_1984_UTM_Zone_10N\""), std::string::npos)
      << file_text(path("s.prj"));
  const Outcome g = run(BASINGEN_PATH, "-n 3000 -seed 4 -t t.dbf -g g.dbf -l s.GPKG");
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_EQ(g.out + g.err, "");
  const LineParts packaged = read_stream_lines(path("s.GPKG").string());
  EXPECT_EQ(packaged.x, lines.x);
  EXPECT_EQ(packaged.y, lines.y);
  EXPECT_NE(file_text(path("s.GPKG")).find("WGS 84 / UTM zone 10N"), std::string::npos);
  EXPECT_FALSE(fs::exists(path("s.GPKG.shp")));
}

// --- dbfmake and dbfview ----------------------------------------------------

TEST_F(ToolsTest, DbfmakeThenDbfviewRoundTrips) {
  // CR LF endings, an empty line, quoted values with a comma, a quote and a
  // line break, leading blanks kept in text and dropped from numbers, an
  // empty number left blank.
  const std::string csv =
      "NAME:C:12, VALUE:N:12:4,RATE:F:12,NOTE:C:16\r\n"
      "alpha,1.5,2.5e-3,\"a, b\"\r\n"
      "\r\n"
      "  beta, -20 ,1e6,\"say \"\"hi\"\"\nagain\"\r\n"
      "gamma,,0,\n";
  const Outcome made = run(DBFMAKE_PATH, "-i - -o t.dbf", csv);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.err, "");

  DBFTable table(path("t.dbf").string(), read_only);
  ASSERT_EQ(table.fields().size(), 4u);
  EXPECT_EQ(table.fields()[1].name, "VALUE");
  EXPECT_EQ(table.fields()[1].type, 'N');
  EXPECT_EQ(table.fields()[1].width, 12);
  EXPECT_EQ(table.fields()[1].decimals, 4);
  EXPECT_EQ(table.fields()[2].type, 'F');
  EXPECT_EQ(table.record_count(), 3);

  const Outcome viewed = run(DBFVIEW_PATH, "t.dbf");
  EXPECT_EQ(viewed.status, 0);
  EXPECT_EQ(viewed.err, "");
  EXPECT_EQ(viewed.out,
            "NAME,VALUE,RATE,NOTE\n"
            "alpha,1.5000,0.25000E-002,\"a, b\"\n"
            "  beta,-20.0000,1.00000E+006,\"say \"\"hi\"\"\nagain\"\n"
            "gamma,,0.00000E+000,\n");
}

// A blank value of a one-field table would make an empty line, which CSV
// readers skip: it is written as "", and dbfmake reads it back as a record.
TEST_F(ToolsTest, DbfviewKeepsBlankRecordsOfOneFieldAsLines) {
  const std::string csv = "NOTE:C:8\nx\n\"\"\n\"\"\ny\n";
  ASSERT_EQ(run(DBFMAKE_PATH, "-i - -o t.dbf", csv).status, 0);
  EXPECT_EQ(DBFTable(path("t.dbf").string(), read_only).record_count(), 4);
  const Outcome viewed = run(DBFVIEW_PATH, "t.dbf");
  EXPECT_EQ(viewed.status, 0);
  EXPECT_EQ(viewed.out, "NOTE\nx\n\"\"\n\"\"\ny\n");
  // Two fields, both blank: the comma keeps the line.
  ASSERT_EQ(run(DBFMAKE_PATH, "-i - -o u.dbf", "A:C:2,B:N:4:0\n,\n").status, 0);
  EXPECT_EQ(run(DBFVIEW_PATH, "u.dbf").out, "A,B\n,\n");
}

// A spreadsheet export: byte-order mark, CR LF, plain names beside one
// declaration. Fields worked out by hand from the values: ARC_ID needs a
// sign and two digits; VALUE four whole digits, a sign and the five
// decimals of -1.25e-3; CODE keeps the zeros of 007 as text; an empty column
// is one blank character.
TEST_F(ToolsTest, DbfmakeChoosesFieldsFromPlainNames) {
  const std::string csv =
      "\xEF\xBB\xBF"
      "ARC_ID,NAME,VALUE,NOTE,CODE,BLANK,RATE:N:8:2\r\n"
      "1,fraction_female,0.5,\"a, \"\"b\"\"\",007,,1\r\n"
      "12,eggs_per_female,2500,x,12,,2.5\r\n"
      "-3,ocean_survival,-1.25e-3,,3,,\r\n";
  const Outcome made = run(DBFMAKE_PATH, "-i - -o t.dbf", csv);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");

  DBFTable table(path("t.dbf").string(), read_only);
  const std::vector<DBFFieldDesc> expected = {
      {"ARC_ID", 'N', 3, 0}, {"NAME", 'C', 15, 0}, {"VALUE", 'N', 11, 5}, {"NOTE", 'C', 6, 0},
      {"CODE", 'C', 3, 0},   {"BLANK", 'C', 1, 0}, {"RATE", 'N', 8, 2}};
  ASSERT_EQ(table.fields().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const DBFFieldDesc& f = table.fields()[i];
    EXPECT_EQ(f.name, expected[i].name);
    EXPECT_EQ(f.type, expected[i].type) << f.name;
    EXPECT_EQ(f.width, expected[i].width) << f.name;
    EXPECT_EQ(f.decimals, expected[i].decimals) << f.name;
  }
  EXPECT_EQ(run(DBFVIEW_PATH, "t.dbf").out,
            "ARC_ID,NAME,VALUE,NOTE,CODE,BLANK,RATE\n"
            "1,fraction_female,.50000,\"a, \"\"b\"\"\",007,,1.00\n"
            "12,eggs_per_female,2500.00000,x,12,,2.50\n"
            "-3,ocean_survival,-.00125,,3,,\n");
}

// Empty columns after the last named one, as spreadsheets save them, are
// left out; a column that mixes texts and comma numbers stays text.
TEST_F(ToolsTest, DbfmakeLeavesOutTrailingEmptyColumns) {
  ASSERT_EQ(run(DBFMAKE_PATH, "-i - -o plain.dbf", "A,NOTE\n1,\"1,5\"\n2,x\n").status, 0);
  const Outcome made = run(DBFMAKE_PATH, "-i - -o t.dbf", "A,NOTE,,\r\n1,\"1,5\",,\r\n2,x,,\r\n");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");
  // The same table but for the date of writing in bytes 1 to 3.
  EXPECT_EQ(file_text(path("t.dbf")).substr(4), file_text(path("plain.dbf")).substr(4));
  EXPECT_EQ(run(DBFVIEW_PATH, "t.dbf").out, "A,NOTE\n1,\"1,5\"\n2,x\n");
}

// A table holding UTF-8 text gets a code page file beside it that says so;
// one of ASCII alone does not.
TEST_F(ToolsTest, DbfmakeWritesACodePageForUtf8Text) {
  ASSERT_EQ(run(DBFMAKE_PATH, "-i - -o ascii.dbf", "NAME\nRio\n").status, 0);
  EXPECT_FALSE(fs::exists(path("ascii.cpg")));
  const Outcome made =
      run(DBFMAKE_PATH, "-i - -o rivers.dbf", "NAME,V\nR\xC3\xADo Ba\xC3\xB1o,1\n");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");
  EXPECT_EQ(file_text(path("rivers.cpg")), "UTF-8");
  EXPECT_EQ(run(DBFVIEW_PATH, "rivers.dbf").out, "NAME,V\nR\xC3\xADo Ba\xC3\xB1o,1\n");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path(".")))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"ascii.dbf", "rivers.dbf", "rivers.cpg", "stdin.txt",
                                          "stdout.txt", "stderr.txt"}));
}

// Plain-named numeric columns worked out by hand: DEPTH's negative value
// comes before a positive one and still gets its sign's character (N 3 0);
// COUNT's blanks-only value leaves it numeric (N 1 0) with that record
// blank; LEVEL's only value is two blanks, which its text field (C 2)
// holds as they are.
TEST_F(ToolsTest, DbfmakeKeepsSignsAndBlanksOfPlainNumericColumns) {
  const Outcome made = run(DBFMAKE_PATH, "-i - -o t.dbf", "DEPTH,COUNT,LEVEL\n-12,4,\n5,   ,  \n");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");
  DBFTable table(path("t.dbf").string(), read_only);
  const std::vector<DBFFieldDesc> expected = {
      {"DEPTH", 'N', 3, 0}, {"COUNT", 'N', 1, 0}, {"LEVEL", 'C', 2, 0}};
  ASSERT_EQ(table.fields().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const DBFFieldDesc& f = table.fields()[i];
    EXPECT_EQ(f.type, expected[i].type) << f.name;
    EXPECT_EQ(f.width, expected[i].width) << f.name;
    EXPECT_EQ(f.decimals, expected[i].decimals) << f.name;
  }
  EXPECT_EQ(run(DBFVIEW_PATH, "t.dbf").out, "DEPTH,COUNT,LEVEL\n-12,4,\n5,,\n");
}

TEST_F(ToolsTest, DbfviewPrintsBasingenTables) {
  ASSERT_EQ(run(BASINGEN_PATH, "-n 3 -seed 1 -t t.dbf -g g.dbf").status, 0);
  const Outcome r = run(DBFVIEW_PATH, "t.dbf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "ARC_ID,FNODE_,TNODE_,LENGTH");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 2), "1,");
}

// A tab, an escape sequence and a carriage return in a value reach the
// terminal as \xHH; the line feed stays inside the quotes.
TEST_F(ToolsTest, DbfviewShowsControlBytesEscaped) {
  ASSERT_EQ(run(DBFMAKE_PATH, "-i - -o t.dbf", "NOTE,X\n\"a\tb\x1b[31m\r\nc\",1\nplain,2\n").status,
            0);
  const Outcome r = run(DBFVIEW_PATH, "t.dbf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "NOTE,X\n\"a\\x09b\\x1B[31m\\x0D\nc\",1\nplain,2\n");
}

// A GeoPackage given as a table is named as one, and none of its bytes are
// printed.
TEST_F(ToolsTest, DbfviewRefusesAGeoPackage) {
  ASSERT_EQ(run(BASINGEN_PATH, "-n 3 -seed 1 -t t.dbf -g g.dbf -l lines.gpkg").status, 0);
  const Outcome r = run(DBFVIEW_PATH, "lines.gpkg");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "dbfview: DBF Error: Unable to open \"lines.gpkg\" in mode \"read_only\"\n"
            "dbfview: \"lines.gpkg\" is a GeoPackage, not a dBase table: netbuild reads stream "
            "layers\n");
}

struct MakeErrorCase {
  const char* label;
  const char* csv;
  const char* message;
};

void PrintTo(const MakeErrorCase& t, std::ostream* os) { *os << t.label; }

// A plain-named text column one character wider than a text field holds.
const std::string kLongTextCsv = "A,NOTE\nx," + std::string(255, 'n') + "\n";
const char* const kLongText = kLongTextCsv.c_str();

// 2,047 one-character columns: one more than a table's header holds.
std::string many_columns_csv() {
  std::string header, row;
  for (int c = 1; c <= 2047; ++c) {
    header += (c > 1 ? ",F" : "F") + std::to_string(c);
    row += c > 1 ? ",1" : "1";
  }
  return header + "\n" + row + "\n";
}
const std::string kManyColumnsCsv = many_columns_csv();

class DbfmakeErrorTest : public ToolsTest, public testing::WithParamInterface<MakeErrorCase> {};

TEST_P(DbfmakeErrorTest, ReportsTheLineAndWritesNoTable) {
  const MakeErrorCase& t = GetParam();
  std::ofstream(path("in.csv"), std::ios::binary) << t.csv;
  const Outcome made = run(DBFMAKE_PATH, "-i in.csv -o t.dbf");
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.err, std::string("dbfmake: ") + t.message + "\n");
  EXPECT_FALSE(fs::exists(path("t.dbf")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DbfmakeErrorTest,
    testing::Values(
        MakeErrorCase{"empty", "", "the input is empty; it needs a header line"},
        // What a spreadsheet in a European language saves.
        MakeErrorCase{"plain_decimal_comma", "V\n1\n\"0,05\"\n",
                      "line 3, column 1 (V): \"0,05\" looks like a decimal comma; write 0.05, or "
                      "save the file with a point as the decimal separator"},
        MakeErrorCase{"declared_decimal_comma", "V:N:8:3\n\" -1,5\"\n",
                      "line 2, column 1 (V): \" -1,5\" looks like a decimal comma; write -1.5, or "
                      "save the file with a point as the decimal separator"},
        MakeErrorCase{"semicolons", "NAME;VALUE\nocean_survival;0,05\n",
                      "line 1: \"NAME;VALUE\": the values are separated by semicolons; dbfmake "
                      "reads commas: save the file as CSV with commas between values (and a "
                      "point as the decimal separator)"},
        MakeErrorCase{"value_under_no_name", "A,B,,\n1,2,,\n3,4,x,\n",
                      "line 3, column 3: \"x\" stands in a column with no field name; name the "
                      "column or delete it"},
        MakeErrorCase{"no_width", "NAME:C\n",
                      "line 1, column 1: field \"NAME:C\": not three or four parts; write "
                      "NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a plain name"},
        MakeErrorCase{"bad_type", "NAME:D:8\n",
                      "line 1, column 1: field \"NAME:D:8\": the type is C, N or F; write "
                      "NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a plain name"},
        MakeErrorCase{"long_name", "VERY_LONG_NAME:N:8\n",
                      "line 1, column 1: field \"VERY_LONG_NAME:N:8\": a name is a letter, then "
                      "letters, digits or underscores, 10 characters at most; write "
                      "NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a plain name"},
        MakeErrorCase{"wide", "V:N:255\n",
                      "line 1, column 1: field \"V:N:255\": the width runs from 1 to 254; write "
                      "NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a plain name"},
        MakeErrorCase{"decimals", "V:N:4:3\n",
                      "line 1, column 1: field \"V:N:4:3\": decimals leave room for a digit and "
                      "the point; write NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a "
                      "plain name"},
        MakeErrorCase{"twice", "V:N:4,V:C:4\n", "line 1, column 2: field V is named twice"},
        MakeErrorCase{"too_few", "A:C:4,B:N:4\nx,1\ny\n",
                      "line 3: 1 value where the header names 2 fields"},
        MakeErrorCase{"too_many", "A:C:4\n\nx,1\n",
                      "line 3: 2 values where the header names 1 field"},
        MakeErrorCase{"not_number", "A:N:8:2\n1.5.2\n",
                      "line 2, column 1 (A): \"1.5.2\" is not a number"},
        MakeErrorCase{"no_fit", "A:N:6:2\n1000\n",
                      "line 2, column 1 (A): 1000 does not fit 6 characters with 2 decimals"},
        MakeErrorCase{"long_text", "A:C:3\nabcd\n",
                      "line 2, column 1 (A): \"abcd\" is longer than 3 characters"},
        MakeErrorCase{"open_quote", "A:C:3\nx\n\"ab\n",
                      "line 3, column 1: a quoted value is never closed"},
        MakeErrorCase{"after_quote", "A:C:3\n\"ab\"c\n",
                      "line 2, column 1: a closing quote must end the value"},
        // Plain names: the field name rule, the column of the fault.
        MakeErrorCase{"plain_name", "NAME,Drainage area\n",
                      "line 1, column 2: \"Drainage area\" is no field name: a name is a "
                      "letter, then letters, digits or underscores, 10 characters at most"},
        MakeErrorCase{"plain_twice", "V,V:N:4\n", "line 1, column 2: field V is named twice"},
        MakeErrorCase{"plain_too_long", kLongText,
                      "line 1, column 2 (NOTE): a text of 255 "
                      "characters; a text field holds at most 254"},
        MakeErrorCase{"plain_huge_number", "A,V\nx,1e300\n",
                      "line 1, column 2 (V): numbers of 301 characters; declare the field, e.g. "
                      "V:F:20"},
        MakeErrorCase{"quote_second_column", "A,B\nx,\"y\"z\n",
                      "line 2, column 2: a closing quote must end the value"},
        MakeErrorCase{"broken_bom",
                      "\xEF\xBB"
                      "A\n",
                      "line 1: the input starts with a broken byte-order mark"},
        MakeErrorCase{"too_many_fields", kManyColumnsCsv.c_str(),
                      "line 1: 2047 fields; a table holds at most 2046"},
        MakeErrorCase{"inner_quote", "A:C:3\na\"b\n",
                      "line 2, column 1: a quote inside an unquoted value; quote the whole value"}),
    [](const testing::TestParamInfo<MakeErrorCase>& info) {
      return std::string(info.param.label);
    });

TEST_F(ToolsTest, DbfviewAndDbfmakeUsageAndMissingFiles) {
  {
    const Outcome r = run(DBFVIEW_PATH, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string("usage: ") + DBFVIEW_PATH + " \n\t<dbf>\n");
    EXPECT_EQ(r.err, "dbfview: missing <dbf>; see dbfview --help\n");
  }
  {
    const Outcome r = run(DBFVIEW_PATH, "a.dbf b.dbf");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "dbfview: unexpected \"b.dbf\" after <dbf>; see dbfview --help\n");
  }
  {
    const Outcome r = run(DBFVIEW_PATH, "missing.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "dbfview: DBF Error: Unable to open \"missing.dbf\" in mode \"read_only\"\n"
              "dbfview: \"missing.dbf\" does not exist\n");
  }
  {
    const Outcome r = run(DBFMAKE_PATH, "-i missing.csv -o t.dbf");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dbfmake: cannot open \"missing.csv\"\n");
    EXPECT_FALSE(fs::exists(path("t.dbf")));
  }
  {
    const Outcome r = run(DBFMAKE_PATH, "-o t.dbf", "A:C:3\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "dbfmake: missing -i <csv, or - for standard input>; see dbfmake --help\n");
    EXPECT_EQ(r.out, std::string("usage: ") + DBFMAKE_PATH +
                         " \n\t-i <csv, or - for standard input>\n\t-o <dbf>\n");
  }
}

}  // namespace
