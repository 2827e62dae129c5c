// cohoreport run as a program on small tables: what the page carries, that
// no table text can break out of it, and what each failure prints and
// leaves behind.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "network/dendritic_layout.h"
#include "spawnrun/records.h"
#include "streamlayer/line_file.h"
#include "tests/e2e_support.h"

namespace fs = std::filesystem;

namespace {

// The descriptors give a field's name, type, width and decimals. LENGTH has three decimals, so
// half of its last digit is 0.0005, the tolerance quoted in the messages of the
// TopologyOfOtherLengths cases. An arc runs from FNODE_ to TNODE_, so the arc downstream is the
// one whose FNODE_ equals this TNODE_.
const std::vector<DBFFieldDesc> kTopologyFields = {
    {"ARC_ID", 'N', 9, 0}, {"FNODE_", 'N', 9, 0}, {"TNODE_", 'N', 9, 0}, {"LENGTH", 'N', 12, 3}};
// SPAWNER_19 and SPAWNER are separate fields. The sweep tests put 1 in SPAWNER_19 and a telling
// number in SPAWNER, the last field, so reading the wrong one changes the expected JSON.
const std::vector<DBFFieldDesc> kSweepFields = {
    {"SCENARIO", 'C', 40, 0}, {"NUMBER", 'N', 9, 0},      {"SPAWNER_19", 'N', 16, 2},
    {"REDD", 'N', 16, 2},     {"FRY", 'N', 16, 2},        {"JUVENILE", 'N', 16, 2},
    {"SMOLT", 'N', 16, 2},    {"PRODUCTION", 'N', 16, 2}, {"SPAWNER", 'N', 16, 2}};
// RANK gives the order on the page, not the position of the row. The tests store the ranks as 1,
// 3, 2 to tell the two apart.
const std::vector<DBFFieldDesc> kSensitivityFields = {
    {"NAME", 'C', 48, 0},       {"BASE", 'N', 20, 8},       {"LOW", 'N', 20, 8},
    {"HIGH", 'N', 20, 8},       {"SPAWN_BASE", 'N', 16, 2}, {"SPAWN_LOW", 'N', 16, 2},
    {"SPAWN_HIGH", 'N', 16, 2}, {"ELASTICITY", 'N', 12, 5}, {"RANK", 'N', 4, 0}};
// One row per scenario and cycle. The page turns these rows into one column of values per field
// and scenario, while the GeoPackage keeps them as rows.
const std::vector<DBFFieldDesc> kRiskFields = {
    {"SCENARIO", 'C', 40, 0}, {"CYCLE", 'N', 4, 0}, {"P_QE", 'N', 8, 6}, {"P_QE_LO", 'N', 8, 6},
    {"P_QE_HI", 'N', 8, 6},   {"MEAN", 'N', 12, 2}, {"P05", 'N', 12, 2}, {"P25", 'N', 12, 2},
    {"P50", 'N', 12, 2},      {"P75", 'N', 12, 2},  {"P95", 'N', 12, 2}};

// Text that would end a script element and start another if a page carried it unescaped. At 34
// characters it fits the 40 wide SCENARIO fields whole, so its last closing tag is not cut off.
const char kHostile[] = "</script><script>alert(1)</script>";

// The page's JSON data.
std::string data_of(const std::string& page) {
  // The text runs from behind the opening tag to the next closing script tag. That is the
  // element's own end as long as table text is written with its angle brackets escaped. A name
  // that broke out would cut the data short, and the searches for later members would fail.
  const std::string open = "<script type=\"application/json\" id=\"data\">";
  const size_t begin = page.find(open);
  // A page without the element gives an empty text, in which the callers' searches find nothing,
  // so they fail instead of reading from a wrong position.
  if (begin == std::string::npos) return {};
  // The length is the distance between the tags less the opening tag itself. With the opening tag
  // of 42 characters at 100 and the closing tag at 200, it is 200 - 100 - 42 = 58.
  return page.substr(begin + open.size(), page.find("</script>", begin) - begin - open.size());
}

// Counts by searching again one character after each match, so overlapping matches count as well:
// "aa" occurs twice in "aaa". Counting "<script" leaves closing tags out, because of their slash,
// and so the two kinds of tag can be checked separately.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Five arcs: 1 the outlet; 2 and 3 drain into it, 4 and 5 into 3. SMOLT
// densities 0, .5, .25, 1.5, 0 over lengths 100 to 500 m.
class CohoreportRun : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test, so a test may overwrite any of the three tables without
  // affecting the next one.
  void SetUp() override {
    // Arcs 2 and 3 end at node 2, where arc 1 begins, and arcs 4 and 5 end at node 4, where arc 3
    // begins. The lengths equal those of the per-arc table below; a difference beyond rounding
    // makes cohoreport refuse the pair.
    write_table(dir / "topo.dbf", kTopologyFields,
                {{"1", "2", "1", "100"},
                 {"2", "3", "2", "200"},
                 {"3", "4", "2", "300"},
                 {"4", "5", "4", "400"},
                 {"5", "6", "4", "500"}});
    // The last column is the SMOLT density. Times the length it gives the smolts by which the page
    // ranks arcs, and the order of these rows gives the row numbers, from 0, that the page's JSON
    // uses for arcs.
    write_table(dir / "pop.dbf", population_layout(),
                {{"1", "100", "0.1", "1", "0.5", "0"},
                 {"2", "200", "0.2", "2", "1", "0.5"},
                 {"3", "300", "0.3", "3", "1.5", "0.25"},
                 {"4", "400", "0.4", "4", "2", "1.5"},
                 {"5", "500", "0", "0", "0", "0"}});
    std::vector<Row> cycles;
    // Twenty cycles, 0 to 19, because the growth check compares cycle 19 with cycle 18 and the
    // per-arc means cover cycles 10 to 19.
    for (int c = 0; c < 20; ++c) {
      const std::string s = std::to_string(c);
      // Each value is the cycle number with a digit for its column behind it: cycle 7 gives 7, 71,
      // 72, 73, 74, 75.25 and 76.5. A shifted column or a skipped row therefore shows in the JSON.
      cycles.push_back({s, s + "1", s + "2", s + "3", s + "4", s + "5.25", s + "6.5"});
    }
    // The loop's own value, 196.5, would be 5.4 % above cycle 18. That is over the limit of 1 %,
    // and the warning would then appear in the tests that expect an empty standard error.
    cycles[19][6] = "188.36";  // 186.5 in cycle 18: 0.997 % of growth, settled
    write_table(dir / "cyc.dbf", cycle_layout(), cycles);
  }

  // Runs cohoreport on the tables above; extra options add to them or
  // replace their values.
  RunResult report(const std::vector<std::string>& extra = {}) {
    // Relative names, because the program is run inside the scratch folder. Its messages quote the
    // names as given, so the expected texts hold no folder path.
    std::vector<std::string> args = {"-s", "cyc.dbf",  "-o", "pop.dbf",
                                     "-t", "topo.dbf", "-r", "report.html"};
    // An option already in the list gets its value replaced, and anything else is appended. {"-o",
    // "none.dbf"} turns pop.dbf into none.dbf, while {"-x", "sweep.dbf"} adds two arguments.
    for (size_t i = 0; i < extra.size(); ++i) {
      auto given = std::find(args.begin(), args.end(), extra[i]);
      // The second condition keeps a last extra argument from being taken for an option that has a
      // value. In {"-i", "pop.dbf"} the name pop.dbf is already in the list as the value of -o,
      // but nothing follows it, so it is appended as the value of -i. An extra value equal to an
      // argument already listed must therefore come last.
      if (given != args.end() && i + 1 < extra.size()) {
        *(given + 1) = extra[++i];
      } else {
        // An option without a value also arrives here, which is how the CommandLines test passes a
        // bare -x.
        args.push_back(extra[i]);
      }
    }
    // The scratch folder is the third argument, the folder the program works in, so that the
    // relative names above lead to the fixture's tables.
    return run(COHOREPORT_PATH, args, dir.path());
  }

  // The fixture object is made anew for each test, and this folder with it, so file names can be
  // reused freely between tests.
  ScratchDir dir;
};

TEST_F(CohoreportRun, WritesOnePageAndTouchesNoInput) {
  // Taken before the run, the snapshot maps file names to contents. Comparing it afterwards shows
  // changed inputs as well as files left over.
  const auto before = folder_snapshot(dir.path());
  const RunResult r = report();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  auto after = folder_snapshot(dir.path());
  // This must stop the test when there is no page, because the index operator below would
  // otherwise add an empty entry and the checks for forbidden texts would pass on an empty page.
  ASSERT_EQ(after.count("report.html"), 1u);
  const std::string page = after["report.html"];
  after.erase("report.html");
  EXPECT_EQ(after, before);  // inputs byte for byte, no file left aside

  // Self-contained: nothing that would load a file or reach a network.
  for (const char* loads :
       {" src=", " href=", "url(", "@import", "fetch(", "XMLHttpRequest", "https:"}) {
    // The attributes are searched with a leading space, so that they match as attributes of an
    // element and not as the tail of a longer word.
    EXPECT_EQ(page.find(loads), std::string::npos) << loads;
  }
  // This content security policy makes the browser itself refuse any load that the page does not
  // expressly allow, which backs up the text search above.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);

  const std::string data = data_of(page);
  // Without stream lines, a schematic of the topology.
  EXPECT_NE(data.find("\"map\":{\"schematic\":true,\"source\":\"\""), std::string::npos) << data;
  // Cycle 7: its values as the table holds them.
  EXPECT_NE(data.find("[7,71,72,73,74,75.25,76.5]"), std::string::npos) << data;
  // The two closing brackets before "growing" show that cycle 19 is the last row of the array, and
  // null is how the JSON says that the population has settled.
  EXPECT_NE(data.find("[19,191,192,193,194,195.25,188.36]],\"growing\":null}"), std::string::npos)
      << data;
  // SMOLT in six classes of 5 arcs: nearest ranks 1 2 3 4 5 5 of 0 0 .25 .5 1.5;
  // four classes take the ramp's colours 0, 2, 3 and 5 (k 5 / 3 rounded),
  // the first, of only 0, that of no fish.
  EXPECT_NE(data.find("{\"name\":\"SMOLT\",\"unit\":\"fish/m\",\"decimals\":5,\"blob\":\"col5\","
                      "\"scaled\":true,\"offset\":0,\"min\":0,\"upper\":[0,0.25,0.5,1.5],"
                      "\"colours\":[\"#d4b483\",\"#41b6c4\",\"#1d91c0\",\"#0c2c84\"],"
                      "\"no_fish\":true,\"count\":[2,1,1,1]}"),
            std::string::npos)
      << data;
  // Smolts produced: 0, 100, 75, 600, 0 -> arcs at rows 3, 1, 2, then 0 and 4.
  EXPECT_NE(data.find("\"top\":[3,1,2,0,4]"), std::string::npos) << data;
  // An optional table that was not given appears as null and is not left out, so the members of
  // the data are the same with and without it.
  EXPECT_NE(data.find("\"sweep\":null,\"sensitivity\":null"), std::string::npos) << data;
}

// Spawners 200 in cycle 18: 202 in cycle 19 is 1 % of growth, settled;
// 202.01 is above it, and the page and standard error say so; the run
// succeeds all the same.
TEST_F(CohoreportRun, APopulationStillGrowingIsReported) {
  // The same sentence is expected on standard error and in the page's data, so it is kept once.
  // The growth of 202.01 over 200 is 1.005 %, which prints as +1.0 % although it is above the
  // limit.
  const char kGrowing[] =
      "the population is still growing at cycle 19: SPAWNER 200 in cycle 18, 202.01 in cycle 19 "
      "(+1.0 %, above 1 % a cycle); the per-arc means over cycles 10 to 19 are not those of a "
      "settled population";
  // The two values sit on either side of the limit. 202 / 200 is exactly 1 % and counts as
  // settled, so the comparison has to be a strict one.
  for (const char* last : {"202", "202.01"}) {
    std::vector<Row> cycles;
    for (int c = 0; c < 20; ++c) {
      const std::string s = std::to_string(c);
      // The other columns stay constant, and SPAWNER is 200 up to cycle 18, so the last value
      // alone decides between the two outcomes.
      cycles.push_back({s, "1", "2", "3", "4", "5", c == 19 ? last : "200"});
    }
    // Replaces the cycle table that SetUp wrote; the per-arc and topology tables stay in use.
    write_table(dir / "cyc.dbf", cycle_layout(), cycles);
    const RunResult r = report();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string data = data_of(read_file(dir / "report.html"));
    // At the limit itself nothing may be printed, and the JSON must hold null instead of an empty
    // text.
    if (std::string(last) == "202") {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(data.find("\"growing\":null}"), std::string::npos) << data;
    } else {
      // Standard error has the program's name and "warning:" in front of the sentence, while the
      // page holds the bare sentence.
      EXPECT_EQ(r.err, std::string("cohoreport: warning: ") + kGrowing + "\n");
      EXPECT_NE(data.find(std::string("\"growing\":\"") + kGrowing + "\"}"), std::string::npos)
          << data;
    }
  }
}

TEST_F(CohoreportRun, SweepSpreadAndRankingWithHostileNames) {
  // None of the names has the form of a Monte Carlo draw, so the page must treat the rows as named
  // scenarios and take 25, 40 and 10 from the last column.
  write_table(dir / "sweep.dbf", kSweepFields,
              {{"baseline", "0", "1", "1", "1", "1", "1", "1", "25"},
               {kHostile, "1", "1", "1", "1", "1", "1", "1", "40"},
               {"wet year", "2", "1", "1", "1", "1", "1", "1", "10"}});
  // The names try three ways out of the page's markup: an element with an event handler, quotes of
  // both kinds, and an ampersand. The row of rank 3 stands before that of rank 2, so the page has
  // to sort them.
  write_table(
      dir / "sens.dbf", kSensitivityFields,
      {{"ocean_survival", "0.03", "0.027", "0.033", "900", "800", "1000", "1.1", "1"},
       {"<img src=x onerror=alert(2)>", "2500", "2250", "2750", "900", "890", "905", ".1", "3"},
       {"fry's \"survival\" & more", "0.35", "0.3", "0.4", "900", "870", "930", ".5", "2"}});
  const RunResult r = report({"-x", "sweep.dbf", "-e", "sens.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(dir / "report.html");
  const std::string data = data_of(page);
  // Named scenarios, each with its own spawners; no percentiles.
  EXPECT_NE(data.find("\"sweep\":{\"design\":\"scenarios\",\"baseline\":25,\"names\":["
                      "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\","
                      "\"wet year\"],\"spawner\":[40,10]}"),
            std::string::npos)
      << data;
  // Ranked 1, 2, 3.
  EXPECT_LT(data.find("ocean_survival"), data.find("fry\\u0027s"));
  // A text that is not found gives npos, the largest value, so a missing "fry" entry fails here
  // instead of passing for a late one.
  EXPECT_LT(data.find("fry\\u0027s"), data.find("\\u003cimg"));
  EXPECT_NE(data.find("\"fry\\u0027s \\u0022survival\\u0022 \\u0026 more\""), std::string::npos);
  // No table text opens or closes an element: the page has exactly its own
  // scripts (data, seven blobs, code) and no image.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The name itself is in the data, but with its angle brackets as JSON escapes, so this raw
  // sequence cannot come from there.
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  // One unescaped copy of the hostile name would add one opening and two closing tags and make the
  // counts 10 and 11.
  EXPECT_EQ(count(page, "<script"), 9u);
  EXPECT_EQ(count(page, "</script>"), 9u);
}

// The summary's design told from its SCENARIO names: Monte Carlo draws get
// percentiles, everything else is drawn as named scenarios; a summary
// without its baseline row says so with null.
struct SweepCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and consist of
  // letters and digits.
  const char* name;
  std::vector<Row> rows;  // SCENARIO, SPAWNER
  // The whole value of the "sweep" member, braces included, compared as text. The order of its
  // members and the form of its numbers therefore matter.
  std::string json;
};

// CohoreportRun already derives from the GoogleTest base class, so the parameter comes from
// WithParamInterface. TestWithParam would bring in that base a second time.
class CohoreportSweep : public CohoreportRun, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(CohoreportSweep, DesignFromTheRows) {
  std::vector<Row> rows;
  // Widens the two columns of a case to the nine of the table. NUMBER is 0 in every row, so
  // nothing but the SCENARIO names can tell the designs apart.
  for (const Row& r : GetParam().rows)
    rows.push_back({r[0], "0", "1", "1", "1", "1", "1", "1", r[1]});
  write_table(dir / "sweep.dbf", kSweepFields, rows);
  const RunResult r = report({"-x", "sweep.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string data = data_of(read_file(dir / "report.html"));
  // The comma behind the object makes the match end where the member ends, so an additional member
  // in the object would fail the test.
  EXPECT_NE(data.find("\"sweep\":" + GetParam().json + ","), std::string::npos) << data;
}

// Percentiles are interpolated between the sorted values at h = (n - 1) p. For four draws and p =
// 0.05, h is 0.15 and the result 10 + 0.15 × 10 = 11.5; for two draws h is 0.05, which gives 10.5.
// The spawner list itself keeps the order of the table. In the last case a single name that is not
// a draw makes the whole table one of scenarios, "draw1" included.
INSTANTIATE_TEST_SUITE_P(
    Designs, CohoreportSweep,
    ::testing::Values(
        // Draws 10 20 30 40: h = 3p gives 11.5, 25 and 38.5.
        SweepCase{"MonteCarlo",
                  {{"baseline", "25"},
                   {"draw1", "40"},
                   {"draw2", "10"},
                   {"draw3", "30"},
                   {"draw4", "20"}},
                  "{\"design\":\"monte_carlo\",\"baseline\":25,\"spawner\":[40,10,30,20],"
                  "\"p5\":11.5,\"p50\":25,\"p95\":38.5}"},
        // A later part of a split run.
        SweepCase{"MonteCarloWithoutBaseline",
                  {{"draw25000", "10"}, {"draw25001", "20"}},
                  "{\"design\":\"monte_carlo\",\"baseline\":null,\"spawner\":[10,20],"
                  "\"p5\":10.5,\"p50\":15,\"p95\":19.5}"},
        SweepCase{
            "OneAtATime",
            {{"baseline", "900"}, {"ocean_survival-10%", "800"}, {"ocean_survival+10%", "1000"}},
            "{\"design\":\"scenarios\",\"baseline\":900,"
            "\"names\":[\"ocean_survival-10%\",\"ocean_survival+10%\"],\"spawner\":[800,1000]}"},
        SweepCase{"ScenarioTableWithoutBaseline",
                  {{"dam", "5"}, {"draw1", "7"}},
                  "{\"design\":\"scenarios\",\"baseline\":null,\"names\":[\"dam\",\"draw1\"],"
                  "\"spawner\":[5,7]}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines' names beside the ARC_IDs: GNIS_NAME by default, the field -n
// names otherwise, an arc named by its first named line; lines in degrees
// drawn in metres; lines without a reference system drawn, with a warning.
TEST_F(CohoreportRun, NamesAndReferenceSystemsOfTheLines) {
  // Arc 2 has two lines, and the first has a null GNIS_NAME but a LOCAL value. The same arc is
  // thus named by its second line under one field and by its first under the other. Arcs 1 and 3
  // share a name, which must be listed once, and arcs 4 and 5 have no line.
  std::ofstream(dir / "lines.geojson")
      << R"({"type": "FeatureCollection", "features": [)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 1, "GNIS_NAME": "Mill Creek", "LOCAL": "a"},)"
      << R"( "geometry": {"type": "LineString", "coordinates": [[-123, 45], [-123, 45.01]]}},)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 2, "GNIS_NAME": null, "LOCAL": "b"},)"
      << R"( "geometry": {"type": "LineString", "coordinates": [[-123, 45.01], [-123.01, 45.02]]}},)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 2, "GNIS_NAME": "Fox Creek", "LOCAL": "c"},)"
      << R"( "geometry": {"type": "LineString", "coordinates": [[-123.01, 45.02], [-123.02, 45.02]]}},)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 3, "GNIS_NAME": "Mill Creek", "LOCAL": "d"},)"
      << R"( "geometry": {"type": "LineString", "coordinates": [[-123, 45.01], [-122.99, 45.02]]}}]})";
  RunResult r = report({"-l", "lines.geojson"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string page = read_file(dir / "report.html");
  // Arcs 1 to 5: names 1, 2 (its second line), 1, none, none.
  EXPECT_NE(
      page.find("\"names\":{\"field\":\"GNIS_NAME\",\"values\":[\"Mill Creek\",\"Fox Creek\"]}"),
      std::string::npos)
      << data_of(page);
  // The angle bracket at the end belongs to the closing tag and pins the end of the text, so that
  // a longer list of arcs does not match.
  EXPECT_NE(page.find("id=\"names\">AQIBAAA=<"), std::string::npos);
  // The degree signs stand in the page as JSON escapes, hence the doubled backslashes here. One
  // metre per unit, although the file is in degrees, shows that the coordinates were projected.
  EXPECT_NE(page.find("\"metres_per_unit\":1,\"projection\":\"WGS 84, drawn in a local "
                      "equirectangular projection about 45.01\\u00b0N 123.00\\u00b0W\""),
            std::string::npos)
      << data_of(page);

  // Arc 2 is now named "b" by its first line. The "c" of its second line belongs to no arc's name
  // and must not be in the list.
  r = report({"-l", "lines.geojson", "-n", "LOCAL"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dir / "report.html")
                .find("\"names\":{\"field\":\"LOCAL\",\"values\":[\"a\",\"b\",\"d\"]}"),
            std::string::npos);
  // A field that the lines lack is an error of the input, with status 1, and not one of the
  // command line, which would give 255.
  r = report({"-l", "lines.geojson", "-n", "NAME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cohoreport: the stream lines \"lines.geojson\" have no field \"NAME\" (-n)\n");
  // Without -l there are no lines to take names from, so -n is refused by itself even though
  // GNIS_NAME is the default field.
  r = report({"-n", "GNIS_NAME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cohoreport: the name field -n is one of the stream lines: give them with -l <stream "
            "lines>\n");

  // A shapefile without its .prj: drawn, a warning, and the GeoPackage
  // written all the same.
  LineParts lines;
  // Arc n is a vertical line at x = n from y = 0 to 10. The ARC_ID values handed over with the
  // lines are in the same order, one for each line.
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  // The coordinate system written here is the one that the page names as UTM zone 10N. It lies in
  // plain.prj, which the second half of this check removes.
  write_stream_lines(dir / "plain.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
  // This first run, with the .prj in place, must print nothing, so the warning below can be put
  // down to the missing file alone.
  r = report({"-l", "plain.shp", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(read_file(dir / "report.html")
                .find("\"metres_per_unit\":1,\"projection\":\"WGS 84 / UTM zone 10N\""),
            std::string::npos);
  fs::remove(dir / "plain.prj");
  r = report({"-l", "plain.shp", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "cohoreport: warning: the stream lines \"plain.shp\" have no coordinate reference "
            "system (a shapefile's .prj): the map's scale is in their own units, and \"out.gpkg\" "
            "has no reference system either\n");
  // Zero metres per unit stands for an unknown scale, and the empty projection name goes with it.
  EXPECT_NE(read_file(dir / "report.html").find("\"metres_per_unit\":0,\"projection\":\"\""),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "out.gpkg"));
}

// spawnrun keeps the last habitat row of an arc that has several; the
// GeoPackage's capacities are those of that row too, not of the first.
TEST_F(CohoreportRun, GeoPackageJoinsTheHabitatRowTheModelUsed) {
  LineParts lines;
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  // The lines carry ARC_ID alone, so the capacities found in the GeoPackage below can only come
  // from the habitat table.
  write_stream_lines(dir / "streams.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
  // ARC_ID and the five habitat fields. SPAWNER_KL and EGG_GRAV_R are read back below, and both
  // differ between the two rows of arc 3.
  std::vector<DBFFieldDesc> habitat = {{"ARC_ID", 'N', 9, 0}};
  for (const char* name : {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"})
    habitat.push_back({name, 'N', 12, 3});
  // Arc 3 twice: 0.111 first, 0.333 later (after arc 4's row).
  write_table(dir / "hab.dbf", habitat,
              {{"1", "0.001", "1", "1", "1", "1"},
               {"2", "0.002", "1", "1", "1", "1"},
               {"3", "0.111", "0.5", "1", "1", "1"},
               {"4", "0.004", "1", "1", "1", "1"},
               {"3", "0.333", "0.9", "1", "1", "1"},
               {"5", "0.005", "1", "1", "1", "1"}});
  const RunResult r = report({"-l", "streams.shp", "-i", "hab.dbf", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;

  // GDAL's drivers have to be registered in the test's own process before it can open the file;
  // the program run above was a process of its own.
  GDALAllRegister();
  GDALDataset* gpkg = static_cast<GDALDataset*>(GDALOpenEx(
      (dir / "out.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_NE(gpkg, nullptr);
  OGRLayer* layer = gpkg->GetLayerByName("stream_lines");
  ASSERT_NE(layer, nullptr);
  std::map<int, std::pair<double, double>> joined;  // ARC_ID -> SPAWNER_KL, EGG_GRAV_R
  // Keyed by arc, so the comparison does not depend on the order of the features. Arc 3 must come
  // out with 0.333 and 0.9, both from its later row, and not with a mixture of the two rows.
  for (auto& feature : *layer)
    joined[feature->GetFieldAsInteger("ARC_ID")] = {feature->GetFieldAsDouble("SPAWNER_KL"),
                                                    feature->GetFieldAsDouble("EGG_GRAV_R")};
  // The layer belongs to the dataset and may not be used after this call; the values compared
  // below were copied out first.
  GDALClose(gpkg);
  const std::map<int, std::pair<double, double>> expected = {
      {1, {0.001, 1}}, {2, {0.002, 1}}, {3, {0.333, 0.9}}, {4, {0.004, 1}}, {5, {0.005, 1}}};
  EXPECT_EQ(joined, expected);
}

// A risk table on the page: each scenario's rows together, in the order of
// their first rows, each field a column of them; and in the GeoPackage as
// it is, row for row.
TEST_F(CohoreportRun, RiskTableByScenarioOnThePageAndInTheGeoPackage) {
  LineParts lines;
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  // The GeoPackage is made from stream lines, and -g is refused without them, so this test needs
  // lines although it is about the risk table.
  write_stream_lines(dir / "streams.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
  // The scenarios' rows interleaved; the second's name is hostile.
  const std::vector<Row> rows = {
      {"baseline", "0", "0", "0", ".0735", "900", "400", "700", "880", "1100", "1500"},
      {kHostile, "0", ".5", ".25", ".75", "300.5", "10", "100", "250", "400", "800"},
      {"baseline", "1", ".02", ".0035", ".105", "950.25", "380", "690", "900", "1150", "1620"},
      {kHostile, "1", "1", ".9265", "1", "0", "0", "0", "0", "0", "0"}};
  // Some numbers are written without a leading zero, such as .0735. DBF text may hold that but
  // JSON may not, so the page has to print 0.0735.
  write_table(dir / "risk.dbf", kRiskFields, rows);
  const RunResult r = report({"-l", "streams.shp", "-q", "risk.dbf", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string page = read_file(dir / "report.html");
  const std::string data = data_of(page);
  EXPECT_NE(data.find("[\"risk\",\"risk.dbf\"]"), std::string::npos) << data;
  // Rows 1 and 3 of the table form the baseline's columns, rows 2 and 4 those of the other
  // scenario. "baseline" is an ordinary entry here and has no member of its own as it has in the
  // sweep.
  EXPECT_NE(data.find("\"risk\":[{\"name\":\"baseline\",\"cycle\":[0,1],\"p_qe\":[0,0.02],"
                      "\"p_qe_lo\":[0,0.0035],\"p_qe_hi\":[0.0735,0.105],\"mean\":[900,950.25],"
                      "\"p05\":[400,380],\"p25\":[700,690],\"p50\":[880,900],"
                      "\"p75\":[1100,1150],\"p95\":[1500,1620]},"
                      "{\"name\":\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
                      "\\u003c/script\\u003e\",\"cycle\":[0,1],\"p_qe\":[0.5,1],"
                      "\"p_qe_lo\":[0.25,0.9265],\"p_qe_hi\":[0.75,1],\"mean\":[300.5,0],"
                      "\"p05\":[10,0],\"p25\":[100,0],\"p50\":[250,0],\"p75\":[400,0],"
                      "\"p95\":[800,0]}],\"actions\":null"),
            std::string::npos)
      << data;
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);

  GDALAllRegister();
  GDALDataset* gpkg = static_cast<GDALDataset*>(GDALOpenEx(
      (dir / "out.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_NE(gpkg, nullptr);
  OGRLayer* risk = gpkg->GetLayerByName("risk");
  ASSERT_NE(risk, nullptr);
  // The layer holds plain rows without geometry, since a scenario's risk belongs to no single arc.
  EXPECT_EQ(risk->GetGeomType(), wkbNone);
  std::vector<Row> read;
  for (auto& feature : *risk) {
    Row row = {feature->GetFieldAsString("SCENARIO")};
    for (const char* name :
         {"CYCLE", "P_QE", "P_QE_LO", "P_QE_HI", "MEAN", "P05", "P25", "P50", "P75", "P95"}) {
      char text[32];
      // Both sides go through the same %g format, so that ".0735" in the table and 0.0735 in the
      // GeoPackage become the same text. Its six significant digits are enough for each number
      // used here.
      std::snprintf(text, sizeof text, "%g", feature->GetFieldAsDouble(name));
      row.push_back(text);
    }
    read.push_back(row);
  }
  GDALClose(gpkg);
  std::vector<Row> expected;
  // A copy, because the numbers are rewritten in place. The scenario name at index 0 is left
  // alone, so the hostile text is compared exactly and the GeoPackage must hold it unescaped.
  for (Row row : rows) {
    for (size_t i = 1; i < row.size(); ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", std::stod(row[i]));
      row[i] = text;
    }
    expected.push_back(row);
  }
  // The rows stay interleaved as in the table. The grouping by scenario is for the page alone.
  EXPECT_EQ(read, expected);
}

TEST_F(CohoreportRun, StreamLinesBesideTheTopologyByDefault) {
  LineParts lines;
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  lines.begin_part(lines.size(), 77);  // no such arc
  lines.add_point(0, 0);
  lines.add_point(1, 1);
  // Six ids for six lines, the last being 77. It is counted as a line without an arc and does not
  // make the run fail, since all five arcs have their lines.
  write_stream_lines(dir / "streams.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5, 77}}},
                     kLayoutEpsg);
  ASSERT_EQ(report({"-l", "streams.shp"}).status, 0);
  EXPECT_NE(data_of(read_file(dir / "report.html"))
                .find("\"map\":{\"schematic\":false,\"source\":\"streams.shp\""),
            std::string::npos);
  EXPECT_NE(read_file(dir / "report.html").find("\"lines_without_arc\":1"), std::string::npos);

  // Any vector format GDAL reads: GeoJSON lines, a two-part line among them.
  std::ofstream(dir / "lines.geojson")
      << R"({"type": "FeatureCollection", "features": [)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 1, "NAME": "outlet"}, "geometry": )"
      << R"({"type": "LineString", "coordinates": [[0, 0], [0, 10]]}},)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 2}, "geometry": {"type": "MultiLineString", )"
      << R"("coordinates": [[[0, 10], [5, 15]], [[5, 15], [5, 20]]]}},)"
      << R"({"type": "Feature", "properties": {"ARC_ID": 3}, "geometry": )"
      << R"({"type": "LineString", "coordinates": [[0, 10], [-5, 15]]}}]})";
  // This replaces the page of the run before, so the checks that follow read the map made from the
  // GeoJSON file.
  ASSERT_EQ(report({"-l", "lines.geojson"}).status, 0);
  const std::string from_geojson = data_of(read_file(dir / "report.html"));
  EXPECT_NE(from_geojson.find("\"map\":{\"schematic\":false,\"source\":\"lines.geojson\""),
            std::string::npos);
  // Arcs 4 and 5 have no line. Two of five is less than half and is only counted, whereas three of
  // five are refused in the LinesOfAnotherBasin case.
  EXPECT_NE(from_geojson.find("\"arcs_without_line\":2,\"lines_without_arc\":0"), std::string::npos)
      << from_geojson;

  // A shapefile named like the topology table, which serves as its
  // attribute table, as a GIS keeps them.
  LineParts five;
  for (int arc = 1; arc <= 5; ++arc) {
    five.begin_part(five.size(), arc);
    five.add_point(0, arc);
    five.add_point(10, arc);
  }
  // Written under another name first, because a shapefile brings its own .dbf. Writing topo.shp
  // directly would replace the topology table topo.dbf.
  write_stream_lines(dir / "five.shp", five, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
  // Just the shapes and their index are copied. The ARC_ID values then come from the topology
  // table, whose five rows are in the order of the five lines.
  fs::copy_file(dir / "five.shp", dir / "topo.shp");
  fs::copy_file(dir / "five.shx", dir / "topo.shx");
  // No -l is given: the shapefile has to be found by the topology table's name with the ending
  // .shp.
  const RunResult r = report();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string data = data_of(read_file(dir / "report.html"));
  EXPECT_NE(data.find("\"map\":{\"schematic\":false,\"source\":\"topo.shp\""), std::string::npos)
      << data;
  EXPECT_NE(data.find("\"arcs_without_line\":0,\"lines_without_arc\":0"), std::string::npos)
      << data;
}

// Fields named as the GeoPackage's own columns (a shapefile's "FID",
// repeated, and "geom") renamed, and a note saying so.
TEST_F(CohoreportRun, GeoPackageRenamesFieldsNamedAsItsOwnColumns) {
  LineParts lines;
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  // The repeated FID values could not serve as the GeoPackage's unique feature ids, so they must
  // survive as an ordinary field.
  write_stream_lines(dir / "lines.shp", lines,
                     {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}},
                      {"FID", 9, 0, {0, 0, 0, 1, 1}},
                      {"geom", 9, 0, {6, 7, 8, 9, 10}}},
                     kLayoutEpsg);
  const RunResult r = report({"-l", "lines.shp", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A note and not an error: the status is 0, and the line names both the old and the new names of
  // the fields.
  EXPECT_EQ(r.err,
            "cohoreport: note: fields of the stream lines renamed in \"out.gpkg\": FID as "
            "SRC_FID, geom as SRC_GEOM\n");
  GDALAllRegister();
  auto* dataset = GDALDataset::FromHandle(GDALOpenEx(
      (dir / "out.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_NE(dataset, nullptr);
  OGRLayer* layer = dataset->GetLayerByName("stream_lines");
  ASSERT_NE(layer, nullptr);
  std::vector<std::string> values;
  for (auto& f : *layer) {
    // Joins the three values of a line into one text, so a value that moved to another line or
    // field shows up in the comparison below.
    values.push_back(std::to_string(f->GetFieldAsInteger64("ARC_ID")) + " " +
                     std::to_string(f->GetFieldAsInteger64("SRC_FID")) + " " +
                     std::to_string(f->GetFieldAsInteger64("SRC_GEOM")));
  }
  GDALClose(dataset);
  EXPECT_EQ(values, (std::vector<std::string>{"1 0 6", "2 0 7", "3 0 8", "4 1 9", "5 1 10"}));
}

struct FailureCase {
  const char* name;
  std::vector<std::string> extra;  // more arguments
  // Runs before the program to replace or add files. It is null where the tables of SetUp are
  // enough to cause the failure.
  std::function<void(ScratchDir&)> prepare;
  // What follows the first "cohoreport: " on standard error, without the final line break. Where
  // the table library prints a line of its own first, the text holds a line break and the second
  // prefix.
  std::string message;
};

// A class of its own, so that these cases have their own test body while they share the tables and
// report() of CohoreportRun. Two groups of cases further down are run through it.
class CohoreportFailure : public CohoreportRun,
                          public ::testing::WithParamInterface<FailureCase> {};

// Every failure: one line, status 1, the earlier report and every input as
// they were, nothing left aside.
TEST_P(CohoreportFailure, OneLineAndEverythingAsItWas) {
  const FailureCase& c = GetParam();
  // Must come before the snapshot, so that the files a case makes count as inputs that may not
  // change.
  if (c.prepare) c.prepare(dir);
  // Stands for the report of an earlier run. A failure that opened the result too early would
  // empty or replace it, and the snapshots would differ. Its contents do not matter, so a small
  // table will do.
  write_table(dir / "report.html", {{"OLD", 'C', 3, 0}}, {{"old"}});
  const auto before = folder_snapshot(dir.path());
  const RunResult r = report(c.extra);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The complete text is compared, so an additional warning or a second message fails the case as
  // well.
  EXPECT_EQ(r.err, "cohoreport: " + c.message + "\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// In the cases with a "DBF Error" line, two lines are expected and both begin with the program's
// name: the test puts the first prefix in front and the message itself holds the second. The
// letters in brackets name the options a table was given with. A table given twice has both, as in
// "(-o, -i)".
INSTANTIATE_TEST_SUITE_P(
    Cases, CohoreportFailure,
    ::testing::Values(
        FailureCase{"MissingTable",
                    {"-o", "none.dbf"},
                    nullptr,
                    "DBF Error: Unable to open \"none.dbf\" in mode \"read_only\"\n"
                    "cohoreport: \"none.dbf\" (-o) does not exist"},
        FailureCase{
            "NoArcId",
            {},
            [](ScratchDir& d) {
              // The field is called ARC, and a similar name must not be accepted in its place.
              write_table(d / "pop.dbf", {{"ARC", 'N', 9, 0}, {"SMOLT", 'N', 9, 3}}, {{"1", "1"}});
            },
            "DBF Error: Field \"ARC_ID\" not found\n"
            "cohoreport: \"pop.dbf\" (-o) has no field \"ARC_ID\""},
        FailureCase{
            "ArcIdText",
            {},
            [](ScratchDir& d) {
              // The text "1" could be read as a number, but the type of the field decides and C is
              // refused.
              write_table(d / "pop.dbf", {{"ARC_ID", 'C', 9, 0}}, {{"1"}});
            },
            "DBF Error: Type mismatch\n\"ARC_ID\": expecting 'f', found 'C'\n"
            "cohoreport: \"pop.dbf\" (-o) holds \"ARC_ID\" as type C, not N or F (a number)"},
        FailureCase{"NoStreamLines",
                    {"-l", "none.shp"},
                    nullptr,
                    "cannot open the stream lines \"none.shp\" as a vector layer: No such file or "
                    "directory"},
        // Tables of two basins: three of the five arcs (over half) unknown.
        FailureCase{"TopologyOfAnotherBasin",
                    {},
                    [](ScratchDir& d) {
                      // Arcs 1 and 2 are known and 9 is foreign, which leaves 3, 4 and 5 of the
                      // per-arc table without a match: three of five.
                      write_table(
                          d / "topo.dbf", kTopologyFields,
                          {{"1", "2", "1", "100"}, {"2", "3", "2", "200"}, {"9", "4", "2", "300"}});
                    },
                    "3 of the 5 arcs of the per-arc table \"pop.dbf\" are not in the topology "
                    "\"topo.dbf\": are both of the same basin?"},
        // The topology of another basin that holds the five arcs and more:
        // most of it without a result, or the five of other lengths.
        FailureCase{"TopologyOfALargerBasin",
                    {},
                    [](ScratchDir& d) {
                      // The five arcs match in number and length, so neither the check for unknown
                      // arcs nor the one for lengths can be what refuses this table.
                      std::vector<Row> rows = {{"1", "2", "1", "100"},
                                               {"2", "3", "2", "200"},
                                               {"3", "4", "2", "300"},
                                               {"4", "5", "4", "400"},
                                               {"5", "6", "4", "500"}};
                      // Six more arcs, 6 to 11, all ending at node 6, where arc 5 begins. That
                      // makes 11 arcs, of which 6 have no result, just over half.
                      for (int arc = 6; arc <= 11; ++arc)
                        rows.push_back({std::to_string(arc), std::to_string(arc + 1), "6", "50"});
                      write_table(d / "topo.dbf", kTopologyFields, rows);
                    },
                    "6 of the 11 arcs of the topology \"topo.dbf\" have no result in the per-arc "
                    "table \"pop.dbf\", which holds 5: are both of the same basin?"},
        FailureCase{"TopologyOfOtherLengths",
                    {},
                    [](ScratchDir& d) {
                      // Arc 2 is off by 0.0006 and arc 3 by 30, and both count. Arc 4 is off by
                      // 0.0005, which rounding alone can cause, and does not. Hence 2 of the 5,
                      // with arc 2 as the example because it comes first.
                      write_table(d / "topo.dbf", kTopologyFields,
                                  {{"1", "2", "1", "100"},
                                   {"2", "3", "2", "200.0006"},
                                   {"3", "4", "2", "330"},
                                   {"4", "5", "4", "400.0005"},
                                   {"5", "6", "4", "500"}});
                    },
                    "LENGTH differs for 2 of the 5 arcs of the per-arc table \"pop.dbf\" that the "
                    "topology \"topo.dbf\" holds, beyond the rounding of its LENGTH field (0.0005 "
                    "m), for example ARC_ID 2 of LENGTH 200 against 200.0006: are both of the same "
                    "basin?"},
        FailureCase{"TopologyOfOtherLengthsWithLines",
                    {"-l", "lines.shp"},
                    [](ScratchDir& d) {
                      // One arc of another length is enough for a refusal. The lines given here
                      // fit all five arcs, so good lines must not keep the lengths from being
                      // checked.
                      write_table(d / "topo.dbf", kTopologyFields,
                                  {{"1", "2", "1", "100"},
                                   {"2", "3", "2", "200"},
                                   {"3", "4", "2", "300"},
                                   {"4", "5", "4", "400"},
                                   {"5", "6", "4", "5000"}});
                      LineParts lines;
                      for (int arc = 1; arc <= 5; ++arc) {
                        lines.begin_part(lines.size(), arc);
                        lines.add_point(arc, 0);
                        lines.add_point(arc, 10);
                      }
                      write_stream_lines(d / "lines.shp", lines,
                                         {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
                    },
                    "LENGTH differs for 1 of the 5 arcs of the per-arc table \"pop.dbf\" that the "
                    "topology \"topo.dbf\" holds, beyond the rounding of its LENGTH field (0.0005 "
                    "m), for example ARC_ID 5 of LENGTH 500 against 5000: are both of the same "
                    "basin?"},
        FailureCase{"LinesOfAnotherBasin",
                    {"-l", "lines.shp"},
                    [](ScratchDir& d) {
                      LineParts lines;
                      for (int arc : {1, 2, 7, 8}) {
                        lines.begin_part(lines.size(), arc);
                        lines.add_point(arc, 0);
                        lines.add_point(arc, 10);
                      }
                      write_stream_lines(d / "lines.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 7, 8}}},
                                         kLayoutEpsg);
                    },
                    "3 of the 5 arcs of the per-arc table \"pop.dbf\" are not in the stream lines "
                    "\"lines.shp\": are both of the same basin?"},
        // The GeoPackage: lines it cannot join, or none at all.
        FailureCase{"GeoPackageWithoutLines",
                    {"-g", "out.gpkg"},
                    nullptr,
                    "the GeoPackage -g needs the stream lines: give them with -l <stream lines>"},
        FailureCase{"GeoPackageOfLinesWithoutArcId",
                    {"-l", "lines.shp", "-g", "out.gpkg"},
                    [](ScratchDir& d) {
                      LineParts lines;
                      lines.begin_part(lines.size(), 1);
                      lines.add_point(0, 0);
                      lines.add_point(0, 10);
                      // The one line has its number in a field called ARC, so there is nothing to
                      // join the results by.
                      write_stream_lines(d / "lines.shp", lines, {{"ARC", 9, 0, {1}}}, kLayoutEpsg);
                    },
                    "the stream lines \"lines.shp\" have no ARC_ID field"},
        FailureCase{"GeoPackageOfPoints",
                    {"-l", "points.geojson", "-g", "out.gpkg"},
                    [](ScratchDir& d) {
                      // The point has a valid ARC_ID, which leaves the kind of geometry as the
                      // reason for the refusal.
                      std::ofstream(d / "points.geojson")
                          << R"({"type": "FeatureCollection", "features": [{"type": "Feature", )"
                          << R"("properties": {"ARC_ID": 1}, )"
                          << R"("geometry": {"type": "Point", "coordinates": [1, 2]}}]})";
                    },
                    "the stream lines \"points.geojson\" are not lines but Points"},
        FailureCase{"GeoPackageUnderAShapefileName",
                    {"-l", "topo.shp", "-g", "out.shp"},
                    nullptr,
                    "-g \"out.shp\": cohoreport writes its results as a GeoPackage only; name it "
                    "with .gpkg"},
        // Lines cut short: GDAL's reason, not a map of the lines before the cut.
        FailureCase{
            "LinesCutShort",
            {"-l", "lines.shp"},
            [](ScratchDir& d) {
              LineParts lines;
              std::vector<double> ids;
              for (int i = 0; i < 1000; ++i) {
                // The ids run 1 to 5 over and over, so each line belongs to a known arc and the
                // cut is the only thing wrong with the file.
                lines.begin_part(lines.size(), 1 + i % 5);
                lines.add_point(i, 0);
                lines.add_point(i, 10);
                ids.push_back(1 + i % 5);
              }
              write_stream_lines(d / "lines.shp", lines, {{"ARC_ID", 9, 0, ids}}, kLayoutEpsg);
              // A shapefile has a header of 100 bytes, and each of these two-point lines takes 88.
              // The first 567 lines end at 100 + 567 × 88 = 49996, the offset in the message. The
              // next would end at 50084, beyond the cut at 50000. Another number of points or
              // another size changes both numbers in the message.
              fs::resize_file(d / "lines.shp", 50000);
            },
            "cannot read the stream lines \"lines.shp\": after feature 567: Error in "
            "fread() reading object of size 88 at offset 49996 from .shp file"},
        FailureCase{"GeoPackageOverTheLines",
                    {"-l", "topo.shp", "-g", "topo.dbf"},
                    nullptr,
                    "result table \"topo.dbf\" is also the input table of -t"},
        FailureCase{"HabitatOfAnotherTable",
                    {"-i", "pop.dbf"},
                    nullptr,
                    "DBF Error: Field \"SPAWNER_KL\" not found\n"
                    "cohoreport: \"pop.dbf\" (-o, -i) has no field \"SPAWNER_KL\""},
        FailureCase{"SweepOfAnotherTable",
                    {"-x", "cyc.dbf"},
                    nullptr,
                    "DBF Error: Field \"SCENARIO\" not found\n"
                    "cohoreport: \"cyc.dbf\" (-s, -x) has no field \"SCENARIO\""},
        FailureCase{"ReportOverAnInput",
                    {"-r", "./cyc.dbf"},
                    nullptr,
                    "result table \"./cyc.dbf\" is also the input table of -s"},
        FailureCase{"ReportOverTheLines",
                    {"-l", "topo.shp", "-r", "topo.shx"},
                    nullptr,
                    "result table \"topo.shx\" is also the input table of -l"},
        // A point at infinity would wrap the map's grid coordinates.
        FailureCase{"InfiniteCoordinate",
                    {"-l", "streams.geojson"},
                    [](ScratchDir& d) {
                      std::ofstream(d / "streams.geojson")
                          << R"({"type": "FeatureCollection", "features": [)";
                      for (int arc = 1; arc <= 3; ++arc) {
                        // Each statement opens the file, appends and closes it again at its end,
                        // so the pieces land in order. 1e400 is beyond the range of a double and
                        // is read as infinity. It stands in arc 3 alone, which is why the message
                        // names feature 3.
                        std::ofstream(d / "streams.geojson", std::ios::app)
                            << (arc > 1 ? "," : "")
                            << R"({"type": "Feature", "properties": {"ARC_ID": )" << arc
                            << R"(}, "geometry": {"type": "LineString", "coordinates": [[)" << arc
                            << ", 0], [" << (arc == 3 ? "1e400" : std::to_string(arc))
                            << ", 10]]}}";
                      }
                      std::ofstream(d / "streams.geojson", std::ios::app) << "]}";
                    },
                    "feature 3 of the stream lines \"streams.geojson\" has a coordinate that is "
                    "not a finite number"},
        // A shapefile beside the topology table that cannot be looked at is
        // reported, not taken for none.
        FailureCase{"LinkLoopBesideTheTopology",
                    {},
                    [](ScratchDir& d) { fs::create_symlink("topo.shp", d / "topo.shp"); },
                    "cannot look for the stream lines \"topo.shp\": Too many levels of symbolic "
                    "links"},
        FailureCase{"TopologyNameTooLong",
                    {"-t", std::string(300, 't') + ".dbf"},
                    nullptr,
                    "cannot look for the stream lines \"" + std::string(300, 't') +
                        ".shp\": File name too long"},
        // Every other table the report reads, named as the report.
        FailureCase{"ReportOverThePerArcTable",
                    {"-r", "pop.dbf"},
                    nullptr,
                    "result table \"pop.dbf\" is also the input table of -o"},
        FailureCase{"ReportOverTheTopology",
                    {"-r", "topo.dbf"},
                    nullptr,
                    "result table \"topo.dbf\" is also the input table of -t"},
        FailureCase{"ReportOverTheLinesShapes",
                    {"-l", "lines.shp", "-r", "lines.shp"},
                    nullptr,
                    "result table \"lines.shp\" is also the input table of -l"},
        FailureCase{"ReportOverTheLinesAttributes",
                    {"-l", "lines.shp", "-r", "lines.dbf"},
                    nullptr,
                    "result table \"lines.dbf\" is also the input table of -l"},
        FailureCase{"ReportOverTheLinesBesideTheTopology",
                    {"-r", "topo.shx"},
                    [](ScratchDir& d) {
                      // These are not shapefiles at all. It is enough that files of these names
                      // lie beside the topology table, because the result is refused by name
                      // before any lines are read. The message names -t, since no -l was given.
                      write_table(d / "topo.shp", {{"OLD", 'C', 3, 0}}, {{"shp"}});
                      write_table(d / "topo.shx", {{"OLD", 'C', 3, 0}}, {{"shx"}});
                    },
                    "result table \"topo.shx\" is also the input table of -t"},
        FailureCase{"ReportOverTheSweep",
                    {"-x", "sweep.dbf", "-r", "sweep.dbf"},
                    [](ScratchDir& d) { write_table(d / "sweep.dbf", kSweepFields, {}); },
                    "result table \"sweep.dbf\" is also the input table of -x"},
        FailureCase{"ReportOverTheSensitivity",
                    {"-e", "sens.dbf", "-r", "sens.dbf"},
                    [](ScratchDir& d) { write_table(d / "sens.dbf", kSensitivityFields, {}); },
                    "result table \"sens.dbf\" is also the input table of -e"},
        FailureCase{"ReportOverTheRisk",
                    {"-q", "risk.dbf", "-r", "risk.dbf"},
                    [](ScratchDir& d) { write_table(d / "risk.dbf", kRiskFields, {}); },
                    "result table \"risk.dbf\" is also the input table of -q"},
        FailureCase{"RiskTableWithoutItsFields",
                    {"-q", "sens.dbf"},
                    [](ScratchDir& d) { write_table(d / "sens.dbf", kSensitivityFields, {}); },
                    "DBF Error: Field \"SCENARIO\" not found\n"
                    "cohoreport: \"sens.dbf\" (-q) has no field \"SCENARIO\""},
        FailureCase{"ReportInAMissingFolder",
                    {"-r", "no/report.html"},
                    nullptr,
                    "cannot create the result \"no/report.html\"\ncohoreport: "
                    "\"no/report.html\" (-r) cannot be created: the folder no/ does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// The topology table in a folder the user may not enter: the shapefile
// that may lie beside it cannot be looked for, which is said in one line.
TEST_F(CohoreportRun, TopologyInAFolderThatMayNotBeEntered) {
  // The program is run without privileges here, as a superuser would not be stopped by the
  // permissions of the folder below.
  fs::permissions(dir.path(), fs::perms::all);  // the unprivileged run may write the folder
  fs::create_directory(dir / "locked");
  // Without the right to enter the folder, the system cannot even say whether a file exists in it.
  // That has to be told apart from "no such file", which would just mean a schematic map.
  fs::permissions(dir / "locked", fs::perms::none);
  const auto before = folder_snapshot(dir.path());
  // Calls run directly, because report() does not pass on the last argument, which asks for the
  // unprivileged run.
  const RunResult r =
      run(COHOREPORT_PATH,
          {"-s", "cyc.dbf", "-o", "pop.dbf", "-t", "locked/topo.dbf", "-r", "report.html"},
          dir.path(), true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohoreport: cannot look for the stream lines \"locked/topo.shp\": Permission "
            "denied\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

TEST_F(CohoreportRun, CommandLines) {
  // Three of the required options are missing and the message names one of them, -o. Status 255
  // marks a command line that does not fit, against 1 for a failure with the inputs or results.
  const RunResult bare = run(COHOREPORT_PATH, {"-s", "cyc.dbf"}, dir.path());
  EXPECT_EQ(bare.status, 255);
  // A search backwards that may begin only at position 0 finds the text there or not at all, so
  // this checks how the output begins.
  EXPECT_EQ(bare.out.rfind("usage: " COHOREPORT_PATH " \n\t-s <cycle dbf>", 0), 0u) << bare.out;
  EXPECT_NE(
      bare.out.find("optional:\n\t-r <report html>\n\t-g <results gpkg>\n\t-l <stream lines>"),
      std::string::npos)
      << bare.out;
  // The usage goes to standard output and the reason to standard error, where it stays a single
  // line.
  EXPECT_EQ(bare.err, "cohoreport: missing -o <per-arc dbf>; see cohoreport --help\n");
  EXPECT_FALSE(file_exists(dir / "report.html"));

  // With -x as the last argument there is nothing left to be its value.
  const RunResult no_table = report({"-x"});
  EXPECT_EQ(no_table.status, 255);
  EXPECT_EQ(no_table.err,
            "cohoreport: -x needs a value: -x <sweep summary dbf>; see cohoreport --help\n");
}

// cohoplan's tables of actions, by hand: a culvert fix C (PASSAGE of arc 3)
// and a floodplain F (WINTER0_KL of arcs 4, 5 and 4 again), each alone; the
// plan of C only; a frontier of three budgets.
void write_plan_tables(ScratchDir& dir) {
  // FACTOR and VALUE are alternatives: each row fills one and leaves the other blank. A blank COST
  // adds nothing, so the three rows of F cost 5 together, as the next table says.
  write_table(dir / "act.dbf",
              {{"ACTION", 'C', 8, 0},
               {"ARC_ID", 'N', 9, 0},
               {"FIELD", 'C', 10, 0},
               {"FACTOR", 'N', 8, 3},
               {"VALUE", 'N', 8, 3},
               {"COST", 'N', 8, 2}},
              {{"C", "3", "PASSAGE", "", "1", "10"},
               {"F", "4", "WINTER0_KL", "2", "", "5"},
               {"F", "5", "WINTER0_KL", "2", "", ""},
               {"F", "4", "WINTER0_KL", "1.5", "", ""}});
  // The numbers fit together: J less GAIN is 100.5 for both actions, the J of the frontier at
  // budget 0, and GAIN_PER_C is 20 / 10 = 2 and 4.5 / 5 = 0.9.
  write_table(dir / "alone.dbf",
              {{"ACTION", 'C', 8, 0},
               {"ROWS", 'N', 9, 0},
               {"COST", 'F', 20, 13},
               {"J", 'F', 20, 13},
               {"GAIN", 'F', 20, 13},
               {"GAIN_PER_C", 'F', 20, 13}},
              {{"C", "1", "10", "120.5", "20", "2"}, {"F", "3", "5", "105", "4.5", "0.9"}});
  write_table(dir / "plan.dbf",
              {{"RANK", 'N', 9, 0},
               {"ACTION", 'C', 8, 0},
               {"COST", 'F', 20, 13},
               {"TOTAL_COST", 'F', 20, 13},
               {"J", 'F', 20, 13},
               {"GAIN", 'F', 20, 13},
               {"METHOD", 'C', 6, 0}},
              {{"1", "C", "10", "10", "120.5", "20", "EXACT"}});
  // A budget of 7.5 pays for F alone, at a cost of 5, and 15 pays for both. The J of 126 is more
  // than 100.5 + 20 + 4.5 = 125, so it cannot have been added up from the single gains and must be
  // read from this table.
  write_table(dir / "front.dbf",
              {{"BUDGET", 'F', 20, 13},
               {"J", 'F', 20, 13},
               {"COST", 'F', 20, 13},
               {"ACTIONS", 'N', 9, 0},
               {"METHOD", 'C', 6, 0}},
              {{"0", "100.5", "0", "0", "EXACT"},
               {"7.5", "105", "5", "1", "EXACT"},
               {"15", "126", "15", "2", "EXACT"}});
}

TEST_F(CohoreportRun, ActionsPlanAndFrontierOnThePage) {
  write_plan_tables(dir);
  // Taken after the plan tables are written, so that they too are checked for being left as they
  // were.
  const auto before = folder_snapshot(dir.path());
  const RunResult r =
      report({"-a", "alone.dbf", "-A", "act.dbf", "-P", "plan.dbf", "-F", "front.dbf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto after = folder_snapshot(dir.path());
  after.erase("report.html");
  EXPECT_EQ(after, before);
  const std::string data = data_of(read_file(dir / "report.html"));
  // The arcs as rows of the per-arc table (arcs 1 to 5 at rows 0 to 4),
  // each once, in the action table's order.
  // Gain per cost 0.9 and 2 in quantile classes: nearest ranks 1 1 1 2 2 2
  // of two values, two classes, the ramp's two ends.
  EXPECT_NE(data.find("\"actions\":{\"field\":\"GAIN_PER_C\",\"classes\":[{\"upper\":0.9,"
                      "\"colour\":\"#c7e9b4\",\"label\":\"GAIN_PER_C: 0.9\"},{\"upper\":2,"
                      "\"colour\":\"#0c2c84\",\"label\":\"GAIN_PER_C: 0.9 \\u2013 2\"}],"
                      "\"no_value\":\"#9a9a9a\",\"rows\":["
                      "{\"name\":\"C\",\"v\":[10,120.5,20,2],\"class\":1,\"arcs\":[2],"
                      "\"planned\":true},{\"name\":\"F\",\"v\":[5,105,4.5,0.9],\"class\":0,"
                      "\"arcs\":[3,4],\"planned\":false}]}"),
            std::string::npos)
      << data;
  // The numbers follow the fields of the plan table: rank, cost, total cost, J and gain, with the
  // two texts as members of their own.
  EXPECT_NE(data.find("\"plan\":[{\"name\":\"C\",\"method\":\"EXACT\",\"v\":[1,10,10,120.5,20]}]"),
            std::string::npos)
      << data;
  // All three budgets appear in table order, the one of 0 included, where no action is taken.
  EXPECT_NE(data.find("\"frontier\":[{\"method\":\"EXACT\",\"v\":[0,100.5,0,0]},"
                      "{\"method\":\"EXACT\",\"v\":[7.5,105,5,1]},"
                      "{\"method\":\"EXACT\",\"v\":[15,126,15,2]}]}"),
            std::string::npos)
      << data;
  for (const char* source : {"[\"actions\",\"alone.dbf\"]", "[\"action table\",\"act.dbf\"]",
                             "[\"plan\",\"plan.dbf\"]", "[\"frontier\",\"front.dbf\"]"})
    EXPECT_NE(data.find(source), std::string::npos) << source;

  // The frontier alone, without actions: drawn as well.
  ASSERT_EQ(report({"-F", "front.dbf"}).status, 0);
  EXPECT_NE(data_of(read_file(dir / "report.html")).find("\"actions\":null,\"plan\":null"),
            std::string::npos);
}

TEST_F(CohoreportRun, ActionsAsALayerOfTheGeoPackage) {
  write_plan_tables(dir);
  LineParts lines;
  for (int arc = 1; arc <= 5; ++arc) {
    lines.begin_part(lines.size(), arc);
    lines.add_point(arc, 0);
    lines.add_point(arc, 10);
  }
  write_stream_lines(dir / "streams.shp", lines, {{"ARC_ID", 9, 0, {1, 2, 3, 4, 5}}}, kLayoutEpsg);
  // All the plan tables are passed together, because PLANNED and RANK in the actions layer come
  // from the plan and the lines from the action table's arcs.
  const RunResult r = report({"-l", "streams.shp", "-a", "alone.dbf", "-A", "act.dbf", "-P",
                              "plan.dbf", "-F", "front.dbf", "-g", "out.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  GDALAllRegister();
  GDALDataset* gpkg = static_cast<GDALDataset*>(GDALOpenEx(
      (dir / "out.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_NE(gpkg, nullptr);
  OGRLayer* layer = gpkg->GetLayerByName("actions");
  ASSERT_NE(layer, nullptr);
  // ACTION, PLANNED, RANK (-1: null), the x of each line and its number
  // of points: C on arc 3, F on arcs 4 and 5 (arc 4 once).
  std::vector<std::string> features;
  for (auto& feature : *layer) {
    // (GetFieldAsString's text lasts until its next call: one per statement.)
    std::string text = feature->GetFieldAsString("ACTION");
    text += std::string(" ") + feature->GetFieldAsString("PLANNED");
    // F is not in the plan and its RANK must be null. A null would read as an empty text, so it is
    // written as -1 here to make it visible in the comparison.
    text += feature->IsFieldNull(feature->GetFieldIndex("RANK"))
                ? std::string(" -1")
                : std::string(" ") + feature->GetFieldAsString("RANK");
    text += std::string(" ") + feature->GetFieldAsString("GAIN_PER_C") + ":";
    const OGRGeometry* geometry = feature->GetGeometryRef();
    // Flattening drops the Z and M variants of the type. The test of the pointer and the type has
    // to come before the conversion; a feature of another kind just adds no parts and then fails
    // the comparison.
    if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbMultiLineString) {
      // Arc n was drawn at x = n with two points, so "4/2" means the line of arc 4. A second "4/2"
      // would show that the repeated row of F had doubled the line.
      for (const OGRLineString* part : *geometry->toMultiLineString())
        text +=
            " " + std::to_string(int(part->getX(0))) + "/" + std::to_string(part->getNumPoints());
    }
    features.push_back(text);
  }
  EXPECT_EQ(features, (std::vector<std::string>{"C 1 1 2: 3/2", "F 0 -1 0.9: 4/2 5/2"}));
  EXPECT_NE(layer->GetSpatialRef(), nullptr);

  // Its style, the default of the layer, by gain per cost; the plan and the
  // frontier as tables.
  OGRLayer* styles = gpkg->GetLayerByName("layer_styles");
  // QGIS looks for the styles of a GeoPackage in a table of this name. It holds the styles of
  // other layers too, so the loop picks out the rows for "actions".
  ASSERT_NE(styles, nullptr);
  // Counted because a loop that matches no row would check nothing; exactly one style must belong
  // to the layer.
  int action_styles = 0;
  for (auto& style : *styles) {
    if (std::string(style->GetFieldAsString("f_table_name")) != "actions") continue;
    ++action_styles;
    EXPECT_STREQ(style->GetFieldAsString("styleName"), "GAIN_PER_C");
    EXPECT_EQ(style->GetFieldAsInteger("useAsDefault"), 1);
    EXPECT_NE(std::string(style->GetFieldAsString("styleQML")).find("GAIN_PER_C"),
              std::string::npos);
    // The plan's actions marked: a rule of their own.
    EXPECT_NE(std::string(style->GetFieldAsString("styleQML"))
                  .find("label=\"in the plan\" filter=\"&quot;PLANNED&quot; = 1\""),
              std::string::npos);
  }
  EXPECT_EQ(action_styles, 1);
  ASSERT_NE(gpkg->GetLayerByName("plan"), nullptr);
  // One row for the one planned action, and three below for the three budgets that
  // write_plan_tables wrote.
  EXPECT_EQ(gpkg->GetLayerByName("plan")->GetFeatureCount(), 1);
  ASSERT_NE(gpkg->GetLayerByName("frontier"), nullptr);
  EXPECT_EQ(gpkg->GetLayerByName("frontier")->GetFeatureCount(), 3);
  GDALClose(gpkg);
}

TEST_F(CohoreportRun, ActionsRefusedWithoutTheirTable) {
  write_plan_tables(dir);
  // The actions table holds gains but no arcs, which are in the action table, so each of the two
  // options is refused without the other. This is a matter of the command line and gives 255,
  // although the files exist and are readable.
  const RunResult alone = report({"-a", "alone.dbf"});
  EXPECT_EQ(alone.status, 255);
  EXPECT_EQ(alone.err,
            "cohoreport: the actions -a need the action table they were made from: give it with "
            "-A <action table dbf>; see cohoreport --help\n");
  const RunResult table = report({"-A", "act.dbf"});
  EXPECT_EQ(table.status, 255);
  EXPECT_NE(table.err.find("give them with -a <actions dbf>"), std::string::npos) << table.err;
  EXPECT_FALSE(file_exists(dir / "report.html"));
}

// A second group for the same test body, placed here because its cases call write_plan_tables,
// which is defined after the first group. Its own prefix keeps its test names apart from those of
// the first.
INSTANTIATE_TEST_SUITE_P(
    PlanTables, CohoreportFailure,
    ::testing::Values(
        FailureCase{"ActionNotInTheActionTable",
                    {"-a", "alone.dbf", "-A", "act.dbf"},
                    [](ScratchDir& d) {
                      write_plan_tables(d);
                      // Writes the action table again without the rows of F, while alone.dbf still
                      // lists F. The two tables then no longer come from one run.
                      write_table(d / "act.dbf",
                                  {{"ACTION", 'C', 8, 0},
                                   {"ARC_ID", 'N', 9, 0},
                                   {"FIELD", 'C', 10, 0},
                                   {"FACTOR", 'N', 8, 3},
                                   {"VALUE", 'N', 8, 3},
                                   {"COST", 'N', 8, 2}},
                                  {{"C", "3", "PASSAGE", "", "1", "10"}});
                    },
                    "the action \"F\" of the actions table \"alone.dbf\" is not in the action "
                    "table \"act.dbf\" (-A): give the table it was made from"},
        FailureCase{"PlannedActionNotAmongTheActions",
                    {"-a", "alone.dbf", "-A", "act.dbf", "-P", "plan.dbf"},
                    [](ScratchDir& d) {
                      write_plan_tables(d);
                      // The plan names D, which neither of the other tables has. The actions and
                      // the action table still agree, so the check between those two passes and
                      // the plan's is the one that fails.
                      write_table(d / "plan.dbf",
                                  {{"RANK", 'N', 9, 0},
                                   {"ACTION", 'C', 8, 0},
                                   {"COST", 'F', 20, 13},
                                   {"TOTAL_COST", 'F', 20, 13},
                                   {"J", 'F', 20, 13},
                                   {"GAIN", 'F', 20, 13},
                                   {"METHOD", 'C', 6, 0}},
                                  {{"1", "D", "10", "10", "120.5", "20", "EXACT"}});
                    },
                    "the action \"D\" of the plan \"plan.dbf\" is not in the actions table "
                    "\"alone.dbf\": give the tables of one cohoplan run"},
        FailureCase{"ActionTableArcNotInTheNetwork",
                    {"-a", "alone.dbf", "-A", "act.dbf"},
                    [](ScratchDir& d) {
                      write_plan_tables(d);
                      // Both actions are present, so the names match. The second row's arc 9 is
                      // not among arcs 1 to 5, and the message counts rows from 1.
                      write_table(d / "act.dbf",
                                  {{"ACTION", 'C', 8, 0},
                                   {"ARC_ID", 'N', 9, 0},
                                   {"FIELD", 'C', 10, 0},
                                   {"FACTOR", 'N', 8, 3},
                                   {"VALUE", 'N', 8, 3},
                                   {"COST", 'N', 8, 2}},
                                  {{"C", "3", "PASSAGE", "", "1", "10"},
                                   {"F", "9", "WINTER0_KL", "2", "", "5"}});
                    },
                    "act.dbf: row 2: ARC_ID 9 names no arc of the network"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
