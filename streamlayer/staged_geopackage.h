// A GeoPackage result written aside: created as a new file in the folder of
// its result path, renamed onto the path by commit() only when the run has
// succeeded, removed otherwise. The path holds the old file or the whole
// new one.
#ifndef STREAMLAYER_STAGED_GEOPACKAGE_H_
#define STREAMLAYER_STAGED_GEOPACKAGE_H_

#include <string>

class GDALDataset;

class StagedGeoPackage {
 public:
  // Creates the new GeoPackage beside path. Raises stream_layer_error when
  // path is a folder or an existing file that may not be written, or the
  // file cannot be created.
  explicit StagedGeoPackage(const std::string& path);
  // Closes and removes the new file unless committed. Never raises.
  ~StagedGeoPackage();
  StagedGeoPackage(const StagedGeoPackage&) = delete;
  StagedGeoPackage& operator=(const StagedGeoPackage&) = delete;

  // The new GeoPackage. REQUIRES: not closed.
  GDALDataset& dataset() { return *dataset_; }

  // Writes everything out and closes the file. Raises stream_layer_error.
  void close();

  // close(), then renames the file onto the path, giving it the permissions
  // of the file it replaces. Raises stream_layer_error when it cannot.
  void commit();

 private:
  std::string path_;
  std::string staged_;
  GDALDataset* dataset_ = nullptr;
  bool committed_ = false;
};

#endif  // STREAMLAYER_STAGED_GEOPACKAGE_H_
