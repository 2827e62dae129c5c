/*
 * Passes the file's name from the result writer to GDAL and back: the constructor hands it over
 * before GDAL creates the file, and close() takes it back only after GDAL has closed without an
 * error.
 */
#include "streamlayer/staged_geopackage.h"

#include <gdal_priv.h>

#include "streamlayer/layer_error.h"

StagedGeoPackage::StagedGeoPackage(const std::string& path) : path_(path), file_(path) {
  // GDAL makes the GeoPackage anew, under the name the writer keeps for it.
  file_.hand_over_name();
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver != nullptr)
    dataset_ = driver->Create(file_.written_path().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (dataset_ == nullptr) throw stream_layer_error{"cannot create \"" + path + "\""};
}

StagedGeoPackage::~StagedGeoPackage() {
  if (dataset_ != nullptr) GDALClose(dataset_);
}

void StagedGeoPackage::close() {
  if (dataset_ == nullptr) return;
  // Clears older errors, so that the test below sees only those raised while closing.
  CPLErrorReset();
  GDALClose(dataset_);
  // Cleared before the possible throw, so the destructor does not close it twice.
  dataset_ = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure) {
    throw stream_layer_error{"cannot write \"" + path_ + "\": " + CPLGetLastErrorMsg()};
  }
  file_.take_back();
}
