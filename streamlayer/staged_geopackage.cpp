#include "streamlayer/staged_geopackage.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <gdal_priv.h>

#include "dbf/aside_file.h"
#include "streamlayer/layer_error.h"

namespace fs = std::filesystem;

StagedGeoPackage::StagedGeoPackage(const std::string& path) : path_(path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::exists(status)) {
    std::FILE* file = fs::is_directory(status) ? nullptr : std::fopen(path.c_str(), "rb+");
    if (file == nullptr) throw stream_layer_error{"cannot create \"" + path + "\""};
    std::fclose(file);
  }
  // The name is reserved beside the path; GDAL creates the GeoPackage anew
  // in its place.
  staged_ = create_file_beside(path, ".gpkg");
  if (staged_.empty()) throw stream_layer_error{"cannot create \"" + path + "\""};
  std::remove(staged_.c_str());
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver != nullptr) dataset_ = driver->Create(staged_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (dataset_ == nullptr) {
    staged_.clear();
    throw stream_layer_error{"cannot create \"" + path + "\""};
  }
}

StagedGeoPackage::~StagedGeoPackage() {
  if (dataset_ != nullptr) GDALClose(dataset_);
  if (!committed_ && !staged_.empty()) {
    std::remove(staged_.c_str());
    std::remove((staged_ + "-journal").c_str());
  }
}

void StagedGeoPackage::close() {
  if (dataset_ == nullptr) return;
  CPLErrorReset();
  GDALClose(dataset_);
  dataset_ = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure) {
    throw stream_layer_error{"cannot write \"" + path_ + "\": " + CPLGetLastErrorMsg()};
  }
}

void StagedGeoPackage::commit() {
  if (committed_) return;
  close();
  std::error_code error;
  const fs::file_status replaced = fs::status(path_, error);
  if (fs::exists(replaced)) fs::permissions(staged_, replaced.permissions(), error);
  fs::rename(staged_, path_, error);
  if (error) throw stream_layer_error{"cannot replace \"" + path_ + "\""};
  committed_ = true;
}
