// Part of shapes/, a library the tools share: stream lines as shapefiles and drawn basins.
// Stream lines as polyline shapefiles (.shp, .shx and .dbf side by side),
// read and written through shapelib.
#ifndef SHAPES_SHAPEFILE_H_
#define SHAPES_SHAPEFILE_H_

#include <memory>
#include <string>
#include <vector>

#include "dbf/result_file.h"

#include "shapes/stream_lines.h"

// A shapefile that cannot be read or written; message() is one line that
// names the file and what is wrong with it.
class shapefile_error {
 public:
  explicit shapefile_error(std::string text) : text_(std::move(text)) {}
  const std::string& message() const { return text_; }

 private:
  std::string text_;
};

// The polylines of the shapefile at path (the .shp, or its name without the
// extension), one line per part of each shape, tagged with the shape's
// ARC_ID attribute (a numeric field of exactly that name). Shapes without
// points or with an empty ARC_ID are skipped. Raises shapefile_error when a
// file is missing or unreadable, the shapes are not polylines, there is no
// numeric ARC_ID field, or a point's coordinate is infinite or NaN.
StreamLines read_stream_lines(const std::string& path);

// A numeric attribute of every line written.
struct LineAttribute {
  std::string name;  // at most 10 characters
  int width = 0;
  int decimals = 0;
  std::vector<double> values;  // one per line
};

// The three files of the shapefile at path, as the reader and the writer
// name them: path without a .shp, .shx or .dbf extension (any other
// extension is part of the name: "rivers.v2" is rivers.v2.shp), then
// ".shp", ".shx" and ".dbf".
std::vector<std::string> shapefile_members(const std::string& path);

// A polyline shapefile written as results (result_file.h): its three files
// written aside and renamed onto their names only when all are complete,
// together with the run's other results, so a failure leaves any earlier
// files as they were.
class ShapefileResult {
 public:
  // Prepares the three files. Raises shapefile_error("cannot create the
  // stream lines \"<base>.shp\"") when one cannot be created, or
  // result_file_error for a member that is no regular file or that another
  // run is writing.
  explicit ShapefileResult(const std::string& path);
  ~ShapefileResult();

  // Writes lines with the attributes, one record per line in line order.
  // Raises shapefile_error("cannot write the stream lines ...").
  void write(const StreamLines& lines, const std::vector<LineAttribute>& attributes);

  // The three files, the .shp last: renamed in this order, a reader that
  // finds the .shp finds its companions complete.
  std::vector<ResultFile*> files();

  // Renames the three files into place (commit_results). Raises
  // shapefile_error("cannot replace \"<member>\"").
  void commit();

 private:
  std::string base_;
  std::vector<std::unique_ptr<ResultFile>> files_;  // .dbf, .shx, .shp
};

// Writes lines as a polyline shapefile at path (ending in .shp) through a
// ShapefileResult, committed at once. Raises what ShapefileResult raises.
void write_stream_lines(const std::string& path, const StreamLines& lines,
                        const std::vector<LineAttribute>& attributes);

#endif  // SHAPES_SHAPEFILE_H_
