/*
 * Writes stream lines to a GeoPackage or a shapefile and reads such lines back as LineParts.
 * LineFileResult chooses the format by name: a GeoPackage is filled through the dataset of a
 * StagedGeoPackage, while a shapefile is built in GDAL's memory file system and copied into four
 * ResultFiles. Both go through write_layer, whose failed GDAL calls become a stream_layer_error in
 * check. The order is to construct, write(), then commit files(), as write_stream_lines does.
 */
#include "streamlayer/line_file.h"

#include <atomic>
#include <filesystem>

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include "dbf/descriptor_io.h"
#include "network/layer_error.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/staged_geopackage.h"

namespace fs = std::filesystem;

namespace {

// "out/streams.dbf" gives "out/streams", so any member's name leads to the same set of files.
std::string base_of(const std::string& path) {
  const fs::path p(path);
  const std::string ext = p.extension().string();
  if (ext == ".shp" || ext == ".shx" || ext == ".dbf" || ext == ".SHP") {
    return p.parent_path().empty() ? p.stem().string() : (p.parent_path() / p.stem()).string();
  }
  return path;
}

// The shapefile's members in the order they are put in place.
const char* const kExtensions[] = {".prj", ".dbf", ".shx", ".shp"};

// The message takes GDAL's last error, so the check must directly follow the call it tests.
void check(bool ok, const std::string& path) {
  if (!ok) {
    throw stream_layer_error{"cannot write the stream lines \"" + path +
                             "\": " + CPLGetLastErrorMsg()};
  }
}

// Writes the lines as layer name into dataset, in the system of epsg.
void write_layer(GDALDataset& dataset, const std::string& name, int epsg, const LineParts& lines,
                 const std::vector<LineAttribute>& attributes, const std::string& shown) {
  OGRSpatialReference srs;
  check(srs.importFromEPSG(epsg) == OGRERR_NONE, shown);
  // EPSG definitions may put northing or latitude first. This order makes x the easting or
  // longitude, as the lines hold it.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRLayer* layer = dataset.CreateLayer(name.c_str(), &srs, wkbLineString, nullptr);
  check(layer != nullptr, shown);
  for (const LineAttribute& a : attributes) {
    OGRFieldDefn field(a.name.c_str(), a.decimals > 0 ? OFTReal : OFTInteger64);
    field.SetWidth(a.width);
    field.SetPrecision(a.decimals);
    check(layer->CreateField(&field) == OGRERR_NONE, shown);
  }
  // A single transaction spans the features, which spares a GeoPackage a commit for each line.
  check(layer->StartTransaction() == OGRERR_NONE, shown);
  OGRFeature feature(layer->GetLayerDefn());
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    // The feature object is reused, and CreateFeature stores the id it assigned in it. Without the
    // reset the next line would ask for that same id.
    feature.SetFID(OGRNullFID);
    for (size_t f = 0; f < attributes.size(); ++f) {
      if (attributes[f].decimals > 0) {
        feature.SetField(int(f), attributes[f].values[i]);
      } else {
        feature.SetField(int(f), GIntBig(attributes[f].values[i]));
      }
    }
    auto line = std::make_unique<OGRLineString>();
    // The points of line i are those from b up to but not including e: after a line of 2 points,
    // one of 3 has b = 2 and e = 5.
    const size_t b = lines.begin(i), e = lines.end(i);
    line->setPoints(int(e - b), lines.x.data() + b, lines.y.data() + b);
    // The feature takes ownership of the geometry, hence the release().
    feature.SetGeometryDirectly(line.release());
    check(layer->CreateFeature(&feature) == OGRERR_NONE, shown);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, shown);
}

}  // namespace

LineParts read_stream_lines(const std::string& path) {
  // A shapefile may be named without its extension.
  const std::string base = base_of(path);
  // "streams" becomes "streams.shp" when nothing exists under the bare name. A missing GeoPackage
  // keeps its name, so the error shows what was asked for.
  const std::string name =
      base != path || fs::exists(path) || is_geopackage_name(path) ? path : path + ".shp";
  ArcLineLayer layer(name);
  return layer.read_lines();
}

bool is_geopackage_name(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  return ext.size() == 5 && EQUAL(ext.c_str(), ".gpkg");
}

std::vector<std::string> line_file_members(const std::string& path) {
  if (is_geopackage_name(path)) return {path};
  const std::string base = base_of(path);
  return {base + ".shp", base + ".shx", base + ".dbf", base + ".prj"};
}

LineFileResult::LineFileResult(const std::string& path, int epsg) : path_(path), epsg_(epsg) {
  if (is_geopackage_name(path)) {
    geopackage_ = std::make_unique<StagedGeoPackage>(path);
    return;
  }
  // Whichever member was named, path_ ends in .shp, and messages show that name.
  path_ = base_of(path) + ".shp";
  try {
    for (const char* ext : kExtensions)
      members_.push_back(std::make_unique<ResultFile>(base_of(path) + ext));
  } catch (const result_file_error& e) {
    // Other causes pass through as result_file_error, so callers can tell them from a failure to
    // create.
    if (e.cause() != result_file_error::cannot_create) throw;
    throw stream_layer_error{"cannot create the stream lines \"" + path_ + "\""};
  }
}

// Defined here because the header just declares StagedGeoPackage, and unique_ptr needs the full
// type to delete it.
LineFileResult::~LineFileResult() = default;

void LineFileResult::write(const LineParts& lines, const std::vector<LineAttribute>& attributes) {
  const std::string stem = fs::path(base_of(path_)).filename().string();
  if (geopackage_) {
    write_layer(geopackage_->dataset(), fs::path(path_).stem().string(), epsg_, lines, attributes,
                path_);
    geopackage_->close();
    return;
  }
  // GDAL writes the shapefile in memory; its members are then copied into
  // the results, which the writer alone names and puts in place.
  static std::atomic<int> count{0};
  // Memory files are shared by the whole process; the counter keeps writes on several threads in
  // separate folders.
  const std::string folder =
      "/vsimem/line_file_" + std::to_string(getpid()) + "_" + std::to_string(count++);
  const std::string memory = folder + "/" + stem;
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  check(driver != nullptr, path_);
  GDALDataset* dataset = driver->Create((memory + ".shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  check(dataset != nullptr, path_);
  // Removes the memory files on leaving, whether by return or by exception, after the dataset has
  // been closed and the buffers copied.
  struct Cleanup {
    std::string folder;
    ~Cleanup() { VSIRmdirRecursive(folder.c_str()); }
  } cleanup{folder};
  try {
    write_layer(*dataset, stem, epsg_, lines, attributes, path_);
  } catch (...) {
    GDALClose(dataset);
    throw;
  }
  // Closing is when GDAL finishes the files. Clearing the error state first means the check below
  // sees failures of the closing alone.
  CPLErrorReset();
  GDALClose(dataset);
  check(CPLGetLastErrorType() < CE_Failure, path_);
  for (size_t i = 0; i < members_.size(); ++i) {
    vsi_l_offset size = 0;
    // FALSE leaves the buffer with GDAL, valid until cleanup runs. members_ was filled in the
    // order of kExtensions, so index i names the same member in both.
    const GByte* bytes = VSIGetMemFileBuffer((memory + kExtensions[i]).c_str(), &size, FALSE);
    check(bytes != nullptr, path_);
    if (!write_at(members_[i]->descriptor(), bytes, size_t(size), 0)) {
      throw stream_layer_error{"cannot write the stream lines \"" + members_[i]->path() + "\""};
    }
  }
}

// The pointers stay owned by this object, which must outlive the commit.
std::vector<ResultFile*> LineFileResult::files() {
  if (geopackage_) return {&geopackage_->file()};
  std::vector<ResultFile*> files;
  for (const auto& file : members_) files.push_back(file.get());
  return files;
}

void write_stream_lines(const std::string& path, const LineParts& lines,
                        const std::vector<LineAttribute>& attributes, int epsg) {
  LineFileResult result(path, epsg);
  result.write(lines, attributes);
  commit_results(result.files());
}
