// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A GeoPackage result, written through the one result writer (ResultFile):
// GDAL creates it under the result's temporary name beside its path, and
// commit() puts it in place only when the run has succeeded; otherwise it
// is removed. The path holds the old file or the whole new one.
#ifndef STREAMLAYER_STAGED_GEOPACKAGE_H_
#define STREAMLAYER_STAGED_GEOPACKAGE_H_

#include <string>

#include "dbf/result_file.h"

class GDALDataset;

class StagedGeoPackage {
 public:
  // Creates the new GeoPackage beside path. Raises result_file_error when
  // the result may not be written (result_file.h), stream_layer_error when
  // GDAL cannot create the file.
  explicit StagedGeoPackage(const std::string& path);
  // Closes the new file; the writer removes it unless committed. Never
  // raises.
  ~StagedGeoPackage();
  StagedGeoPackage(const StagedGeoPackage&) = delete;
  StagedGeoPackage& operator=(const StagedGeoPackage&) = delete;

  // The new GeoPackage. REQUIRES: not closed.
  GDALDataset& dataset() { return *dataset_; }

  // Writes everything out and closes the file, which the result writer
  // then holds. Raises stream_layer_error or result_file_error.
  void close();

  // The result, for completing it with the other results of the run
  // (commit_all). REQUIRES: closed.
  ResultFile& file() { return file_; }

 private:
  std::string path_;
  ResultFile file_;
  GDALDataset* dataset_ = nullptr;
};

#endif  // STREAMLAYER_STAGED_GEOPACKAGE_H_
