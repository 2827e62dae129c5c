// Stream layers read as any input: damaged, cut and edited layers (made here,
// some in the middle of the read) fail with GDAL's reason; the input's
// bytes stay as they were; numbers are checked where they are read; ids are
// positions in every format; the filters of -z and -w.
#include "streamlayer/line_layer.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "dbf/test_header_bytes.h"
#include "network/layer_error.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/elevation_model.h"
#include "streamlayer/layer_reading.h"
#include "streamlayer/line_file.h"

namespace fs = std::filesystem;

namespace {

// The layers made by write_lines need a CRS, since most requests here give no metres_per_unit. It
// must not be in degrees, or coordinates such as 500000 would be refused.
constexpr int kUtm10N = 32610;

// Gives each test an empty folder of its own, layers to damage in it, and message(), which turns a
// read into the text of its failure so that tests can compare whole messages.
class LineLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests provoke GDAL failures on purpose; this keeps them from being printed.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("line_layer_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a stopped run with the same process id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read at once. Binary mode keeps the bytes as given.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // n lines of two points each, a chain along x, with ARC_ID 100 + i.
  void write_lines(const std::string& name, int n) const {
    // Line i runs from 500000 + 10i to 500000 + 10(i + 1), so each ends where the next begins.
    // Three lines get the ids 100, 101 and 102.
    LineParts lines;
    std::vector<double> ids;
    for (int i = 0; i < n; ++i) {
      lines.begin_part(lines.size(), 100 + i);
      lines.add_point(500000 + 10 * i, 5000000);
      lines.add_point(500000 + 10 * (i + 1), 5000000);
      ids.push_back(100 + i);
    }
    // ARC_ID is nine characters wide without decimals; the tests that patch a .dbf in place depend
    // on that width.
    write_stream_lines(path(name), lines, {{"ARC_ID", 9, 0, ids}}, kUtm10N);
  }

  // The message of reading request, "read" when it is read.
  std::string message(LineLayerRequest request) const {
    // Only stream_layer_error is caught: any other exception goes through and fails the test.
    try {
      LineLayer layer(request);
    } catch (const stream_layer_error& e) {
      return e.message();
    }
    return "read";
  }
  // For layers that need nothing but a path in the request.
  std::string message(const std::string& name) const {
    LineLayerRequest request;
    request.path = path(name);
    return message(request);
  }

  fs::path dir_;
};

// Binary mode matters here: the result is compared byte for byte, and is patched and written back.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opened for reading and writing, because output alone would empty the file. The size stays the
// same as long as offset + count lies within the file.
void overwrite(const std::string& path, size_t offset, size_t count) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f << std::string(count, '\x55');
}

// Runs statements on the SQLite database at path, without the R-tree's
// triggers (they call GDAL's functions).
void sqlite(const std::string& path, const std::vector<std::string>& statements,
            const std::function<void()>& while_open = nullptr) {
  // An ASSERT here returns from this helper only; the calling test is marked as failed but goes
  // on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::vector<std::string> triggers;
  sqlite3_stmt* statement = nullptr;
  // The names are gathered and the query finalized before the first trigger is dropped, so the
  // schema does not change under a running query.
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rtree%'",
                     -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW)
    triggers.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  for (const std::string& t : triggers)
    ASSERT_EQ(sqlite3_exec(db, ("DROP TRIGGER \"" + t + "\"").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  for (const std::string& s : statements)
    ASSERT_EQ(sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s;
  // Runs while the connection is open, because SQLite folds the write-ahead log into the database
  // and removes it when the last connection closes.
  if (while_open) while_open();
  sqlite3_close(db);
}

TEST_F(LineLayerTest, AGeoPackageDamagedInTheMiddleFailsWithGdalsReason) {
  // Enough lines that the 200000 bytes overwritten from the middle on stay within the file.
  write_lines("lines.gpkg", 20000);
  // The front of the file is left alone, so the layer still opens and the damage comes to light
  // only in reading, hence "cannot read" and not "cannot open".
  overwrite(path("lines.gpkg"), fs::file_size(path("lines.gpkg")) / 2, 200000);
  const std::string m = message("lines.gpkg");
  // rfind with position 0 looks at the start alone, so a result of 0 means that the message begins
  // with this text.
  EXPECT_EQ(m.rfind("cannot read \"" + path("lines.gpkg") + "\": ", 0), 0u) << m;
  EXPECT_NE(m.find("malformed"), std::string::npos) << m;
}

TEST_F(LineLayerTest, AShapefileCutShortFailsWithGdalsReason) {
  write_lines("lines.shp", 2000);
  // Only the .shp is cut. The .dbf and .shx still list 2000 records, so the reading starts well
  // and fails partway, after some feature.
  fs::resize_file(path("lines.shp"), fs::file_size(path("lines.shp")) / 2);
  const std::string m = message("lines.shp");
  EXPECT_EQ(m.rfind("cannot read \"" + path("lines.shp") + "\": after feature ", 0), 0u) << m;
  EXPECT_NE(m.find("Error in fread()"), std::string::npos) << m;
}

TEST_F(LineLayerTest, FewerFeaturesThanTheLayerHoldsIsAReadError) {
  write_lines("lines.gpkg", 3);
  // Changes the count GDAL takes from the file without touching the three rows. read_features
  // expects 4, reaches position 3 and refuses the layer.
  sqlite(path("lines.gpkg"), {"UPDATE gpkg_ogr_contents SET feature_count = 4"});
  EXPECT_EQ(message("lines.gpkg"), "cannot read \"" + path("lines.gpkg") +
                                       "\": it holds 4 features, of which 3 could be read");
  // A shapefile counts the records its .dbf marks deleted, which are no
  // features: read whole without them.
  write_lines("lines.shp", 3);
  std::string dbf = bytes_of(path("lines.dbf"));
  // The first byte of a .dbf record is its deletion flag, and '*' marks the record as deleted.
  // Record 0 held id 100, so 101 and 102 remain.
  dbf[dbf_bytes::record_at(dbf, 0)] = '*';
  std::ofstream(path("lines.dbf"), std::ios::binary) << dbf;
  LineLayerRequest request;
  request.path = path("lines.shp");
  // Read by id and not by position, so the result shows which lines were kept.
  request.id_field = "ARC_ID";
  EXPECT_EQ(LineLayer(request).ids(), (std::vector<double>{101, 102}));
}

TEST_F(LineLayerTest, ACorruptGeometryIsAReadErrorNotALineOfNoLength) {
  write_lines("lines.gpkg", 3);
  // The row stays and only its geometry is spoiled, so one feature is read before the failure. If
  // GDAL's failure were not looked at, a missing geometry would be taken for a line of no points.
  sqlite(path("lines.gpkg"), {"UPDATE lines SET geom = X'4750000100000000DEADBEEF' WHERE fid = 2"});
  EXPECT_EQ(message("lines.gpkg"),
            "cannot read \"" + path("lines.gpkg") + "\": after feature 1: Unable to read geometry");
}

TEST_F(LineLayerTest, ALayerChangedDuringTheReadIsRefused) {
  // One way of changing one file of a layer while it is being read.
  struct Case {
    const char* name;
    const char* layer;
    const char* changed;  // the file changed
    std::function<void(const std::string&)> change;
  };
  // Between them the cases change the size of a file, only its time, and the file itself under the
  // same name. Two of them change a file beside the .shp, which shows that those are watched as
  // well.
  const std::vector<Case> cases = {
      {"appended", "lines.shp", "lines.dbf",
       [](const std::string& file) { std::ofstream(file, std::ios::app) << ' '; }},
      {"edited in place", "lines.gpkg", "lines.gpkg",
       [](const std::string& file) {
         // The same bytes written again: only the time tells.
         const std::string bytes = bytes_of(file);
         // Input and output together keep the content; output alone would empty the file.
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(100);
         f.write(bytes.data() + 100, 4);
       }},
      {"replaced", "lines.shp", "lines.shx", [](const std::string& file) {
         // Read before the removal, so that the new file has the same name, size and bytes as the
         // old one.
         const std::string bytes = bytes_of(file);
         fs::remove(file);
         std::ofstream(file, std::ios::binary) << bytes;
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_lines(c.layer, 5);
    LineLayerRequest request;
    request.path = path(c.layer);
    // The change comes after the second of five features, between the state taken before the
    // reading and the comparison after it.
    request.after_feature = [&](int64_t feature) {
      if (feature == 2) c.change(path(c.changed));
    };
    EXPECT_EQ(message(request), "\"" + path(c.changed) +
                                    "\" changed while being read; read it again when nothing "
                                    "writes it");
  }
  // Cut during the read: the features after the cut cannot be read.
  write_lines("cut.shp", 2000);
  // Here the failure reading the features comes first, before the states of the files are
  // compared, so the message gives GDAL's reason and not "changed while being read".
  LineLayerRequest request;
  request.path = path("cut.shp");
  request.after_feature = [&](int64_t feature) {
    if (feature == 2) fs::resize_file(path("cut.shp"), 1000);
  };
  EXPECT_EQ(message(request).rfind("cannot read \"" + path("cut.shp") + "\": after feature ", 0),
            0u)
      << message(request);

  // cohoreport's reading of the lines the same way.
  write_lines("arcs.shp", 5);
  // The constructor does the reading and calls the hook, so the exception is expected from it,
  // with no further call.
  try {
    ArcLineLayer lines(path("arcs.shp"), [&](int64_t feature) {
      if (feature == 3) std::ofstream(path("arcs.dbf"), std::ios::app) << ' ';
    });
    // Reached only when nothing was thrown, which is itself the failure.
    ADD_FAILURE() << "read";
  } catch (const stream_layer_error& e) {
    EXPECT_EQ(e.message(), "\"" + path("arcs.dbf") +
                               "\" changed while being read; read it again when nothing writes it");
  }
}

TEST_F(LineLayerTest, AGeoPackageWithAPendingLogIsReadWholeAndLeftAsItWas) {
  write_lines("made.gpkg", 2);
  // A third line only in the log: the files copied while SQLite holds them
  // open, as a crash would leave them.
  sqlite(path("made.gpkg"),
         {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0",
          "INSERT INTO made (geom, ARC_ID) SELECT geom, 300 FROM made WHERE fid = 1"},
         [&] {
           // Copied before the connection closes, while the third line is still only in the log;
           // automatic checkpoints were turned off to keep it there.
           fs::copy_file(path("made.gpkg"), path("lines.gpkg"));
           fs::copy_file(path("made.gpkg-wal"), path("lines.gpkg-wal"));
         });
  const std::string file = bytes_of(path("lines.gpkg")), log = bytes_of(path("lines.gpkg-wal"));
  // Without a log that holds something the test would prove nothing.
  ASSERT_GT(log.size(), 0u);
  // The second pass shows that the first reading neither used up nor dropped the log: 300 is still
  // found.
  for (int pass = 0; pass < 2; ++pass) {
    LineLayerRequest request;
    request.path = path("lines.gpkg");
    request.id_field = "ARC_ID";
    const LineLayer layer(request);
    // 300 is the line that exists only in the log, so finding it shows that the log was read.
    EXPECT_EQ(layer.ids(), (std::vector<double>{100, 101, 300}));
    ArcLineLayer arcs(path("lines.gpkg"));
    EXPECT_EQ(arcs.read_lines().size(), 3u);
  }
  // Reading may not fold the log into the file, so both must be the same to the byte.
  EXPECT_EQ(bytes_of(path("lines.gpkg")), file);
  EXPECT_EQ(bytes_of(path("lines.gpkg-wal")), log);
}

TEST_F(LineLayerTest, APendingLogThatCannotBeReadIsAFailure) {
  // Permissions do not hold root back, so the folder would not be locked for it.
  if (geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  write_lines("made.gpkg", 2);
  fs::create_directory(path("locked"));
  sqlite(path("made.gpkg"),
         {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0",
          "INSERT INTO made (geom, ARC_ID) SELECT geom, 300 FROM made WHERE fid = 1"},
         [&] {
           // The same pending log as in the test above, but copied into a folder that is then
           // closed to writing.
           fs::copy_file(path("made.gpkg"), path("locked/lines.gpkg"));
           fs::copy_file(path("made.gpkg-wal"), path("locked/lines.gpkg-wal"));
         });
  // GDAL would read the file without its log: two lines of three.
  fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  // The message is kept and checked later, so that the folder is writable again by then and
  // TearDown can remove it even when the check fails.
  const std::string m = message("locked/lines.gpkg");
  fs::permissions(path("locked"), fs::perms::owner_all);
  EXPECT_EQ(m, "cannot read \"" + path("locked/lines.gpkg") + "\": its write-ahead log \"" +
                   path("locked/lines.gpkg") +
                   "-wal\" cannot be read in a folder that may not be written; copy both files "
                   "into one that may");
}

TEST_F(LineLayerTest, AnUnreadableFileNamesTheReason) {
  write_lines("lines.shp", 2);
  EXPECT_EQ(message("none.gpkg"), "cannot open \"" + path("none.gpkg") +
                                      "\" as a vector layer: No such file or directory");
  // Comes after the missing file, which root can check as well; only the permission case needs
  // another user.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  // TearDown can still remove the file, since removal depends on the permissions of the folder and
  // not on those of the file.
  fs::permissions(path("lines.shp"), fs::perms::none);
  EXPECT_EQ(message("lines.shp"),
            "cannot open \"" + path("lines.shp") + "\" as a vector layer: Permission denied");
}

TEST_F(LineLayerTest, AnUndefinedCrsIsNoCrs) {
  // What ogr2ogr makes of a shapefile without a .prj: srs_id 0, which GDAL
  // reads as an "Undefined geographic SRS".
  GDALAllRegister();
  // Made with GDAL directly, because write_lines gives its layers a CRS.
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  GDALDataset* d = driver->Create(path("lines.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  // The null is the reference system: the layer is made without one.
  OGRLayer* layer = d->CreateLayer("lines", nullptr, wkbLineString, nullptr);
  OGRFeature f(layer->GetLayerDefn());
  OGRLineString line;
  line.addPoint(0, 0);
  // From (0, 0) to (6, 8) is a 3-4-5 triangle doubled, so with one metre per unit the length is
  // exactly sqrt(36 + 64) = 10.
  line.addPoint(6, 8);
  f.SetGeometry(&line);
  ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  // Closing writes the file out; it has to come before the first reading below.
  GDALClose(d);
  LineLayerRequest request;
  request.path = path("lines.gpkg");
  const std::string no_crs = "\"" + path("lines.gpkg") +
                             "\" has no projected or geographic CRS; give its metres per "
                             "coordinate unit";
  EXPECT_EQ(message(request), no_crs + " (1 for metres)");
  // The same fault again, now with the tool's word for the input, which adds " with -u".
  request.words.metres_per_unit = "-u";
  EXPECT_EQ(message(request), no_crs + " with -u (1 for metres)");
  request.metres_per_unit = 1;
  const LineLayer read(request);
  // The undefined system is not passed on, even when metres_per_unit makes the layer readable.
  EXPECT_EQ(read.spatial_ref(), nullptr);
  EXPECT_EQ(read.metric().distance(0, 0, 6, 8), 10);
}

TEST_F(LineLayerTest, NumbersAreCheckedWhereTheyAreRead) {
  const std::string line = R"("geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]})";
  // The first feature is always good and the second varies, so the messages must name feature 2.
  auto layer = [&](const std::string& properties, const std::string& geometry) {
    return std::string(R"({"type": "FeatureCollection", "features": [{"type": "Feature",
      "properties": {"ID": 1}, )") +
           line + R"(}, {"type": "Feature", "properties": {)" + properties + "}, " + geometry +
           "}]}";
  };
  // This is 2^53 + 1, which as a double becomes 2^53. Only a check on the whole number, before it
  // is converted, can refuse it.
  write("beyond.geojson", layer(R"("ID": 9007199254740993)", line));
  // Too large for a 64-bit integer, so it tests the limit for ids held as real numbers.
  write("huge.geojson", layer(R"("ID": 1e300)", line));
  // GeoJSON coordinates are in degrees, so 500000 is the kind of value a projected layer with the
  // wrong CRS would give.
  write("degrees.geojson",
        layer(R"("ID": 2)",
              R"("geometry": {"type": "LineString", "coordinates": [[0, 0], [500000, 1]]})"));
  struct Case {
    const char* file;
    const char* id_field;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"beyond.geojson", "ID",
       "ID 9007199254740993 of feature 2 of \"" + path("beyond.geojson") +
           "\" is beyond +-2^53, past which ids are not all told apart"},
      {"huge.geojson", "ID",
       "ID 1e+300 of feature 2 of \"" + path("huge.geojson") +
           "\" is beyond +-2^53, past which ids are not all told apart"},
      {"degrees.geojson", "",
       "feature 2 of \"" + path("degrees.geojson") +
           "\" has a point at 500000,1, beyond +-180 degrees of longitude or +-90 of latitude; is "
           "its CRS the right one?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LineLayerRequest request;
    request.path = path(c.file);
    // Empty in the last case: the id is then the position and the coordinate alone is at fault.
    request.id_field = c.id_field;
    EXPECT_EQ(message(request), c.message);
  }

  // A vertex that is no number (GeoJSON's reader takes NaN).
  write("nan.geojson",
        layer(R"("ID": 2)",
              R"("geometry": {"type": "LineString", "coordinates": [[0, 0], [NaN, 1]]})"));
  // The finite check comes before the range check, so NaN is reported as such and not as beyond
  // +-180.
  EXPECT_EQ(message("nan.geojson"), "feature 2 of \"" + path("nan.geojson") +
                                        "\" has a coordinate that is not a finite number");

  // Text and 1e300 in a whole-number field of a shapefile: GDAL reads them
  // as 0 and 1, and says so.
  write_lines("ids.shp", 3);
  std::string dbf = bytes_of(path("ids.dbf"));
  // Records count from 0, so record 1 is feature 2. The + 1 steps over the deletion flag, and the
  // new text fills the nine characters of the field so that nothing after it moves.
  dbf.replace(dbf_bytes::record_at(dbf, 1) + 1, 9, "      abc");
  dbf.replace(dbf_bytes::record_at(dbf, 2) + 1, 9, "    1e300");
  std::ofstream(path("ids.dbf"), std::ios::binary) << dbf;
  LineLayerRequest request;
  request.path = path("ids.shp");
  request.id_field = "ARC_ID";
  // GDAL's warning is passed on whole. add_feature finds it by ".ARC_ID ", and reading stops
  // there, so the 1e300 in feature 3 is never reached.
  EXPECT_EQ(message(request), "feature 2 of \"" + path("ids.shp") +
                                  "\": Value 'abc' of field ids.ARC_ID parsed incompletely to "
                                  "integer 0.");
  // The same in a GeoPackage, where GDAL reads them as 0 and -1 unasked.
  for (const char* value : {"'abc'", "1e300"}) {
    SCOPED_TRACE(value);
    // The file of the pass before must go first; on the first pass there is nothing to remove,
    // which is no error.
    fs::remove(path("ids.gpkg"));
    write_lines("ids.gpkg", 3);
    // SQLite lets a column hold values of another type than it declares: the text stays text, and
    // 1e300, which fits no integer, stays a real.
    sqlite(path("ids.gpkg"), {std::string("UPDATE ids SET ARC_ID = ") + value + " WHERE fid = 2"});
    request.path = path("ids.gpkg");
    // Text is shown in quotes and a real as SQLite writes it, so the expected value depends on
    // which of the two was stored.
    EXPECT_EQ(message(request), "the field \"ARC_ID\" of \"" + path("ids.gpkg") + "\" holds " +
                                    (value[0] == '\'' ? "'abc'" : "1.0e+300") +
                                    " (feature id 2) where it is declared to hold whole "
                                    "numbers");
    // ArcLineLayer must refuse the same file, but words its message differently, so only the start
    // is compared.
    try {
      ArcLineLayer arcs(path("ids.gpkg"));
      ADD_FAILURE() << "read";
    } catch (const stream_layer_error& e) {
      EXPECT_EQ(e.message().rfind(
                    "the ARC_ID field of the stream lines \"" + path("ids.gpkg") + "\" holds ", 0),
                0u)
          << e.message();
    }
  }
}

TEST_F(LineLayerTest, IdsArePositionsFromOneInEveryFormatAndTheFeatureIdsAreKept) {
  write_lines("lines.shp", 3);
  write_lines("lines.gpkg", 3);
  for (const char* name : {"lines.shp", "lines.gpkg"}) {
    SCOPED_TRACE(name);
    LineLayerRequest request;
    request.path = path(name);
    const LineLayer layer(request);
    // The request names no id_field, so ARC_ID, which holds 100 to 102, is not used and the ids
    // are positions.
    EXPECT_EQ(layer.ids(), (std::vector<double>{1, 2, 3}));
    // GDAL's own ids: from 0 in a shapefile, from 1 in a GeoPackage.
    const int64_t first = std::string(name) == "lines.shp" ? 0 : 1;
    // An ASSERT, because the loop below would otherwise read beyond the fields kept.
    ASSERT_EQ(layer.fields().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(layer.fields().fid(i), first + int64_t(i));
    EXPECT_EQ(layer.files().size(), std::string(name) == "lines.shp" ? 5u : 2u);
  }
}

TEST_F(LineLayerTest, FiltersMarkLinesWithoutChannelAndLeaveLinesOut) {
  write("lines.geojson", R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"FTYPE": "StreamRiver"}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 0]]}},
    {"type": "Feature", "properties": {"FTYPE": "ArtificialPath"}, "geometry": {"type": "LineString", "coordinates": [[1, 0], [2, 0]]}},
    {"type": "Feature", "properties": {"FTYPE": "Coastline"}, "geometry": {"type": "LineString", "coordinates": [[2, 0], [3, 0]]}},
    {"type": "Feature", "properties": {"FTYPE": "StreamRiver"}, "geometry": {"type": "LineString", "coordinates": [[3, 0], [4, 0]]}}]})");
  LineLayerRequest request;
  request.path = path("lines.geojson");
  request.no_channel = "FTYPE = 'ArtificialPath'";
  // The third feature matches, so that a line follows the one left out and shows its effect on the
  // positions.
  request.left_out = "FTYPE IN ('Coastline')";
  const LineLayer layer(request);
  // The line left out still counts in the positions of those after it.
  EXPECT_EQ(layer.ids(), (std::vector<double>{1, 2, 4}));
  // One entry per line kept, not per position: the 1 belongs to id 2, and the coastline has no
  // entry.
  EXPECT_EQ(layer.no_channel(), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(layer.no_channel_count(), 1);
  EXPECT_EQ(layer.left_out_count(), 1);
  // Three single lines were kept, and the one left out added no part.
  EXPECT_EQ(layer.parts().size(), 3);

  // The filter names a field the layer lacks, so it fails when compiled, before any feature is
  // read. GDAL's own reason follows and is not compared.
  request.left_out = "NOSUCH = 1";
  EXPECT_EQ(message(request).rfind("the filter \"NOSUCH = 1\" cannot be read: ", 0), 0u)
      << message(request);
  // Only the tool's word is added; it comes before the filter in the message.
  request.words.left_out = "-w";
  EXPECT_EQ(message(request).rfind("the filter -w \"NOSUCH = 1\" cannot be read: ", 0), 0u)
      << message(request);
}

// A fault of an input: the message says what is wrong, and names the
// input only in the words the tool gives (as netbuild does).
TEST_F(LineLayerTest, MessagesNameInputsOnlyInTheToolsWords) {
  const std::string line = R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})";
  // Both features have the ID 7, which does no harm until a case asks for ID as the id field.
  auto layer = [&](const std::string& first, const std::string& second) {
    return R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"ID": 7}, "geometry": )" +
           first + R"(}, {"type": "Feature", "properties": {"ID": 7}, "geometry": )" + second +
           "}]}";
  };
  write("lines.geojson", layer(line, line));
  // The point comes first, so it is refused as feature 1 before the good line is reached.
  write("point.geojson", layer(R"({"type": "Point", "coordinates": [0, 0]})", line));
  const std::string lines = "\"" + path("lines.geojson") + "\"";
  // ask puts the fault into the request; the two texts are the message with no words given and
  // with all of them given.
  struct Case {
    std::string file;
    std::function<void(LineLayerRequest&)> ask;
    std::string without_words, with_words;
  };
  const std::vector<Case> cases = {
      {"point.geojson", [](LineLayerRequest&) {},
       "feature 1 of \"" + path("point.geojson") + "\" is a Point, not a line",
       "feature 1 of \"" + path("point.geojson") +
           "\" is a Point, not a line; tool reads line "
           "layers"},
      {"lines.geojson", [](LineLayerRequest& r) { r.metres_per_unit = 1; },
       lines + " has a geographic CRS, whose lengths are measured on its ellipsoid; leave out the "
               "metres per unit",
       lines + " has a geographic CRS, whose lengths are measured on its ellipsoid; leave out -u"},
      {"lines.geojson", [](LineLayerRequest& r) { r.id_field = "REACH"; },
       "the field \"REACH\" is not in " + lines, "the field \"REACH\" of -k is not in " + lines},
      {"lines.geojson", [](LineLayerRequest& r) { r.number_fields = {"AREA"}; },
       "the field \"AREA\" is not in " + lines, "the field \"AREA\" of -A is not in " + lines},
      {"lines.geojson", [](LineLayerRequest& r) { r.id_field = "ID"; },
       "ID: 1 value is used more than once in " + lines + " (7)",
       "-k ID: 1 value is used more than once in " + lines + " (7), and so on"},
  };
  for (const Case& c : cases) {
    // A fresh request for each case, so that the fault of one does not carry over into the next.
    LineLayerRequest request;
    request.path = path(c.file);
    c.ask(request);
    EXPECT_EQ(message(request), c.without_words);
    // Filled in by position, so the order must be that of the members of Words: program, layer,
    // metres_per_unit, id_field, number_fields, no_channel, left_out, repeated_ids.
    request.words = {"tool", "-y", "-u", "-k", "-A", "-z", "-w", "and so on"};
    EXPECT_EQ(message(request), c.with_words);
  }
}

TEST(OutputFieldNames, ReservedAndRepeatedNamesAreRenamed) {
  std::vector<std::string> renamed;
  // Names are compared without regard to case. FID meets the reserved fid and becomes SRC_FID;
  // NAME meets the earlier name and becomes SRC_NAME. The layer's own SRC_FID then finds its name
  // taken and becomes SRC_SRC_FID, and the last fid, with SRC_FID taken too, gets a number:
  // SRC_FID_2.
  EXPECT_EQ(output_field_names({"fid", "geom", "ARC_ID"},
                               {"FID", "name", "Geom", "NAME", "SRC_FID", "fid"}, renamed),
            (std::vector<std::string>{"SRC_FID", "name", "SRC_GEOM", "SRC_NAME", "SRC_SRC_FID",
                                      "SRC_FID_2"}));
  // Only names that changed are listed, in the order of the fields, so "name" does not appear.
  EXPECT_EQ(renamed,
            (std::vector<std::string>{"FID as SRC_FID", "Geom as SRC_GEOM", "NAME as SRC_NAME",
                                      "SRC_FID as SRC_SRC_FID", "fid as SRC_FID_2"}));
}

TEST_F(LineLayerTest, TheElevationModelsScaleAndOffsetAreApplied) {
  // Whole numbers of decimetres above a datum 100 m down.
  write("dem.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n10 20\n30 40\n");
  // GDAL reads the scale and offset from this file beside the raster; the raster itself holds the
  // bare numbers.
  write("dem.asc.aux.xml",
        "<PAMDataset><PAMRasterBand band=\"1\"><Offset>-100</Offset><Scale>0.1</Scale>"
        "</PAMRasterBand></PAMDataset>");
  ElevationModel dem(path("dem.asc"), nullptr);
  // With cells of 10 and the lower left corner at 0, this centre is at (5, 15). The stored 10
  // gives 10 * 0.1 - 100 = -99.
  EXPECT_DOUBLE_EQ(dem.at(5, 15), 10 * 0.1 - 100);   // the upper left cell's centre
  // The point where the four cells meet takes their mean, (10 + 20 + 30 + 40) / 4 = 25, which
  // gives -97.5.
  EXPECT_DOUBLE_EQ(dem.at(10, 10), 25 * 0.1 - 100);  // between all four

  // A raster cut short: GDAL's reason, not a line end without elevation.
  write("cut.asc", "ncols 2\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n10 20\n30 40\n");
  // The header promises three rows and the file holds two. The raster still opens: this line is
  // outside the try, so the failure has to come from at().
  ElevationModel cut(path("cut.asc"), nullptr);
  try {
    // Rows run from the top down, so y = 5 lies in the third row, the missing one.
    cut.at(5, 5);
    ADD_FAILURE() << "read";
  } catch (const stream_layer_error& e) {
    EXPECT_EQ(e.message().rfind("cannot read the elevation model \"" + path("cut.asc") + "\": ", 0),
              0u)
        << e.message();
  }
}

}  // namespace
