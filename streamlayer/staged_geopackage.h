// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A GeoPackage result, written through the one result writer (ResultFile):
// GDAL creates it under the result's temporary name beside its path, and
// commit() puts it in place only when the run has succeeded; otherwise it
// is removed. The path holds the old file or the whole new one.
//
// SQLite keeps the file's journal in memory: no "-journal" file is ever
// made beside the temporary one, so that a run killed outright (SIGKILL)
// leaves only the ".<name>.<8 hex digits>.tmp" and ".<name>.lock" files that
// every result may leave. A result path that is a character device (such as
// /dev/null) is written in place: the GeoPackage is made in memory and its
// bytes written to the device when it is closed.
#ifndef STREAMLAYER_STAGED_GEOPACKAGE_H_
#define STREAMLAYER_STAGED_GEOPACKAGE_H_

#include <string>

#include "dbf/result_file.h"
#include "network/layer_error.h"

class GDALDataset;

class StagedGeoPackage {
 public:
  // Creates the new GeoPackage beside path. Raises result_file_error when
  // the result may not be written (result_file.h) or the disk is full,
  // stream_layer_error when GDAL cannot create the file (with GDAL's
  // reason).
  explicit StagedGeoPackage(const std::string& path);
  // Closes the new file; the writer removes it unless committed. Never
  // raises.
  ~StagedGeoPackage();
  StagedGeoPackage(const StagedGeoPackage&) = delete;
  StagedGeoPackage& operator=(const StagedGeoPackage&) = delete;

  // The new GeoPackage. REQUIRES: not closed.
  GDALDataset& dataset() { return *dataset_; }

  // Runs write(dataset()). A stream_layer_error it raises because the disk
  // is full becomes result_file_error(cannot_write) with that reason, as a
  // table's would ("cannot be written: the disk is full"), in place of
  // what SQLite said of the statement that failed; any other is raised
  // with the statement SQLite ran left out of its text.
  template <class Write>
  void write(Write&& write) {
    try {
      write(dataset());
    } catch (const stream_layer_error& e) {
      fail(e.text);
    }
  }

  // Writes everything out and closes the file, which the result writer
  // then holds. Raises stream_layer_error or result_file_error.
  void close();

  // The result, for completing it with the other results of the run
  // (commit_all). REQUIRES: closed.
  ResultFile& file() { return file_; }

 private:
  // Raises the failure of a GDAL message: result_file_error when the file
  // system of the result is full, otherwise stream_layer_error with
  // message, or with "cannot write \"<path>\": <GDAL's reason>" when
  // message is empty, without the statement SQLite ran.
  [[noreturn]] void fail(const std::string& message);

  std::string path_;
  ResultFile file_;
  std::string written_;  // the file GDAL writes: the temporary, or one in memory
  bool device_ = false;  // path is a character device, written in place
  GDALDataset* dataset_ = nullptr;
};

#endif  // STREAMLAYER_STAGED_GEOPACKAGE_H_
