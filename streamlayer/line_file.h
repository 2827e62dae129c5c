// Part of streamlayer/, a library the tools share: stream layers made model networks.
// Stream lines as a map layer file, by the name's extension: a GeoPackage
// (.gpkg) or an ESRI shapefile (.shp, .shx, .dbf and the .prj of its
// reference system side by side), written through GDAL as results of a run
// and read back from any vector format GDAL reads.
#ifndef STREAMLAYER_LINE_FILE_H_
#define STREAMLAYER_LINE_FILE_H_

#include <memory>
#include <string>
#include <vector>

#include "dbf/result_file.h"
#include "network/line_parts.h"

class StagedGeoPackage;

// The lines of the file at path (its first layer), one line per part of
// each feature, in the layer's coordinates, tagged with the feature's
// place in the layer and its ARC_ID (a numeric field of that name).
// Features without points or with an empty ARC_ID are skipped. Raises
// stream_layer_error (layer_error.h) when the file cannot be read as a
// vector layer, the features are not lines, there is no numeric ARC_ID
// field, or a coordinate is infinite or NaN.
LineParts read_stream_lines(const std::string& path);

// A numeric attribute of every line written.
struct LineAttribute {
  std::string name;            // at most 10 characters
  int width = 0;               // characters
  int decimals = 0;            // digits after the point; 0: whole numbers
  std::vector<double> values;  // one per line
};

// Whether path names a GeoPackage: it ends in ".gpkg" (in any case).
bool is_geopackage_name(const std::string& path);

// The files a line layer at path is made of, as the writer names them: the
// path itself for a GeoPackage; for a shapefile, path without a .shp, .shx
// or .dbf extension (any other extension is part of the name: "rivers.v2"
// is rivers.v2.shp), then ".shp", ".shx", ".dbf" and ".prj".
std::vector<std::string> line_file_members(const std::string& path);

// A line layer written as results (result_file.h): every file written
// aside and renamed onto its name only when all are complete, together
// with the run's other results, so a failure leaves any earlier files as
// they were.
class LineFileResult {
 public:
  // Prepares the files. epsg: the EPSG code of the coordinates' reference
  // system. Raises result_file_error for a member that may not be written
  // (no regular file, another run writing it), stream_layer_error when one
  // cannot be created.
  LineFileResult(const std::string& path, int epsg);
  ~LineFileResult();
  LineFileResult(const LineFileResult&) = delete;
  LineFileResult& operator=(const LineFileResult&) = delete;

  // Writes lines with the attributes, one feature per line in line order.
  // Raises stream_layer_error("cannot write the stream lines ...").
  void write(const LineParts& lines, const std::vector<LineAttribute>& attributes);

  // The files, to complete with the other results (commit_results); a
  // shapefile's .shp last, so that a reader that finds it finds its
  // companions complete. REQUIRES: written.
  std::vector<ResultFile*> files();

 private:
  std::string path_;
  int epsg_;
  std::unique_ptr<StagedGeoPackage> geopackage_;
  std::vector<std::unique_ptr<ResultFile>> members_;  // .prj, .dbf, .shx, .shp
};

// Writes lines at path through a LineFileResult, completed at once. Raises
// what LineFileResult raises.
void write_stream_lines(const std::string& path, const LineParts& lines,
                        const std::vector<LineAttribute>& attributes, int epsg);

#endif  // STREAMLAYER_LINE_FILE_H_
