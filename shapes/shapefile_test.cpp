/*
 * Checks that stream lines survive a trip through shapefiles on disk, and that bad input raises
 * shapefile_error. Each test works in its own scratch folder, made before its body and removed
 * after it. Lines built in memory go through write_stream_lines and come back through
 * read_stream_lines, while shapes that this writer is not used for are made with shapelib
 * directly. Directory listings are compared whole, so a leftover file fails a test too.
 */
#include "shapes/shapefile.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ShapefileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("shapes_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name; a stale file would upset
    // the exact listings that files() is compared with.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // The order of directory_iterator is unspecified, so the names are sorted before tests compare
    // them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

StreamLines two_lines() {
  StreamLines lines;
  lines.begin_line(7);
  lines.add_point(0.5, 1.25);
  lines.add_point(3, -4);
  lines.begin_line(12);
  // Repeats the first line's last point: shared ends are stored once per line, so the second line
  // owns indices 2 to 4 of the five points.
  lines.add_point(3, -4);
  lines.add_point(6, -4);
  lines.add_point(6.125, 100000.5);
  return lines;
}

TEST_F(ShapefileTest, WrittenLinesReadBackWithTheirArcIds) {
  const StreamLines lines = two_lines();
  write_stream_lines(path("streams.shp"), lines, {{"ARC_ID", 9, 0, {7, 12}}, {"LENGTH", 12, 3, {1.5, 2.25}}});
  EXPECT_EQ(files(), (std::vector<std::string>{"streams.dbf", "streams.shp", "streams.shx"}));

  // Read by name with or without the extension.
  for (const std::string name : {"streams.shp", "streams"}) {
    const StreamLines back = read_stream_lines(path(name));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.arc_id(0), 7);
    EXPECT_EQ(back.arc_id(1), 12);
    // Exact equality holds because .shp coordinates are stored as binary doubles, not as rounded
    // text.
    EXPECT_EQ(back.x(), lines.x());
    EXPECT_EQ(back.y(), lines.y());
    EXPECT_EQ(back.begin(1), 2u);
    EXPECT_EQ(back.end(1), 5u);
  }

  // The attribute table as any GIS reads it.
  DBFHandle dbf = DBFOpen(path("streams.dbf").c_str(), "rb");
  ASSERT_NE(dbf, nullptr);
  EXPECT_EQ(DBFGetRecordCount(dbf), 2);
  EXPECT_EQ(DBFReadIntegerAttribute(dbf, 1, DBFGetFieldIndex(dbf, "ARC_ID")), 12);
  EXPECT_EQ(DBFReadDoubleAttribute(dbf, 1, DBFGetFieldIndex(dbf, "LENGTH")), 2.25);
  DBFClose(dbf);
}

TEST_F(ShapefileTest, RewritingReplacesTheFilesAndAFailureLeavesThem) {
  write_stream_lines(path("streams.shp"), two_lines(), {{"ARC_ID", 9, 0, {7, 12}}});
  StreamLines one;
  one.begin_line(99);
  one.add_point(1, 1);
  one.add_point(2, 2);
  write_stream_lines(path("streams.shp"), one, {{"ARC_ID", 9, 0, {99}}});
  EXPECT_EQ(read_stream_lines(path("streams.shp")).arc_id(0), 99);

  // A folder that does not exist: an error, and the folder stays as it was.
  EXPECT_THROW(write_stream_lines(path("none/streams.shp"), one, {}), shapefile_error);
  // The listing includes subfolders, so it would also show a "none" folder created on the way.
  EXPECT_EQ(files(), (std::vector<std::string>{"streams.dbf", "streams.shp", "streams.shx"}));
}

// A shapefile written by shapelib directly, shape by shape.
void write_raw(const std::string& base, int type, const char* field, DBFFieldType field_type,
               bool null_shape) {
  SHPHandle shp = SHPCreate((base + ".shp").c_str(), type);
  DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
  DBFAddField(dbf, field, field_type, 9, 0);
  const double x[] = {0, 1, 2, 10, 11};
  const double y[] = {0, 1, 2, 10, 11};
  // Start index of each part: points 0 to 2 form the first, points 3 and 4 the second.
  const int parts[] = {0, 3};
  SHPObject* shape = SHPCreateObject(type, -1, 2, parts, nullptr, 5, x, y, nullptr, nullptr);
  SHPWriteObject(shp, -1, shape);
  SHPDestroyObject(shape);
  DBFWriteIntegerAttribute(dbf, 0, 0, 5);
  if (null_shape) {
    SHPObject* empty = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
    SHPWriteObject(shp, -1, empty);
    SHPDestroyObject(empty);
    // The shape without points gets a valid ARC_ID, 6, so only its lack of points can be the
    // reason to skip it.
    DBFWriteIntegerAttribute(dbf, 1, 0, 6);
  }
  // Closing completes the headers on disk, so both handles must be closed before a test reads,
  // removes or cuts the files.
  SHPClose(shp);
  DBFClose(dbf);
}

TEST_F(ShapefileTest, EachPartIsALineAndEmptyShapesAreSkipped) {
  write_raw(path("multi"), SHPT_ARCZ, "ARC_ID", FTInteger, true);
  const StreamLines lines = read_stream_lines(path("multi.shp"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.arc_id(0), 5);
  EXPECT_EQ(lines.arc_id(1), 5);
  EXPECT_EQ(lines.end(0), 3u);
  EXPECT_EQ(lines.end(1), 5u);
}

TEST_F(ShapefileTest, Errors) {
  {
    SCOPED_TRACE("no such file");
    try {
      read_stream_lines(path("none.shp"));
      FAIL();
    } catch (const shapefile_error& e) {
      EXPECT_EQ(e.message(), "cannot read the stream lines \"" + path("none") + ".shp\" (with its .shx)");
    }
  }
  {
    SCOPED_TRACE("points, not polylines");
    write_raw(path("points"), SHPT_MULTIPOINT, "ARC_ID", FTInteger, false);
    try {
      read_stream_lines(path("points.shp"));
      FAIL();
    } catch (const shapefile_error& e) {
      EXPECT_EQ(e.message(), "\"" + path("points") +
                                 ".shp\" holds MultiPoint shapes; stream lines must be polylines (Arc)");
    }
  }
  // The first pair has the wrong case, the second the right name but a text type. Shapelib's own
  // field lookup ignores case, so it alone would accept "arc_id".
  for (auto [field, type] : {std::pair{"arc_id", FTInteger}, std::pair{"ARC_ID", FTString}}) {
    SCOPED_TRACE(field);
    write_raw(path("noid"), SHPT_ARC, field, type, false);
    try {
      read_stream_lines(path("noid.shp"));
      FAIL();
    } catch (const shapefile_error& e) {
      EXPECT_EQ(e.message(), "\"" + path("noid") +
                                 ".dbf\" has no numeric ARC_ID field to join the stream lines to the arcs");
    }
  }
  {
    SCOPED_TRACE("attribute table missing");
    write_raw(path("nodbf"), SHPT_ARC, "ARC_ID", FTInteger, false);
    fs::remove(path("nodbf.dbf"));
    EXPECT_THROW(read_stream_lines(path("nodbf.shp")), shapefile_error);
  }
  {
    SCOPED_TRACE("cut short");
    write_raw(path("cut"), SHPT_ARC, "ARC_ID", FTInteger, true);
    // The null shape's record takes just 12 bytes at the end, so cutting 30 also removes 18 bytes
    // of the polyline's points, while the .shx still gives the full lengths.
    fs::resize_file(path("cut.shp"), fs::file_size(path("cut.shp")) - 30);
    EXPECT_THROW(read_stream_lines(path("cut.shp")), shapefile_error);
  }
}

}  // namespace
