#include "streamlayer/staged_geopackage.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes a layer of n lines into dataset in one transaction; during it,
// *during gets the files of folder.
void write_lines(GDALDataset& dataset, int n, const std::string& folder,
                 std::vector<std::string>* during = nullptr) {
  OGRLayer* layer = dataset.CreateLayer("lines", nullptr, wkbLineString, nullptr);
  if (layer == nullptr) throw stream_layer_error{CPLGetLastErrorMsg()};
  OGRFieldDefn field("NAME", OFTString);
  layer->CreateField(&field);
  if (layer->StartTransaction() != OGRERR_NONE) throw stream_layer_error{CPLGetLastErrorMsg()};
  for (int i = 0; i < n; ++i) {
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField("NAME", std::string(200, 'a' + char(i % 26)).c_str());
    auto* line = new OGRLineString();
    line->addPoint(i, 0);
    line->addPoint(i, 1);
    feature.SetGeometryDirectly(line);
    if (layer->CreateFeature(&feature) != OGRERR_NONE) {
      throw stream_layer_error{std::string("cannot write lines: ") + CPLGetLastErrorMsg()};
    }
  }
  if (during != nullptr) *during = files(folder);
  if (layer->CommitTransaction() != OGRERR_NONE) {
    throw stream_layer_error{std::string("cannot write lines: ") + CPLGetLastErrorMsg()};
  }
}

class StagedGeoPackageTest : public ::testing::Test {
 protected:
  void SetUp() override { CPLSetErrorHandler(CPLQuietErrorHandler); }
  ScratchDir dir;
};

// SQLite's journal is kept in memory: while a transaction is open, only the
// temporary file and the lock are beside the result, the files that the
// clean-up after a SIGKILL removes (rm -f .*.tmp .*.lock).
TEST_F(StagedGeoPackageTest, MakesNoJournalBesideTheTemporaryFile) {
  std::vector<std::string> during;
  {
    StagedGeoPackage staged(dir / "o.gpkg");
    staged.write([&](GDALDataset& dataset) { write_lines(dataset, 2000, dir.path(), &during); });
    staged.close();
    staged.file().commit();
  }
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1], ".o.gpkg.lock");
  EXPECT_EQ(during[0].rfind(".o.gpkg.", 0), 0u);
  EXPECT_EQ(during[0].substr(during[0].size() - 4), ".tmp");
  EXPECT_EQ(files(dir.path()), std::vector<std::string>{"o.gpkg"});
}

// A character device is written in place: the whole GeoPackage's bytes. The
// device is made in the test's folder (the null device's numbers), never
// the machine's /dev/null, which a regression would replace.
TEST_F(StagedGeoPackageTest, WritesACharacterDeviceInPlace) {
  if (mknod((dir / "null.gpkg").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "only root may make a device node";
  }
  {
    StagedGeoPackage staged(dir / "null.gpkg");
    staged.write([&](GDALDataset& dataset) { write_lines(dataset, 10, dir.path()); });
    staged.close();
    staged.file().commit();
  }
  EXPECT_TRUE(fs::is_character_file(dir / "null.gpkg"));
  EXPECT_EQ(files(dir.path()), std::vector<std::string>{"null.gpkg"});
}

// A failure other than a full disk keeps its text, less the statement SQLite
// ran (which may be long: a feature's whole geometry).
TEST_F(StagedGeoPackageTest, LeavesTheStatementOutOfAFailure) {
  StagedGeoPackage staged(dir / "o.gpkg");
  try {
    staged.write([&](GDALDataset& dataset) {
      CPLErrorReset();
      dataset.ExecuteSQL("INSERT INTO none (a) VALUES (1e999)", nullptr, nullptr);
      throw stream_layer_error{std::string("cannot write o: ") + CPLGetLastErrorMsg()};
    });
    ADD_FAILURE() << "written";
  } catch (const stream_layer_error& e) {
    EXPECT_EQ(e.text, "cannot write o: no such table: none");
  }
}

// On a full disk, the reason, as a table gives it; nothing left behind.
TEST_F(StagedGeoPackageTest, SaysTheDiskIsFull) {
  const std::string folder = dir / "small";
  fs::create_directory(folder);
  for (const char* size : {"size=32k", "size=256k"}) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size) != 0) {
      GTEST_SKIP() << "mounting a small file system is not permitted here";
    }
    try {
      StagedGeoPackage staged(folder + "/o.gpkg");
      staged.write([&](GDALDataset& dataset) { write_lines(dataset, 5000, folder); });
      staged.close();
      ADD_FAILURE() << size << ": written";
    } catch (const result_file_error& e) {
      EXPECT_EQ(e.message(), "cannot write the result \"" + folder + "/o.gpkg\"") << size;
      EXPECT_EQ(e.reason(), "cannot be written: the disk is full") << size;
    } catch (const stream_layer_error& e) {
      ADD_FAILURE() << size << ": " << e.text;
    }
    EXPECT_TRUE(files(folder).empty()) << size;
    umount(folder.c_str());
  }
}

}  // namespace
