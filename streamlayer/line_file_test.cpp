/*
 * Checks the writing and reading of stream lines on real files, going through write_stream_lines
 * and read_stream_lines. Each test works in a temporary folder of its own made by the fixture, and
 * compares coordinates, ids, messages or the folder's list of files. Layers the writer does not
 * produce, such as multi-part, empty or mistyped ones, are written by hand as GeoJSON.
 */
#include "streamlayer/line_file.h"

#include <cpl_error.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "network/layer_error.h"

namespace fs = std::filesystem;

namespace {

class LineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The quiet handler stops GDAL's printing but still records the last error, from which the
    // writer builds its messages.
    CPLSetErrorHandler(CPLQuietErrorHandler);  // the failures come back as errors
    // The test's name keeps tests of one run apart. The same folder name can come up again in a
    // later run, so leftovers are removed before the folder is made.
    dir_ = fs::temp_directory_path() /
           ("line_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    // Directory iteration has no set order, so the names are sorted to be compared with a fixed
    // list.
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(path(name)) << text;
  }

  fs::path dir_;
};

// Two lines of 2 and 3 points that share the point (500003, 4999996), so a reader that merged or
// dropped the repeated point would be noticed. The fractions .5, .25 and .125 are exact in binary,
// which lets the tests compare coordinates for equality.
LineParts two_lines() {
  LineParts lines;
  lines.begin_part(lines.size(), 7);
  lines.add_point(500000.5, 5000001.25);
  lines.add_point(500003, 4999996);
  lines.begin_part(lines.size(), 12);
  lines.add_point(500003, 4999996);
  lines.add_point(500006, 4999996);
  lines.add_point(500006.125, 5100000.5);
  return lines;
}

constexpr int kUtm10N = 32610;

TEST_F(LineFileTest, WrittenLinesReadBackWithTheirArcIdsInBothFormats) {
  const LineParts lines = two_lines();
  // Each attribute has one value per line, in line order: 7 and 1.5 go with the first, 12 and 2.25
  // with the second. ARC_ID has no decimals and is written as a whole number, LENGTH as a real
  // with three.
  const std::vector<LineAttribute> attributes = {{"ARC_ID", 9, 0, {7, 12}},
                                                 {"LENGTH", 12, 3, {1.5, 2.25}}};
  write_stream_lines(path("streams.shp"), lines, attributes, kUtm10N);
  write_stream_lines(path("streams.gpkg"), lines, attributes, kUtm10N);
  // The exact list also shows that no temporary or log file stays behind after the commits.
  EXPECT_EQ(files(), (std::vector<std::string>{"streams.dbf", "streams.gpkg", "streams.prj",
                                               "streams.shp", "streams.shx"}));
  // The shapefile read by name with or without the extension.
  for (const std::string name : {"streams.shp", "streams", "streams.gpkg"}) {
    SCOPED_TRACE(name);
    const LineParts back = read_stream_lines(path(name));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.arc_id[0], 7);
    EXPECT_EQ(back.arc_id[1], 12);
    // Whole coordinate arrays are compared, so the order of the points counts as well as their
    // values.
    EXPECT_EQ(back.x, lines.x);
    EXPECT_EQ(back.y, lines.y);
    // The first line takes points 0 and 1, so the second runs from 2 up to 5.
    EXPECT_EQ(back.begin(1), 2u);
    EXPECT_EQ(back.end(1), 5u);
  }
  // The attribute table's fields as dBase declares them: N 9 0 and N 12 3.
  std::ifstream dbf(path("streams.dbf"), std::ios::binary);
  // A dBase file starts with 32 bytes of header followed by 32 bytes per field, so two fields need
  // 96. The descriptors start at 32 and 64. Within one, the name comes first, the type is at
  // offset 11 (43), the width at 16 (48 and 80) and the decimals at 17 (81).
  std::string header(96, '\0');
  dbf.read(&header[0], 96);
  EXPECT_EQ(header.substr(32, 6), std::string("ARC_ID", 6));
  EXPECT_EQ(header[43], 'N');
  EXPECT_EQ(int(header[48]), 9);
  EXPECT_EQ(header.substr(64, 6), std::string("LENGTH", 6));
  EXPECT_EQ(int(header[80]), 12);
  EXPECT_EQ(int(header[81]), 3);
}

TEST_F(LineFileTest, RewritingReplacesTheFilesAndAFailureLeavesThem) {
  write_stream_lines(path("streams.shp"), two_lines(), {{"ARC_ID", 9, 0, {7, 12}}}, kUtm10N);
  LineParts one;
  one.begin_part(one.size(), 99);
  one.add_point(1, 1);
  one.add_point(2, 2);
  // The second write has one line where the first had two, so reading back 99 shows that the new
  // files took the place of the old.
  write_stream_lines(path("streams.shp"), one, {{"ARC_ID", 9, 0, {99}}}, kUtm10N);
  EXPECT_EQ(read_stream_lines(path("streams.shp")).arc_id[0], 99);

  // A folder that does not exist, a coordinate GDAL refuses: an error, and
  // the folder as it was.
  EXPECT_THROW(write_stream_lines(path("none/streams.shp"), one, {}, kUtm10N), stream_layer_error);
  // The first point is valid and the second is not, so the failure comes while the features are
  // being written, after the result files have been prepared.
  LineParts infinite;
  infinite.begin_part(infinite.size(), 1);
  infinite.add_point(1, 1);
  infinite.add_point(HUGE_VAL, 2);
  // The two names cover both cases: the shapefile exists already and must survive, the GeoPackage
  // does not and must not appear.
  for (const char* name : {"streams.shp", "streams.gpkg"}) {
    EXPECT_THROW(write_stream_lines(path(name), infinite, {{"ARC_ID", 9, 0, {1}}}, kUtm10N),
                 stream_layer_error);
  }
  // A half-written streams.gpkg or a file left from staging would show up in this list.
  EXPECT_EQ(files(),
            (std::vector<std::string>{"streams.dbf", "streams.prj", "streams.shp", "streams.shx"}));
  EXPECT_EQ(read_stream_lines(path("streams.shp")).arc_id[0], 99);
}

TEST_F(LineFileTest, EachPartIsALineAndEmptyFeaturesAreSkipped) {
  // Three features: one with parts of 3 and 2 points that carry heights, one without geometry, and
  // one with a line but a null ARC_ID.
  write("multi.geojson", R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"ARC_ID": 5}, "geometry": {"type": "MultiLineString",
     "coordinates": [[[0, 0, 1], [1, 1, 1], [2, 2, 1]], [[10, 10, 1], [11, 11, 1]]]}},
    {"type": "Feature", "properties": {"ARC_ID": 6}, "geometry": null},
    {"type": "Feature", "properties": {"ARC_ID": null}, "geometry": {"type": "LineString",
     "coordinates": [[0, 0], [1, 1]]}}]})");
  const LineParts lines = read_stream_lines(path("multi.geojson"));
  // Both lines come from the first feature and repeat its id 5; the other two features add
  // nothing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.arc_id[0], 5);
  EXPECT_EQ(lines.arc_id[1], 5);
  // The parts' points are stored one after the other: 3 for the first, then 2 more, which makes 5.
  // The heights add no points.
  EXPECT_EQ(lines.end(0), 3u);
  EXPECT_EQ(lines.end(1), 5u);
}

TEST_F(LineFileTest, Errors) {
  // Returns the error's text, or "no error" when nothing is thrown, so a missing exception shows
  // up as a plain mismatch of strings.
  const auto message = [&](const std::string& name) -> std::string {
    try {
      read_stream_lines(path(name));
    } catch (const stream_layer_error& e) {
      return e.message();
    }
    return "no error";
  };
  // The name has a .shp extension and is therefore used as given, and the reason is the system's
  // own, not GDAL's.
  EXPECT_EQ(message("none.shp"), "cannot open the stream lines \"" + path("none.shp") +
                                     "\" as a vector layer: No such file or directory");
  write("points.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "properties": {"ARC_ID": 1}, "geometry": {"type": "Point", "coordinates": [0, 0]}}]})");
  EXPECT_EQ(message("points.geojson"),
            "the stream lines \"" + path("points.geojson") + "\" are not lines but Points");
  // GDAL infers a GeoJSON field's type from its values, so "one" makes ARC_ID a text field.
  write("text.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "properties": {"ARC_ID": "one"}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}}]})");
  EXPECT_EQ(message("text.geojson"),
            "the ARC_ID field of the stream lines \"" + path("text.geojson") + "\" is not numeric");
  // A field named ARC must not pass for ARC_ID.
  write("noid.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "properties": {"ARC": 1}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}}]})");
  EXPECT_EQ(message("noid.geojson"),
            "the stream lines \"" + path("noid.geojson") + "\" have no ARC_ID field");
  // A collection of lines and a point: the layer's type is unknown, the
  // point found feature by feature.
  write("mixed.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature",
    "properties": {"ARC_ID": 1}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}},
    {"type": "Feature", "properties": {"ARC_ID": 2}, "geometry": {"type": "Point", "coordinates": [0, 0]}}]})");
  // Features are counted from 1 in the message: the point is the second of the two.
  EXPECT_EQ(message("mixed.geojson"), "feature 2 of the stream lines \"" + path("mixed.geojson") +
                                          "\" is a Point, not a line");
}

}  // namespace
