// netbuild run as a program on hand-made layers, each finding, direction and
// channel field checked against a hand-worked answer; a geographic layer's
// lengths against geodesics worked independently; basingen's lines turned,
// moved and split coming back as basingen's network; and each failure one
// line, exit 1, nothing written.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "dbf/test_header_bytes.h"
#include "streamlayer/line_file.h"
#include "tests/e2e_support.h"

namespace {

// EPSG 32610 is UTM zone 10 north on WGS84, in metres. The text carries its own trailing comma, so
// that write_geojson can put it before the features member, or an empty text in its place, and the
// JSON stays valid.
const char kUtm10[] =
    R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32610"}},)";

// A GeoJSON layer of line features, each "[[x,y],...]" with its properties.
struct Feature {
  std::string coordinates;  // the LineString's coordinates, or a whole geometry object
  std::string properties;   // "\"ID\": 10, ..."
};

void write_geojson(const std::string& path, const std::vector<Feature>& features,
                   const std::string& crs = kUtm10) {
  std::string text = "{\"type\": \"FeatureCollection\", " + crs + " \"features\": [\n";
  for (size_t i = 0; i < features.size(); ++i) {
    const Feature& f = features[i];
    // A text that starts with a brace is taken as a complete geometry object, which lets a test
    // write a Point. Anything else is wrapped as a LineString. The text must not be empty, because
    // its first character decides.
    const std::string geometry =
        f.coordinates[0] == '{'
            ? f.coordinates
            : "{\"type\": \"LineString\", \"coordinates\": " + f.coordinates + "}";
    text += std::string(i ? ",\n" : "") + "{\"type\": \"Feature\", \"properties\": {" +
            f.properties + "}, \"geometry\": " + geometry + "}";
  }
  text += "\n]}\n";
  FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// The features of a GeoPackage's one layer: per feature, its fields as text
// and its points.
struct MapFeature {
  std::map<std::string, std::string> fields;
  std::vector<std::pair<double, double>> points;
};

// Reads the first layer only and copies texts and coordinates out, so the result outlives the
// dataset. A file that does not open gives an empty list, which callers notice by checking the
// number of features before they index it.
std::vector<MapFeature> read_map(const std::string& path) {
  // The drivers must be registered before the first open; repeating the call is harmless.
  GDALAllRegister();
  std::vector<MapFeature> features;
  auto* dataset = static_cast<GDALDataset*>(
      GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (dataset == nullptr) return features;
  OGRLayer* layer = dataset->GetLayer(0);
  for (auto& f : *layer) {
    MapFeature m;
    for (int i = 0; i < f->GetFieldCount(); ++i) {
      // An unset or null field gets a marker of its own, so a test can tell it from an empty text
      // or a zero.
      m.fields[f->GetFieldDefnRef(i)->GetNameRef()] =
          f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "<null>";
    }
    const OGRGeometry* g = f->GetGeometryRef();
    // wkbFlatten drops the Z flag, so a point with an elevation is still recognised as a point.
    // Every other geometry has to be a line string.
    if (wkbFlatten(g->getGeometryType()) == wkbPoint) {
      m.points.push_back({g->toPoint()->getX(), g->toPoint()->getY()});
    } else {
      for (const auto& p : *g->toLineString()) m.points.push_back({p.getX(), p.getY()});
    }
    features.push_back(m);
  }
  GDALClose(dataset);
  return features;
}

// Runs netbuild inside the scratch folder, so the tests pass bare file names and the messages
// quote them without a path. Each test gets a new folder.
class Netbuild : public ::testing::Test {
 protected:
  RunResult netbuild(const std::vector<std::string>& args) {
    return run(NETBUILD_PATH, args, dir.path());
  }
  ScratchDir dir;
};

// The field widths fix the byte offsets used with column: after the deletion flag ARC_ID is at 1,
// FNODE_ at 10, TNODE_ at 19, LENGTH at 28 and PARENT at 40, in a record of 49 bytes.
const std::vector<DBFFieldDesc> kTopology = {{"ARC_ID", 'N', 9, 0},
                                             {"FNODE_", 'N', 9, 0},
                                             {"TNODE_", 'N', 9, 0},
                                             {"LENGTH", 'N', 12, 3},
                                             {"PARENT", 'N', 9, 0}};
// Offsets in a record, counted the same way: LENGTH at 10, SLOPE at 22, BF_WIDTH at 32 and D50 at
// 92. A change of width or order here moves the offsets in the tests below.
const std::vector<DBFFieldDesc> kGeomorphology = {
    {"ARC_ID", 'N', 9, 0},    {"LENGTH", 'N', 12, 3},   {"SLOPE", 'N', 10, 6},
    {"BF_WIDTH", 'N', 10, 3}, {"BF_DEPTH", 'N', 10, 3}, {"SL_WIDTH", 'N', 10, 3},
    {"SL_DEPTH", 'N', 10, 3}, {"WB_WIDTH", 'N', 10, 3}, {"WB_DEPTH", 'N', 10, 3},
    {"D50", 'N', 10, 2},      {"PARENT", 'N', 9, 0}};

// Lines (UTM metres), tolerance 1 m, outlet line 10:
// - 10 from the mouth (500000, 5000000) up to (500000, 5000100): drawn
//   upstream, so it meets 11 with both ends converging there;
// - 11 from (500000, 5000300) down to (500000, 5000100);
// - 12 ends 0.4 m short of 11's interior at y = 5000200: 11 is split there,
//   its upper piece the new ARC_ID 15;
// - 13 ends 0.6 m from 11's upper end: joined;
// - 14 ends 3 m short of the confluence: a near miss, a part of its own
//   that no outlet reaches.
std::vector<Feature> hand_layer() {
  return {{"[[500000, 5000000], [500000, 5000100]]",
           R"("ID": 10, "NAME": "mouth", "AREA": 16, "SLOPE": 0.01)"},
          {"[[500000, 5000300], [500000, 5000100]]",
           R"("ID": 11, "NAME": "main", "AREA": 9, "SLOPE": 0.02)"},
          {"[[500100, 5000200], [500000.4, 5000200]]",
           R"("ID": 12, "NAME": "east", "AREA": 4, "SLOPE": 0.00005)"},
          {"[[500050, 5000350], [500000.6, 5000300]]",
           R"("ID": 13, "NAME": "head", "AREA": 1, "SLOPE": 0.04)"},
          {"[[499800, 5000100], [499997, 5000100]]",
           R"("ID": 14, "NAME": "short", "AREA": 2, "SLOPE": null)"}};
}

TEST_F(Netbuild, HandMadeLayerGivesTheHandWorkedNetworkChannelAndFindings) {
  write_geojson(dir / "streams.geojson", hand_layer());
  write_parameters(dir / "coef.dbf", {{"BF_WIDTH_A", "2"},
                                      {"BF_WIDTH_B", "0.5"},
                                      {"BF_DEPTH_A", "0.25"},
                                      {"BF_DEPTH_B", "0.5"},
                                      {"MIN_SLOPE", "0.0001"}});
  const RunResult r = netbuild({"-l", "streams.geojson",
                                "-k", "ID",
                                "-d", "1",
                                "-a", "10",
                                "-A", "AREA",
                                "-s", "SLOPE",
                                "-c", "coef.dbf",
                                "-t", "topo.dbf",
                                "-g", "geo.dbf",
                                "-o", "oriented.gpkg",
                                "-f", "findings.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "lines: 5, reaches: 6, nodes: 8, connected parts: 2\n"
            "outlets: 1 (named)\n"
            "reaches turned: 1 of 6\n"
            "reaches no outlet reaches: 1, left as digitised\n"
            "findings:\n"
            "  ends joined: 1 (lines 11, 13 at 0.6 m)\n"
            "  near miss: 1 (lines 10, 14 at 3 m)\n"
            "  end on a line: 1 (lines 12, 11 at 0.4 m)\n"
            "  converging ends: 1 (lines 10, 11)\n"
            "  outlet: 1 (lines 10)\n"
            // Free ends: the mouth, the heads of 12, 13 and 14, and 14's
            // lower end, 3 m from the confluence; the heads are 70 m or
            // more from any other line. Joining that one gap joins the two
            // parts.
            "free ends with another line within 1, 2, 5, 10, 20, 50 m: 0, 0, 1, 1, 1, 1 of 5\n"
            "suggested tolerance: -d 3 (free ends joined: 1; connected parts 2 -> 1)\n"
            "no data (null, negative or a -n value): -A AREA 0, -s SLOPE 1\n"
            "slopes from: SLOPE 5\n"
            "fields left blank: SLOPE 1, SL_WIDTH 6, SL_DEPTH 6, WB_WIDTH 6, WB_DEPTH 6, D50 1\n"
            "slopes raised to the minimum 0.0001: 1\n");
  // Nodes by first end in input order: mouth 1, confluence 2, 11's head 3,
  // 12's head 4, the split 5, 13's head 6, 14's ends 7 and 8.
  EXPECT_EQ(read_table_undated(dir / "topo.dbf"),
            table_bytes(kTopology,
                        {{"       10", "        2", "        1", "     100.000", "       10"},
                         {"       15", "        3", "        5", "     100.000", "       11"},
                         {"       11", "        5", "        2", "     100.000", "       11"},
                         {"       12", "        4", "        5", "     100.000", "       12"},
                         {"       13", "        6", "        3", "      70.711", "       13"},
                         {"       14", "        7", "        8", "     197.000", "       14"}}));
  // Widths 2 A^0.5, depths 0.25 A^0.5; D50 = h S / (1.65 * 0.047), mm.
  const std::string blank(10, ' ');
  EXPECT_EQ(read_table_undated(dir / "geo.dbf"),
            table_bytes(kGeomorphology,
                        {{"       10", "     100.000", "   .010000", "     8.000", "     1.000",
                          blank, blank, blank, blank, "    128.95", "       10"},
                         {"       15", "     100.000", "   .020000", "     6.000", "      .750",
                          blank, blank, blank, blank, "    193.42", "       11"},
                         {"       11", "     100.000", "   .020000", "     6.000", "      .750",
                          blank, blank, blank, blank, "    193.42", "       11"},
                         {"       12", "     100.000", "   .000100", "     4.000", "      .500",
                          blank, blank, blank, blank, "       .64", "       12"},
                         {"       13", "      70.711", "   .040000", "     2.000", "      .250",
                          blank, blank, blank, blank, "    128.95", "       13"},
                         {"       14", "     197.000", blank, "     2.828", "      .354", blank,
                          blank, blank, blank, blank, "       14"}}));

  const std::vector<MapFeature> lines = read_map(dir / "oriented.gpkg");
  ASSERT_EQ(lines.size(), 6u);
  // Line 10 turned to run down to the mouth; 12's end moved onto the split.
  EXPECT_EQ(lines[0].points,
            (std::vector<std::pair<double, double>>{{500000, 5000100}, {500000, 5000000}}));
  EXPECT_EQ(lines[3].points,
            (std::vector<std::pair<double, double>>{{500100, 5000200}, {500000, 5000200}}));
  EXPECT_EQ(lines[1].points,
            (std::vector<std::pair<double, double>>{{500000, 5000300}, {500000, 5000200}}));
  EXPECT_EQ(lines[1].fields.at("ARC_ID"), "15");
  EXPECT_EQ(lines[1].fields.at("PARENT"), "11");
  EXPECT_EQ(lines[1].fields.at("NAME"), "main");
  EXPECT_EQ(lines[4].points.back(), std::make_pair(500000.0, 5000300.0));

  const std::vector<MapFeature> found = read_map(dir / "findings.gpkg");
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[2].fields.at("WHAT"), "end on a line");
  EXPECT_EQ(found[2].fields.at("LINES"), "12, 11");
  EXPECT_NEAR(std::stod(found[2].fields.at("DISTANCE")), 0.4, 1e-6);
  EXPECT_EQ(found[2].points[0], std::make_pair(500000.0, 5000200.0));
  EXPECT_EQ(found[0].fields.at("WHAT"), "near miss");
  EXPECT_EQ(found[0].points[0], std::make_pair(499997.0, 5000100.0));
  EXPECT_EQ(found[4].fields.at("WHAT"), "outlet");
  EXPECT_EQ(found[4].fields.at("DISTANCE"), "<null>");
}

TEST_F(Netbuild, GeographicLengthsAreGeodesicsOnTheEllipsoid) {
  // GeoJSON without a crs member is in longitude and latitude on WGS84.
  write_geojson(
      dir / "lines.geojson",
      {{"[[0, 0], [0, 0.5], [0, 1]]", R"("ID": 1)"}, {"[[10, 0], [11, 0]]", R"("ID": 2)"}}, "");
  const RunResult r = netbuild({"-l", "lines.geojson", "-k", "ID", "-S", "0.01", "-t", "topo.dbf",
                                "-g", "geo.dbf", "-o", "lines.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The meridian arc from the equator to 1 degree north on WGS84, and one
  // degree of the equator (6378137 m * pi / 180), worked independently.
  const double expected[] = {110574.389, 111319.491};
  const std::string table = read_file(dir / "topo.dbf");
  for (int i = 0; i < 2; ++i) {
    const double length =
        std::stod(table.substr(dbf_bytes::header_length_for(5) + size_t(i) * 49 + 28, 12));
    EXPECT_NEAR(length, expected[i], expected[i] * 0.001) << i;
  }
}

// The texts of one field of every record of a table written by netbuild
// (offset from the record's start, deletion flag included).
std::vector<std::string> column(const std::string& path, size_t offset, size_t width) {
  const std::string bytes = read_file(path);
  const size_t record = dbf_bytes::record_length(bytes);
  std::vector<std::string> texts;
  for (size_t at = dbf_bytes::header_length(bytes); at + record <= bytes.size(); at += record) {
    texts.push_back(bytes.substr(at + offset, width));
  }
  return texts;
}

// Two lines drawn upstream from the mouth at (500000, 5000000), with Z:
// 10 m at the mouth, 20 m 100 m up, 35 m 200 m up. Local areas 3 and 5 km²,
// drainage areas 8 and 5 km², grain sizes 40 and 25 mm.
std::vector<Feature> chain_with_z() {
  return {{"[[500000, 5000000, 10], [500000, 5000100, 20]]",
           R"("ID": 1, "LOCAL": 3, "AREA": 8, "GRAIN": 40)"},
          {"[[500000, 5000100, 20], [500000, 5000200, 35]]",
           R"("ID": 2, "LOCAL": 5, "AREA": 5, "GRAIN": 25)"}};
}

TEST_F(Netbuild, OutletPointAndZValuesGiveDirectionAndSlope) {
  write_geojson(dir / "chain.geojson", chain_with_z());
  // The point given with -x lies 3 m east and 10 m south of the mouth, about 10.4 m away, so it
  // need not coincide with a line end to pick one. Both lines are drawn upstream and both have to
  // turn.
  const RunResult r = netbuild({"-l", "chain.geojson", "-k", "ID", "-x", "500003,4999990", "-t",
                                "topo.dbf", "-g", "geo.dbf", "-o", "chain.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("reaches turned: 2 of 2\n"), std::string::npos) << r.out;
  // Slopes from the Z values of the ends: 10 m over 100 m, 15 m over 100 m.
  EXPECT_EQ(column(dir / "geo.dbf", 22, 10),
            (std::vector<std::string>{"   .100000", "   .150000"}));
  EXPECT_EQ(read_map(dir / "chain.gpkg")[1].points.back(), std::make_pair(500000.0, 5000100.0));
}

TEST_F(Netbuild, DrainageAreaGivesTheOutletAndAFieldTheGrainSize) {
  write_geojson(dir / "chain.geojson", chain_with_z());
  const RunResult r = netbuild({"-l", "chain.geojson", "-k", "ID", "-A", "AREA", "-D", "GRAIN",
                                "-t", "topo.dbf", "-g", "geo.dbf", "-o", "chain.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The outlet is the free end of line 1, the larger area: the mouth.
  EXPECT_NE(r.out.find("outlets: 1 (free end of each part's reach of largest drainage area)\n"
                       "reaches turned: 2 of 2\n"),
            std::string::npos)
      << r.out;
  // With -D the grain size comes from the field as it is; no channel depth is available in this
  // run from which it could be derived.
  EXPECT_EQ(column(dir / "geo.dbf", 92, 10),
            (std::vector<std::string>{"     40.00", "     25.00"}));
}

TEST_F(Netbuild, ElevationModelGivesOutletAndSlopeAndLocalAreasAccumulate) {
  write_geojson(dir / "chain.geojson", chain_with_z());
  // Cell centres every 100 m from (500000, 5000000); elevation 10 m plus
  // 0.1 m per metre north, which bilinear interpolation gives exactly.
  FILE* dem = std::fopen((dir / "dem.asc").c_str(), "w");
  // The rows of the grid run from north to south: 40 lies at y = 5000300 and 10 at the mouth, y =
  // 5000000.
  std::fputs(
      "ncols 2\nnrows 4\nxllcorner 499950\nyllcorner 4999950\ncellsize 100\n"
      "40 40\n30 30\n20 20\n10 10\n",
      dem);
  std::fclose(dem);
  // A factor and an exponent of 1 make BF_WIDTH equal to the drainage area in km², so the
  // accumulated areas can be read straight from the table.
  write_parameters(dir / "coef.dbf", {{"BF_WIDTH_A", "1"}, {"BF_WIDTH_B", "1"}});
  const RunResult r =
      netbuild({"-l", "chain.geojson", "-k", "ID", "-e", "dem.asc", "-L", "LOCAL", "-c", "coef.dbf",
                "-t", "topo.dbf", "-g", "geo.dbf", "-o", "chain.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("outlets: 1 (lowest end of each part on the elevation model)\n"),
            std::string::npos)
      << r.out;
  // TNODE_ of line 1 is the mouth, node 1.
  EXPECT_EQ(column(dir / "topo.dbf", 19, 9), (std::vector<std::string>{"        1", "        2"}));
  // The elevation model takes precedence over the Z values of the lines, which would give 0.15 for
  // the upper one.
  EXPECT_EQ(column(dir / "geo.dbf", 22, 10),
            (std::vector<std::string>{"   .100000", "   .100000"}));
  // BF_WIDTH = area: 3 + 5 below the confluence, 5 above.
  EXPECT_EQ(column(dir / "geo.dbf", 32, 10),
            (std::vector<std::string>{"     8.000", "     5.000"}));
}

TEST_F(Netbuild, CurvesAreMeasuredAlongTheLinesThatApproximateThem) {
  // A half circle of radius 50 in a layer without a reference system, in
  // metres (-u 1): 50 pi = 157.08 m long.
  FILE* csv = std::fopen((dir / "arc.csv").c_str(), "w");
  std::fputs("WKT,ID\n\"CIRCULARSTRING (0 0,50 50,100 0)\",1\n", csv);
  std::fclose(csv);
  const RunResult r = netbuild({"-l", "arc.csv", "-u", "1", "-S", "0.01", "-t", "topo.dbf", "-g",
                                "geo.dbf", "-o", "arc.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(std::stod(column(dir / "topo.dbf", 28, 12)[0]), 50 * M_PI, 50 * M_PI * 0.001);
}

TEST_F(Netbuild, TakesTheLayerNamedInAFileOfSeveral) {
  // A GeoPackage holding a layer of points and a layer of one line.
  GDALAllRegister();
  GDALDataset* file = GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
      (dir / "two.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(file, nullptr);
  OGRSpatialReference utm;
  utm.importFromEPSG(32610);
  OGRLayer* gauges = file->CreateLayer("gauges", &utm, wkbPoint, nullptr);
  OGRFeature gauge(gauges->GetLayerDefn());
  gauge.SetGeometryDirectly(new OGRPoint(500000, 5000000));
  ASSERT_EQ(gauges->CreateFeature(&gauge), OGRERR_NONE);
  OGRLayer* streams = file->CreateLayer("streams", &utm, wkbLineString, nullptr);
  OGRFeature stream(streams->GetLayerDefn());
  auto* line = new OGRLineString();
  line->addPoint(500000, 5000000);
  line->addPoint(500030, 5000040);
  stream.SetGeometryDirectly(line);
  ASSERT_EQ(streams->CreateFeature(&stream), OGRERR_NONE);
  GDALClose(file);

  const std::vector<std::string> results{"-t", "topo.dbf", "-g", "geo.dbf", "-o", "out.gpkg"};
  std::vector<std::string> args{"-l", "two.gpkg", "-S", "0.01"};
  args.insert(args.end(), results.begin(), results.end());
  const RunResult unnamed = netbuild(args);
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_EQ(unnamed.err, "netbuild: \"two.gpkg\" holds 2 layers; name the stream layer with -y\n");
  args.insert(args.end(), {"-y", "streams"});
  const RunResult named = netbuild(args);
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(column(dir / "topo.dbf", 28, 12), (std::vector<std::string>{"      50.000"}));
}

// A shapefile is several files under one stem, with its attributes in the .dbf. Writing the
// topology to lines.dbf would therefore destroy part of the layer named by -l as lines.shp,
// although the two names differ.
TEST_F(Netbuild, RefusesToWriteOverAFileOfTheShapefileItReads) {
  ASSERT_EQ(
      run(BASINGEN_PATH,
          {"-n", "50", "-seed", "1", "-t", "t.dbf", "-g", "g.dbf", "-l", "lines.shp"}, dir.path())
          .status,
      0);
  // Taken after basingen has run, so the snapshot includes the files of the shapefile and shows
  // that they survive.
  const auto before = folder_snapshot(dir.path());
  const RunResult r = netbuild({"-l", "lines.shp", "-k", "ARC_ID", "-u", "1", "-a", "1", "-t",
                                "lines.dbf", "-g", "geo.dbf", "-o", "lines.gpkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "netbuild: result table \"lines.dbf\" is also the input table of -l\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// basingen's network: ARC_ID -> the ARC_ID it drains into (0 at a mouth).
std::map<long, long> downstream_of(const std::string& topology_path,
                                   const std::map<long, long>& arc_of = {}) {
  DBFTable table(topology_path, read_only);
  std::map<long, long> below_node, arc_at;
  std::vector<std::vector<double>> rows;
  const std::string bytes = read_file(topology_path);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    const std::string rec =
        bytes.substr(dbf_bytes::record_at(bytes, size_t(i)), dbf_bytes::record_length(bytes));
    rows.push_back(
        {std::stod(rec.substr(1, 9)), std::stod(rec.substr(10, 9)), std::stod(rec.substr(19, 9))});
  }
  auto arc = [&](long id) {
    auto it = arc_of.find(id);
    return it == arc_of.end() ? id : it->second;
  };
  std::map<long, long> starts;  // node -> reach starting there
  for (const auto& row : rows) starts[long(row[1])] = long(row[0]);
  std::map<long, long> next;  // reach -> reach below (0 at a mouth)
  for (const auto& row : rows) {
    auto it = starts.find(long(row[2]));
    next[long(row[0])] = it == starts.end() ? 0 : it->second;
  }
  // Between arcs: follow the pieces of an arc down to the next arc.
  std::map<long, long> result;
  for (const auto& [reach, below] : next) {
    long down = below;
    while (down != 0 && arc(down) == arc(reach)) down = next[down];
    result[arc(reach)] = down == 0 ? 0 : arc(down);
  }
  return result;
}

TEST_F(Netbuild, BasingenLinesTurnedMovedAndSplitComeBackAsItsNetwork) {
  ASSERT_EQ(run(BASINGEN_PATH,
                {"-n", "300", "-seed", "5", "-t", "topo.dbf", "-g", "geo.dbf", "-l", "lines.shp"},
                dir.path())
                .status,
            0);
  const LineParts lines = read_stream_lines(dir / "lines.shp");
  const std::map<long, long> original = downstream_of(dir / "topo.dbf");
  std::vector<std::string> outlets;
  for (const auto& [arc, below] : original)
    if (below == 0) outlets.push_back(std::to_string(arc));

  // Two lines in five turned round; every end moved by up to 0.02 m (the
  // tolerance is 0.05 m: basingen draws some nodes 0.36 m apart, and one
  // 0.1 m from another line); every seventh line that is no outlet split in two,
  // its upper half given the ARC_ID + 100000.
  std::vector<Feature> features;
  std::map<long, long> arc_of;
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    const long arc = long(lines.arc_id[i]);
    std::vector<std::pair<double, double>> p;
    for (size_t k = lines.begin(i); k < size_t(lines.end(i)); ++k)
      p.push_back({lines.x[k], lines.y[k]});
    const double jitter = 0.02 * std::sin(double(i) * 1.7);
    p.front().first += jitter;
    p.back().second -= jitter;
    auto text = [](const std::vector<std::pair<double, double>>& q) {
      std::string t = "[";
      char buffer[64];
      for (size_t k = 0; k < q.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, "%s[%.17g, %.17g]", k ? ", " : "", q[k].first,
                      q[k].second);
        t += buffer;
      }
      return t + "]";
    };
    if (i % 5 < 2) std::reverse(p.begin(), p.end());
    const bool split = i % 7 == 3 && original.at(arc) != 0;
    if (split && p.size() == 2) {
      p.insert(p.begin() + 1, {(p[0].first + p[1].first) / 2, (p[0].second + p[1].second) / 2});
    }
    if (split) {
      const size_t mid = p.size() / 2;
      std::vector<std::pair<double, double>> a(p.begin(), p.begin() + long(mid) + 1),
          b(p.begin() + long(mid), p.end());
      features.push_back({text(a), "\"ARC_ID\": " + std::to_string(arc)});
      features.push_back({text(b), "\"ARC_ID\": " + std::to_string(arc + 100000)});
      arc_of[arc + 100000] = arc;
    } else {
      features.push_back({text(p), "\"ARC_ID\": " + std::to_string(arc)});
    }
  }
  write_geojson(dir / "moved.geojson", features);
  std::vector<std::string> args{"-l", "moved.geojson", "-k", "ARC_ID",    "-S", "0.01",
                                "-d", "0.05",          "-t", "built.dbf", "-g", "built_geo.dbf",
                                "-o", "built.gpkg",    "-a"};
  args.insert(args.end(), outlets.begin(), outlets.end());
  const RunResult r = netbuild(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<long, long> rebuilt = downstream_of(dir / "built.dbf", arc_of);
  EXPECT_EQ(rebuilt, original);
  for (const auto& [arc, below] : original) {
    if (rebuilt.count(arc) == 0 || rebuilt.at(arc) != below) {
      ADD_FAILURE() << "ARC_ID " << arc << " drains into " << below
                    << " in basingen's network, into "
                    << (rebuilt.count(arc) ? std::to_string(rebuilt.at(arc)) : "nothing")
                    << " rebuilt";
    }
  }
  if (HasFailure()) std::fprintf(stderr, "%s", r.out.c_str());

  // LENGTH is the length of each oriented line.
  const std::vector<MapFeature> built = read_map(dir / "built.gpkg");
  for (const MapFeature& f : built) {
    double length = 0;
    for (size_t k = 1; k < f.points.size(); ++k)
      length += std::hypot(f.points[k].first - f.points[k - 1].first,
                           f.points[k].second - f.points[k - 1].second);
    EXPECT_NEAR(std::stod(f.fields.at("LENGTH")), length, 1e-6);
  }
}

TEST_F(Netbuild, TurnedLinesGiveSpawnrunTheSameResults) {
  ASSERT_EQ(run(BASINGEN_PATH,
                {"-n", "200", "-seed", "2", "-t", "topo.dbf", "-g", "geo.dbf", "-l", "lines.shp"},
                dir.path())
                .status,
            0);
  // Two lines in five turned round, nothing else: netbuild must give back
  // the same topology, node numbers aside.
  const LineParts lines = read_stream_lines(dir / "lines.shp");
  const std::map<long, long> original = downstream_of(dir / "topo.dbf");
  std::vector<std::string> args{"-l", "lines.geojson", "-k", "ARC_ID",        "-S", "0.01",
                                "-t", "built.dbf",     "-g", "built_geo.dbf", "-o", "built.gpkg",
                                "-a"};
  for (const auto& [arc, below] : original)
    if (below == 0) args.push_back(std::to_string(arc));
  std::vector<Feature> features;
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    std::vector<std::string> points;
    char buffer[64];
    for (size_t k = lines.begin(i); k < size_t(lines.end(i)); ++k) {
      std::snprintf(buffer, sizeof buffer, "[%.17g, %.17g]", lines.x[k], lines.y[k]);
      points.push_back(buffer);
    }
    if (i % 5 < 2) std::reverse(points.begin(), points.end());
    std::string text = "[";
    for (size_t k = 0; k < points.size(); ++k) text += (k ? ", " : "") + points[k];
    features.push_back({text + "]", "\"ARC_ID\": " + std::to_string(long(lines.arc_id[i]))});
  }
  write_geojson(dir / "lines.geojson", features);
  const RunResult built = netbuild(args);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(downstream_of(dir / "built.dbf"), original);

  const std::string params = COHO_SOURCE_DIR "/examples/";
  ASSERT_EQ(run(REACHCAP_PATH,
                {"-i", "geo.dbf", "-o", "hab.dbf", "-p", params + "habitat_params.dbf"}, dir.path())
                .status,
            0);
  for (const char* topology : {"topo", "built"}) {
    const RunResult s =
        run(SPAWNRUN_PATH,
            {"-t", std::string(topology) + ".dbf", "-i", "hab.dbf", "-o",
             std::string(topology) + "_pop.dbf", "-s", std::string(topology) + "_cycles.dbf", "-p",
             params + "coho_params.dbf"},
            dir.path());
    ASSERT_EQ(s.status, 0) << s.err;
  }
  EXPECT_EQ(read_table_undated(dir / "topo_cycles.dbf"),
            read_table_undated(dir / "built_cycles.dbf"));
}

TEST_F(Netbuild, TablesOfTheExampleLinesPassCohocheck) {
  // The example basin's lines, each with its own drainage area of 1 km² per
  // 1.5 km of channel and a slope of 1 %, through netbuild with the example
  // coefficients: cohocheck finds nothing in the tables for reachcap and
  // spawnrun.
  const LineParts lines = read_stream_lines(COHO_SOURCE_DIR "/examples/streams.shp");
  std::vector<Feature> features;
  char buffer[64];
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    std::string text = "[";
    double length = 0;
    for (size_t k = lines.begin(i); k < size_t(lines.end(i)); ++k) {
      std::snprintf(buffer, sizeof buffer, "%s[%.17g, %.17g]",
                    k > size_t(lines.begin(i)) ? ", " : "", lines.x[k], lines.y[k]);
      text += buffer;
      if (k > size_t(lines.begin(i))) {
        length += std::hypot(lines.x[k] - lines.x[k - 1], lines.y[k] - lines.y[k - 1]);
      }
    }
    std::snprintf(buffer, sizeof buffer, "%.6f", length / 1500);
    features.push_back({text + "]", "\"ARC_ID\": " + std::to_string(long(lines.arc_id[i])) +
                                        ", \"LOCAL\": " + buffer + ", \"SLOPE\": 0.01"});
  }
  write_geojson(dir / "streams.geojson", features);
  const std::string examples = COHO_SOURCE_DIR "/examples/";
  const RunResult built = netbuild({"-l", "streams.geojson", "-k", "ARC_ID", "-L", "LOCAL", "-s",
                                    "SLOPE", "-c", examples + "channel_coefficients.dbf", "-t",
                                    "topo.dbf", "-g", "geo.dbf", "-o", "streams.gpkg"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("fields left blank: none\n"), std::string::npos) << built.out;
  const RunResult reachcap =
      run(COHOCHECK_PATH,
          {"reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", examples + "habitat_params.dbf"},
          dir.path());
  EXPECT_EQ(reachcap.status, 0) << reachcap.out << reachcap.err;
  EXPECT_NE(reachcap.out.find("0 errors, 0 warnings"), std::string::npos) << reachcap.out;
  ASSERT_EQ(
      run(REACHCAP_PATH, {"-i", "geo.dbf", "-o", "hab.dbf", "-p", examples + "habitat_params.dbf"},
          dir.path())
          .status,
      0);
  const RunResult spawnrun = run(COHOCHECK_PATH,
                                 {"spawnrun", "-t", "topo.dbf", "-i", "hab.dbf", "-o", "pop.dbf",
                                  "-s", "cycles.dbf", "-p", examples + "coho_params.dbf"},
                                 dir.path());
  EXPECT_EQ(spawnrun.status, 0) << spawnrun.out << spawnrun.err;
  EXPECT_NE(spawnrun.out.find("0 errors, 0 warnings"), std::string::npos) << spawnrun.out;
}

TEST_F(Netbuild, LocalAreaOfASplitLineIsSharedAmongItsPiecesByLength) {
  // Line 1, 200 m drawn down to the mouth, 10 km² of its own; line 2, 4 km²,
  // ends on its middle and splits it. BF_WIDTH = 1 A^1: the upper piece
  // (new ARC_ID 3) drains 10 x 100 / 200 = 5, the tributary 4, the lower
  // piece 5 + 5 + 4 = 14.
  write_geojson(dir / "split.geojson",
                {{"[[500000, 5000200], [500000, 5000000]]", R"("ID": 1, "LOCAL": 10, "S": 0.01)"},
                 {"[[500100, 5000100], [500000, 5000100]]", R"("ID": 2, "LOCAL": 4, "S": 0.02)"}});
  write_parameters(dir / "coef.dbf", {{"BF_WIDTH_A", "1"}, {"BF_WIDTH_B", "1"}});
  const RunResult r = netbuild({"-l", "split.geojson", "-k", "ID", "-L", "LOCAL", "-s", "S", "-c",
                                "coef.dbf", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "split.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string blank(10, ' ');
  EXPECT_EQ(read_table_undated(dir / "geo.dbf"),
            table_bytes(kGeomorphology, {{"        3", "     100.000", "   .010000", "     5.000",
                                          blank, blank, blank, blank, blank, blank, "        1"},
                                         {"        1", "     100.000", "   .010000", "    14.000",
                                          blank, blank, blank, blank, blank, blank, "        1"},
                                         {"        2", "     100.000", "   .020000", "     4.000",
                                          blank, blank, blank, blank, blank, blank, "        2"}}));
}

TEST_F(Netbuild, APartWithoutAnAreaTakesItsOutletAsDigitised) {
  // Lines 1 and 2 carry drainage areas; lines 5 and 6, a part of their own,
  // have none, and one outlet as digitised (6's lower end).
  write_geojson(dir / "parts.geojson",
                {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 1, "AREA": 8)"},
                 {"[[500000, 5000100], [500000, 5000200]]", R"("ID": 2, "AREA": 5)"},
                 {"[[600000, 5000200], [600000, 5000100]]", R"("ID": 5, "AREA": null)"},
                 {"[[600000, 5000100], [600000, 5000000]]", R"("ID": 6, "AREA": null)"}});
  const RunResult r = netbuild({"-l", "parts.geojson", "-k", "ID", "-A", "AREA", "-S", "0.01", "-t",
                                "topo.dbf", "-g", "geo.dbf", "-o", "parts.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("outlets: 2 (free end of each part's reach of largest drainage area)\n"
                       "outlets as digitised, for parts without a reach with a drainage area "
                       "and a free end: 1 (the part of ARC_ID 5)\n"
                       "reaches turned: 2 of 4\n"),
            std::string::npos)
      << r.out;
  // Line 1 turned toward the mouth at (500000, 5000000): its TNODE_ is
  // node 1; 5 and 6 as drawn.
  EXPECT_EQ(column(dir / "topo.dbf", 19, 9),
            (std::vector<std::string>{"        1", "        2", "        5", "        6"}));
}

TEST_F(Netbuild, ManyLinesAtOneNodeAreNamedByTheirFirstFewIds) {
  // Eight lines flow into (500000, 5000000), a ninth from there to the sea.
  std::vector<Feature> lines;
  for (int i = 0; i < 8; ++i) {
    lines.push_back(
        {"[[" + std::to_string(500000 + 100 * (i - 4)) + ", 5000100], [500000, 5000000]]",
         "\"ID\": " + std::to_string(i + 1)});
  }
  lines.push_back({"[[500000, 5000000], [500000, 4999900]]", R"("ID": 9)"});
  write_geojson(dir / "star.geojson", lines);
  const RunResult r = netbuild({"-l", "star.geojson", "-k", "ID", "-S", "0.01", "-t", "topo.dbf",
                                "-g", "geo.dbf", "-o", "star.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  more than two inflows: 1 (lines 1, 2, 3, 4, 5 and 3 more)\n"),
            std::string::npos)
      << r.out;
}

// Values that are no values: a slope of -9998 (hydrography's mark of a
// missing slope), a value the user names with -n, a negative area or grain
// size. Lines drawn upstream from the mouth at (500000, 5000000), Z 10, 20,
// 35 and 55 m at 0, 100, 200 and 300 m up:
// - 1: SLOPE 0.00002, raised to the minimum 0.0001; AREA 16; GRAIN 30;
// - 2: SLOPE -9998, no data: 15 m / 100 m from Z (0.1 from the elevation
//   model, 10 m plus 0.1 m per metre north); AREA -5, no data: no widths;
// - 3: SLOPE 7777, named by -n: 20 m / 100 m from Z (0.1 from the model);
//   GRAIN -9998: estimated for the threshold channel, BF_DEPTH
//   0.25 * 4^0.5 = 0.5 m, D50 = 0.5 S / (1.65 * 0.047) m: S = 0.2 gives
//   1289.49 mm, S = 0.1 gives 644.75 mm.
struct NoDataCase {
  const char* name;
  std::vector<std::string> extra;
  const char* slopes;  // the SLOPE texts of lines 2 and 3
  const char* d50;     // line 3's D50
  const char* from;    // the report's line of where slopes came from
};

class NoData : public Netbuild, public testing::WithParamInterface<NoDataCase> {};

TEST_P(NoData, IsTakenFromTheNextSourceAndCountedApart) {
  const NoDataCase& c = GetParam();
  write_geojson(dir / "chain.geojson", {{"[[500000, 5000000, 10], [500000, 5000100, 20]]",
                                         R"("ID": 1, "SLOPE": 0.00002, "AREA": 16, "GRAIN": 30)"},
                                        {"[[500000, 5000100, 20], [500000, 5000200, 35]]",
                                         R"("ID": 2, "SLOPE": -9998, "AREA": -5, "GRAIN": 20)"},
                                        {"[[500000, 5000200, 35], [500000, 5000300, 55]]",
                                         R"("ID": 3, "SLOPE": 7777, "AREA": 4, "GRAIN": -9998)"}});
  FILE* dem = std::fopen((dir / "dem.asc").c_str(), "w");
  std::fputs(
      "ncols 2\nnrows 4\nxllcorner 499950\nyllcorner 4999950\ncellsize 100\n"
      "40 40\n30 30\n20 20\n10 10\n",
      dem);
  std::fclose(dem);
  write_parameters(
      dir / "coef.dbf",
      {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "0.5"}, {"BF_DEPTH_A", "0.25"}, {"BF_DEPTH_B", "0.5"}});
  std::vector<std::string> args{"-l", "chain.geojson", "-k", "ID",        "-x", "500000,5000000",
                                "-s", "SLOPE",         "-A", "AREA",      "-D", "GRAIN",
                                "-n", "7777",          "-c", "coef.dbf",  "-t", "topo.dbf",
                                "-g", "geo.dbf",       "-o", "chain.gpkg"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const RunResult r = netbuild(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("no data (null, negative or a -n value): -A AREA 1, -s SLOPE 2, "
                       "-D GRAIN 1\n" +
                       std::string(c.from) +
                       "fields left blank: BF_WIDTH 1, BF_DEPTH 1, SL_WIDTH 3, SL_DEPTH 3, "
                       "WB_WIDTH 3, WB_DEPTH 3\n"
                       "slopes raised to the minimum 0.0001: 1\n"),
            std::string::npos)
      << r.out;
  const std::string slopes = c.slopes;
  EXPECT_EQ(column(dir / "geo.dbf", 22, 10),
            (std::vector<std::string>{"   .000100", slopes.substr(0, 10), slopes.substr(10)}));
  const std::string blank(10, ' ');
  EXPECT_EQ(column(dir / "geo.dbf", 32, 10),
            (std::vector<std::string>{"     8.000", blank, "     4.000"}));
  EXPECT_EQ(column(dir / "geo.dbf", 92, 10),
            (std::vector<std::string>{"     30.00", "     20.00", c.d50}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, NoData,
    testing::Values(NoDataCase{"z_values",
                               {},
                               "   .150000   .200000",
                               "   1289.49",
                               "slopes from: SLOPE 1, Z values 2\n"},
                    NoDataCase{"elevation_model",
                               {"-e", "dem.asc"},
                               "   .100000   .100000",
                               "    644.75",
                               "slopes from: SLOPE 1, the elevation model 2\n"},
                    // -S after every other source: Z values give both.
                    NoDataCase{"z_values_before_one_slope",
                               {"-S", "0.5"},
                               "   .150000   .200000",
                               "   1289.49",
                               "slopes from: SLOPE 1, Z values 2\n"}),
    [](const testing::TestParamInfo<NoDataCase>& info) { return info.param.name; });

TEST_F(Netbuild, OneSlopeForEveryReachOfALayerWithoutAny) {
  write_geojson(dir / "two.geojson",
                {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 7, "SLOPE": -9998)"},
                 {"[[500000, 5000200], [500000, 5000100]]", R"("ID": 8, "SLOPE": null)"}});
  const std::vector<std::string> results{"-t", "topo.dbf", "-g", "geo.dbf", "-o", "two.gpkg"};
  std::vector<std::string> args{"-l", "two.geojson", "-k", "ID", "-a", "7"};
  args.insert(args.end(), results.begin(), results.end());
  // Without -S: a field without values gives blank slopes, as said.
  std::vector<std::string> field = args;
  field.insert(field.end(), {"-s", "SLOPE"});
  const RunResult blank = netbuild(field);
  ASSERT_EQ(blank.status, 0) << blank.err;
  EXPECT_NE(blank.out.find("no data (null, negative or a -n value): -s SLOPE 2\n"
                           "slopes from: none\n"
                           "fields left blank: SLOPE 2, "),
            std::string::npos)
      << blank.out;
  args.insert(args.end(), {"-S", "0.003"});
  const RunResult given = netbuild(args);
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find("slopes from: -S 2\n"), std::string::npos) << given.out;
  EXPECT_EQ(column(dir / "geo.dbf", 22, 10),
            (std::vector<std::string>{"   .003000", "   .003000"}));
}

// An empty field name is the option left out, as for every optional value:
// -A "" orients as digitised and leaves the widths blank, -s "" takes -S.
TEST_F(Netbuild, AnEmptyFieldNameIsTheOptionLeftOut) {
  write_geojson(dir / "two.geojson", {{"[[500000, 5000100], [500000, 5000000]]", R"("ID": 7)"},
                                      {"[[500000, 5000200], [500000, 5000100]]", R"("ID": 8)"}});
  for (const char* option : {"-A", "-L", "-D", "-s"}) {
    const RunResult result = netbuild({"-l", "two.geojson", "-k", "ID", option, "", "-S", "0.01",
                                       "-t", "topo.dbf", "-g", "geo.dbf", "-o", "two.gpkg"});
    ASSERT_EQ(result.status, 0) << option << ": " << result.err;
    EXPECT_NE(result.out.find("outlets: 1 (as digitised)\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("no data"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("slopes from: -S 2\nfields left blank: BF_WIDTH 2,"),
              std::string::npos)
        << result.out;
  }
}

// An empty result path is refused before anything is read: the layer
// named does not even exist.
TEST_F(Netbuild, RefusesAnEmptyPathBeforeReading) {
  for (const char* option : {"-t", "-g", "-o"}) {
    std::vector<std::string> args{"-l", "none.geojson", "-S", "0.01"};
    for (const char* result : {"-t", "-g", "-o"})
      args.insert(args.end(), {result, result == std::string(option) ? "" : "x.out"});
    const RunResult r = netbuild(args);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "netbuild: " + std::string(option) + " names no file: give a path\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// Every result discarded into one character device (the null device's
// numbers, made in the test's folder): written in place, no clash of the
// same-file guard, nothing else made.
TEST_F(Netbuild, WritesEveryResultIntoOneDeviceInPlace) {
  write_geojson(dir / "chain.geojson", chain_with_z());
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "only root may make a device node";
  const RunResult r = netbuild({"-l", "chain.geojson", "-k", "ID", "-a", "1", "-t", "null", "-g",
                                "null", "-o", "null", "-f", "null"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("reaches turned: 2 of 2\n"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::is_character_file(dir / "null"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"chain.geojson", "null"}));
}

// A full disk under a GeoPackage result: the reason, as a table's, and
// nothing left in the folder.
TEST_F(Netbuild, SaysTheDiskIsFullUnderAGeoPackage) {
  write_geojson(dir / "chain.geojson", chain_with_z());
  std::filesystem::create_directory(dir / "full");
  if (mount("tmpfs", (dir / "full").c_str(), "tmpfs", 0, "size=32k") != 0)
    GTEST_SKIP() << "mounting a small file system is not permitted here";
  const RunResult r = netbuild({"-l", "chain.geojson", "-k", "ID", "-a", "1", "-t", "topo.dbf",
                                "-g", "geo.dbf", "-o", "full/o.gpkg"});
  const bool empty = std::filesystem::is_empty(dir / "full");
  umount((dir / "full").c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "netbuild: cannot write the result \"full/o.gpkg\"\n"
            "netbuild: \"full/o.gpkg\" (-o) cannot be written: the disk is full\n");
  EXPECT_TRUE(empty);
  EXPECT_FALSE(file_exists(dir / "topo.dbf"));
}

// Each failure: one line naming what to fix, exit 1, the folder as it was
// (an earlier result kept byte for byte).
// Lines of a lake (-z) lead fish through without a channel; a coastline
// (-w) is left out, and the ARC_IDs of the lines after it, their positions
// in the layer, do not move.
TEST_F(Netbuild, LakesKeepNoChannelAndLinesLeftOutKeepTheOthersIds) {
  write_geojson(dir / "streams.geojson",
                {{"[[500000, 5000000], [500000, 5000100]]",
                  R"("FTYPE": "StreamRiver", "AREA": 16, "SLOPE": 0.01)"},
                 {"[[600000, 5000000], [600100, 5000000]]",
                  R"("FTYPE": "Coastline", "AREA": 1, "SLOPE": 0.01)"},
                 {"[[500000, 5000200], [500000, 5000100]]",
                  R"("FTYPE": "ArtificialPath", "AREA": 9, "SLOPE": 0.01)"},
                 {"[[500000, 5000300], [500000, 5000200]]",
                  R"("FTYPE": "StreamRiver", "AREA": 4, "SLOPE": 0.01)"}});
  write_parameters(
      dir / "coef.dbf",
      {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "0.5"}, {"BF_DEPTH_A", "0.25"}, {"BF_DEPTH_B", "0.5"}});
  const RunResult r = netbuild({"-l", "streams.geojson",
                                "-z", "FTYPE = 'ArtificialPath'",
                                "-w", "FTYPE = 'Coastline'",
                                "-a", "1",
                                "-A", "AREA",
                                "-s", "SLOPE",
                                "-c", "coef.dbf",
                                "-t", "topo.dbf",
                                "-g", "geo.dbf",
                                "-o", "oriented.gpkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("lines: 3, reaches: 3, nodes: 4, connected parts: 1\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nlines kept without habitat (-z): 1\nlines left out (-w): 1\n"),
            std::string::npos)
      << r.out;
  // Widths 2 A^0.5, depths 0.25 A^0.5, D50 = h S / (1.65 * 0.047), mm; the
  // lake's six sizes and so its D50 0.
  const std::string blank(10, ' ');
  EXPECT_EQ(read_table_undated(dir / "geo.dbf"),
            table_bytes(kGeomorphology,
                        {{"        1", "     100.000", "   .010000", "     8.000", "     1.000",
                          blank, blank, blank, blank, "    128.95", "        1"},
                         {"        3", "     100.000", "   .010000", "      .000", "      .000",
                          "      .000", "      .000", "      .000", "      .000", "       .00",
                          "        3"},
                         {"        4", "     100.000", "   .010000", "     4.000", "      .500",
                          blank, blank, blank, blank, "     64.47", "        4"}}));
}

// ARC_ID without -k: the position in the layer in every format; the
// feature's own id kept beside it as GDAL numbers it; fields named as the
// GeoPackage's own columns renamed, and a repeated "fid" no longer a clash.
TEST_F(Netbuild, IdsArePositionsInEveryFormatAndClashingFieldsAreRenamed) {
  LineParts lines;
  lines.begin_part(lines.size(), 7);
  lines.add_point(500000, 5000000);
  lines.add_point(500000, 5000100);
  lines.begin_part(lines.size(), 8);
  lines.add_point(500000, 5000200);
  lines.add_point(500000, 5000100);
  const std::vector<LineAttribute> fields = {
      {"fid", 9, 0, {5, 5}}, {"GEOM", 9, 0, {1, 2}}, {"SLOPE", 9, 0, {1, 1}}};
  write_stream_lines(dir / "lines.shp", lines, fields, 32610);
  write_stream_lines(dir / "lines.gpkg", lines, {{"SLOPE", 9, 0, {1, 1}}}, 32610);
  std::string topology;
  for (const char* name : {"lines.shp", "lines.gpkg"}) {
    SCOPED_TRACE(name);
    const RunResult r = netbuild({"-l", name, "-a", "1", "-t", "topo.dbf", "-g", "geo.dbf", "-o",
                                  "oriented.gpkg", "-s", "SLOPE"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<MapFeature> out = read_map(dir / "oriented.gpkg");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].fields.at("ARC_ID"), "1");
    EXPECT_EQ(out[1].fields.at("ARC_ID"), "2");
    // GDAL's ids: from 0 in a shapefile, from 1 in a GeoPackage.
    const bool shapefile = std::string(name) == "lines.shp";
    EXPECT_EQ(out[0].fields.at("FEATURE_ID"), shapefile ? "0" : "1");
    EXPECT_EQ(out[1].fields.at("FEATURE_ID"), shapefile ? "1" : "2");
    if (shapefile) {
      EXPECT_NE(r.out.find("\nfields renamed in the oriented lines: fid as SRC_FID, GEOM as "
                           "SRC_GEOM\n"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(out[1].fields.at("SRC_FID"), "5");
      EXPECT_EQ(out[1].fields.at("SRC_GEOM"), "2");
      topology = read_table_undated(dir / "topo.dbf");
    } else {
      EXPECT_EQ(r.out.find("renamed"), std::string::npos) << r.out;
      EXPECT_EQ(read_table_undated(dir / "topo.dbf"), topology);
    }
  }
}

TEST_F(Netbuild, RefusesToWriteALayerUnderTheNameOfAnotherFormat) {
  write_geojson(dir / "in.geojson", {{"[[500000, 5000000], [500000, 5000100]]", R"("S": 1)"}});
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"-o", "out.shp"},
        std::vector<std::string>{"-o", "out.gpkg", "-f", "found.geojson"}}) {
    std::vector<std::string> args = {"-l", "in.geojson", "-s", "S", "-t", "t.dbf", "-g", "g.dbf"};
    args.insert(args.end(), names.begin(), names.end());
    const RunResult r = netbuild(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "netbuild: " + names[names.size() - 2] + " \"" + names.back() +
                         "\": netbuild writes layers as GeoPackages only; name it with .gpkg\n");
    EXPECT_FALSE(file_exists(dir / "t.dbf"));
  }
}

// Each failure: one line naming what to fix, exit 1, the folder as it was
// (an earlier result kept byte for byte).
struct Failure {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  std::string name;
  std::vector<Feature> features;
  // Passed to write_geojson, so it needs its trailing comma, as in kUtm10.
  std::string crs;
  // Arguments added after the result options, which are the same in each case.
  std::vector<std::string> extra;
  // Without the program's name in front and the line end, which the test adds.
  std::string message;
};

class Fails : public Netbuild, public testing::WithParamInterface<Failure> {};

TEST_P(Fails, WithOneLineAndNothingWritten) {
  const Failure& c = GetParam();
  write_geojson(dir / "in.geojson", c.features, c.crs);
  // A raster of 2 x 2 cells far from the lines, without a reference system.
  FILE* dem = std::fopen((dir / "dem.asc").c_str(), "w");
  std::fputs("ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2\n3 4\n", dem);
  std::fclose(dem);
  FILE* csv = std::fopen((dir / "nocrs.csv").c_str(), "w");
  std::fputs("WKT,ID\n\"LINESTRING (0 0,10 0)\",1\n", csv);
  std::fclose(csv);
  write_parameters(dir / "coef.dbf", {{"BF_WIDTH_A", "2"}, {"BF_WIDHT_B", "0.3"}});
  write_parameters(dir / "wide.dbf", {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "500"}});
  write_parameters(dir / "inf.dbf", {{"BF_WIDTH_A", "1e999"}, {"BF_WIDTH_B", "0.3"}});
  FILE* earlier = std::fopen((dir / "topo.dbf").c_str(), "w");
  std::fputs("an earlier result", earlier);
  std::fclose(earlier);
  const auto before = folder_snapshot(dir.path());
  std::vector<std::string> args{"-t", "topo.dbf", "-g", "geo.dbf",
                                "-o", "out.gpkg", "-f", "found.gpkg"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const RunResult r = netbuild(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "netbuild: " + c.message + "\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// Both lines end at (500000, 5000100), so as digitised this part has no outlet. A case that is to
// get past the question of direction must settle it itself.
const std::vector<Feature> kTwo = {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 7)"},
                                   {"[[500000, 5000200], [500000, 5000100]]", R"("ID": 8)"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Fails,
    testing::Values(
        Failure{"not_lines",
                {{R"({"type": "Point", "coordinates": [500000, 5000000]})", R"("ID": 1)"}},
                kUtm10,
                {"-l", "in.geojson"},
                "feature 1 of \"in.geojson\" is a Point, not a line; netbuild reads line layers"},
        Failure{"no_crs",
                {},
                kUtm10,
                {"-l", "nocrs.csv"},
                "\"nocrs.csv\" has no projected or geographic CRS; give its metres per coordinate "
                "unit with -u (1 for metres)"},
        Failure{"missing_field",
                kTwo,
                kUtm10,
                {"-l", "in.geojson", "-k", "REACH"},
                "the field \"REACH\" of -k is not in \"in.geojson\""},
        Failure{"duplicate_ids",
                {kTwo[0], kTwo[1], {"[[500000, 5000100], [500000, 4999000]]", R"("ID": 7)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID"},
                "-k ID: 1 value is used more than once in \"in.geojson\" (7), and ARC_IDs must be "
                "unique; leave out -k: ARC_ID is then each line's position in the layer from 1, "
                "and ID is kept beside it on the oriented lines (-o)"},
        Failure{"infinite_length",
                {{"[[-1.7e308, 5000000], [1.7e308, 5000000]]", R"("ID": 7)"}},
                kUtm10,
                {"-l", "in.geojson", "-S", "0.01"},
                "the line of ARC_ID 1 of \"in.geojson\" is too long to measure: its coordinates "
                "are too large"},
        Failure{"nan_vertex",
                {{"[[500000, 5000000], [NaN, 5000100]]", R"("ID": 7)"}},
                kUtm10,
                {"-l", "in.geojson"},
                "feature 1 of \"in.geojson\" has a coordinate that is not a finite number"},
        Failure{"text_filter",
                kTwo,
                kUtm10,
                {"-l", "in.geojson", "-z", "ID ="},
                "the filter -z \"ID =\" cannot be read: SQL Expression Parsing Error: syntax "
                "error, unexpected end of string"},
        Failure{"dem_not_covering",
                kTwo,
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-e", "dem.asc"},
                "the elevation model \"dem.asc\" gives no elevation at the line end "
                "500000,5000000; it must cover every line"},
        Failure{
            "unknown_coefficient",
            kTwo,
            kUtm10,
            {"-l", "in.geojson", "-a", "7", "-c", "coef.dbf"},
            "unknown coefficient \"BF_WIDHT_B\" in \"coef.dbf\"; the coefficients are "
            "BF_WIDTH_A, BF_WIDTH_B, BF_DEPTH_A, BF_DEPTH_B, SL_WIDTH_A, SL_WIDTH_B, SL_DEPTH_A, "
            "SL_DEPTH_B, WB_WIDTH_A, WB_WIDTH_B, WB_DEPTH_A, WB_DEPTH_B, MIN_SLOPE, TAU_C, "
            "SEDIMENT_DENSITY, WATER_DENSITY"},
        Failure{"no_slope",
                kTwo,
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-a", "7"},
                "\"in.geojson\" gives no slope: name a slope field with -s, an elevation model "
                "with -e, give lines with Z values, or one slope for every reach with -S <slope>"},
        // Values no result field holds: refused where they are made.
        Failure{"infinite_slope_field",
                {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 7, "SLOPE": 0.01)"},
                 {"[[500000, 5000200], [500000, 5000100]]", R"("ID": 8, "SLOPE": 1e999)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-a", "7", "-s", "SLOPE"},
                "the field \"SLOPE\" (-s) of line 8 is inf; give a number, or a value of no data "
                "(-n)"},
        Failure{"slope_field_too_large",
                {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 7, "SLOPE": 1e300)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-s", "SLOPE"},
                "SLOPE of ARC_ID 7 is 1e+300 (from the field \"SLOPE\" (-s)); a result field "
                "holds values below 1e13"},
        Failure{"infinite_z",
                {{"[[500000, 5000000, 10], [500000, 5000100, 20]]", R"("ID": 7)"},
                 {"[[500000, 5000100, 20], [500000, 5000200, 1e999]]", R"("ID": 8)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-a", "7"},
                "SLOPE of ARC_ID 8 is inf (from the Z values of its ends); a result field holds "
                "values below 1e13"},
        Failure{"infinite_coefficient",
                kTwo,
                kUtm10,
                {"-l", "in.geojson", "-S", "0.01", "-a", "7", "-c", "inf.dbf"},
                "BF_WIDTH_A in \"inf.dbf\" is infinite; give a finite number"},
        // 2 * 16^500 is far beyond any double.
        Failure{"infinite_width",
                {{"[[500000, 5000000], [500000, 5000100]]", R"("ID": 7, "AREA": 16)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-S", "0.01", "-A", "AREA", "-c", "wide.dbf"},
                "BF_WIDTH of ARC_ID 7 is inf (BF_WIDTH_A 2 and BF_WIDTH_B 500 of \"wide.dbf\" at a "
                "drainage area of 16 km²); a result field holds values below 1e16"},
        // Lines 7 and 8 both drawn away from the node they share: two
        // outlets as digitised in their part, none named.
        Failure{"direction_unclear",
                {{"[[500000, 5000100], [500000, 5000000]]", R"("ID": 7)"},
                 {"[[500000, 5000100], [500000, 5000200]]", R"("ID": 8)"},
                 {"[[600000, 5000000], [600000, 5000100]]", R"("ID": 9)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-S", "0.01"},
                "the direction is unclear: 1 of 2 connected parts have not exactly one outlet as "
                "digitised (ARC_ID 7 with 2); name the outlets with -a or -x, or orient by -e "
                "<dem> or -A <area field>"},
        // With -A, a part without an area falls back on its outlets as
        // digitised; the run stops when there are two of them.
        Failure{"no_area_and_unclear",
                {{"[[500000, 5000100], [500000, 5000000]]", R"("ID": 7)"},
                 {"[[500000, 5000100], [500000, 5000200]]", R"("ID": 8)"},
                 {"[[600000, 5000000], [600000, 5000100]]", R"("ID": 9, "AREA": 3)"}},
                kUtm10,
                {"-l", "in.geojson", "-k", "ID", "-A", "AREA", "-S", "0.01"},
                "the part of ARC_ID 7 has no reach with a drainage area and a free end, and 2 "
                "outlets as digitised; name its outlet with -a or -x"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

}  // namespace
