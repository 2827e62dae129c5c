// Stream lines as polyline shapefiles (.shp, .shx and .dbf side by side),
// read and written through shapelib.
#ifndef SHAPES_SHAPEFILE_H_
#define SHAPES_SHAPEFILE_H_

#include <string>
#include <vector>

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

// Writes lines as a polyline shapefile at path (ending in .shp) with the
// attributes, one record per line in line order. The three files are written
// aside first and moved onto their names only when all are complete, so a
// failure leaves any earlier files as they were. Raises shapefile_error.
void write_stream_lines(const std::string& path, const StreamLines& lines,
                        const std::vector<LineAttribute>& attributes);

#endif  // SHAPES_SHAPEFILE_H_
