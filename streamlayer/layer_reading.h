// Part of streamlayer/, a library the tools share: stream layers made model networks.
// What reading any layer through GDAL takes to be safe: GDAL's failures
// caught as they happen, the layer's files watched for changes during the
// read, a GeoPackage left exactly as it was, and every feature's fields kept
// in memory so the layer is read once.
#ifndef STREAMLAYER_LAYER_READING_H_
#define STREAMLAYER_LAYER_READING_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cpl_error.h>
#include <ogr_core.h>

class GDALDataset;
class OGRFeature;
class OGRFeatureDefn;

// Collects what GDAL reports on this thread while alive (GDAL prints
// nothing meanwhile): its first failure, and its warnings.
class GdalErrors {
 public:
  GdalErrors();
  ~GdalErrors();
  GdalErrors(const GdalErrors&) = delete;
  GdalErrors& operator=(const GdalErrors&) = delete;

  // GDAL's first failure since construction or the last clear(); "" when none.
  const std::string& failure() const { return failure_; }
  // The warnings since then, in order.
  const std::vector<std::string>& warnings() const { return warnings_; }
  void clear() {
    failure_.clear();
    warnings_.clear();
  }

 private:
  static void handle(CPLErr kind, CPLErrorNum number, const char* message);
  std::string failure_;
  std::vector<std::string> warnings_;
};

// Whether GDAL, opening a GeoPackage, said it left its pending write-ahead
// log unread (it reads the file without it when the folder may not be
// written): what it then reads is not the whole layer.
bool log_left_unread(const GdalErrors& errors);

// The reason path cannot be opened: the system's (permission denied, no such
// file...) when it cannot be opened for reading, else what GDAL said, else
// "GDAL reads no format of it".
std::string open_failure_reason(const std::string& path, const GdalErrors& errors);

// Opens path read-only through GDAL (kind: GDAL_OF_VECTOR or GDAL_OF_RASTER)
// so that the reading changes nothing in it: a GeoPackage with a pending
// write-ahead log keeps it (GDAL would fold it into the file when closing).
// Null when GDAL cannot open it.
class ReadOnlyDataset {
 public:
  ReadOnlyDataset(const std::string& path, unsigned kind);
  ~ReadOnlyDataset();
  ReadOnlyDataset(const ReadOnlyDataset&) = delete;
  ReadOnlyDataset& operator=(const ReadOnlyDataset&) = delete;

  GDALDataset* get() const { return dataset_; }
  // Closes the dataset; GDAL's failures in closing go to the GdalErrors alive.
  void close();

 private:
  GDALDataset* dataset_ = nullptr;
  void* hold_ = nullptr;  // an SQLite connection kept open over GDAL's closing
};

// For a GeoPackage, whose columns hold any value whatever their type: the
// first value in a numeric column of table that is not a number of its
// type (text, a blob, or a real in a whole-number column), as "'abc'
// (feature id 2)"; "" when there is none or path is no SQLite database.
// GDAL reads such values as 0 or as the integer nearest, without a word.
std::string first_value_of_another_type(const std::string& path, const std::string& table,
                                        const std::string& fid_column, const std::string& column,
                                        bool whole);

// The size, modification time and inode of each of a set of files, to tell
// whether any changed.
class FileStates {
 public:
  explicit FileStates(const std::vector<std::string>& paths);
  // The first of the files whose state differs from the one taken at
  // construction (or that can no longer be looked at); "" when none.
  std::string changed() const;

 private:
  struct State {
    std::string path;
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
  };
  static State state_of(const std::string& path);
  std::vector<State> states_;
};

// The field values of a layer's features and their feature ids, copied out
// of GDAL's features as they are read, to be written again without reading
// the layer a second time.
class FeatureFields {
 public:
  explicit FeatureFields(const OGRFeatureDefn& definition);
  ~FeatureFields();
  FeatureFields(const FeatureFields&) = delete;
  FeatureFields& operator=(const FeatureFields&) = delete;

  // Keeps the values of every field of feature (of the definition given).
  void add(const OGRFeature& feature);

  size_t size() const { return fids_.size(); }
  const OGRFeatureDefn& definition() const { return *definition_; }
  // GDAL's feature id of row (OGRNullFID where the format has none).
  int64_t fid(size_t row) const { return fids_[row]; }

  // Sets field map[i] of out to the value of field i in row, for every i
  // with map[i] >= 0. REQUIRES: those fields of out of the types of these.
  void copy_to(size_t row, const std::vector<int>& map, OGRFeature& out) const;

 private:
  char* allocate(size_t bytes);
  OGRFeatureDefn* definition_;
  size_t field_count_;
  std::vector<OGRField> values_;  // row by row
  std::vector<int64_t> fids_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // the texts, lists and blobs
  size_t block_left_ = 0;
  char* block_next_ = nullptr;
};

// The names of fields to create in a GeoPackage layer whose own columns
// are reserved (its FID and geometry columns, compared in any case), for
// fields named source in order: each as it is, or "SRC_" and its name in
// capitals (then "_2", "_3", ... while taken) when it is reserved or repeats
// an earlier one in any case. renamed: "fid as SRC_FID" for each renamed.
std::vector<std::string> output_field_names(const std::vector<std::string>& reserved,
                                            const std::vector<std::string>& source,
                                            std::vector<std::string>& renamed);

#endif  // STREAMLAYER_LAYER_READING_H_
