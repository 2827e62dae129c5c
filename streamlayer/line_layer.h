// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A line layer read through GDAL from any vector format it reads: every part
// of every line feature, one id per feature, the numeric fields asked for,
// and how distances on its coordinates become metres.
#ifndef STREAMLAYER_LINE_LAYER_H_
#define STREAMLAYER_LINE_LAYER_H_

#include <memory>
#include <string>
#include <vector>

#include "streamlayer/ground_metric.h"
#include "streamlayer/line_parts.h"

class GDALDataset;
class OGRLayer;

struct LineLayerRequest {
  std::string path;
  std::string layer;                       // by name; empty: the file's only (or first) layer
  std::string id_field;                    // whole, unique numbers; empty: the feature ids
  std::vector<std::string> number_fields;  // read per feature, NaN where null
  double metres_per_unit = 0;              // > 0: planar coordinates of this unit (-u)
};

class LineLayer {
 public:
  // Reads the layer. Raises stream_layer_error (one line, naming the file)
  // when the file cannot be opened as a vector layer, the layer named is not
  // in it, a feature is not a line, a field is missing or not numeric, ids
  // are not whole numbers or are duplicated (the first few named), or
  // distances cannot be told in metres: no CRS and no metres_per_unit, a
  // geographic CRS in a unit other than degrees, or metres_per_unit given
  // for a geographic layer.
  explicit LineLayer(const LineLayerRequest& request);
  ~LineLayer();

  const LineParts& parts() const { return parts_; }
  // Per feature, in layer order.
  const std::vector<double>& ids() const { return ids_; }
  const std::vector<double>& numbers(size_t field) const { return numbers_[field]; }
  const GroundMetric& metric() const { return *metric_; }
  int64_t feature_count() const { return int64_t(ids_.size()); }

  // The open layer, to copy its fields and features from (read again in
  // the same order) and its spatial reference.
  OGRLayer& layer() const { return *layer_; }
  const std::string& path() const { return path_; }

  // Every file the layer is read from: the path and the files beside it
  // that belong to it (a shapefile's .dbf, .shx, .prj, ...).
  std::vector<std::string> files() const;

 private:
  std::string path_;
  GDALDataset* dataset_ = nullptr;
  OGRLayer* layer_ = nullptr;
  LineParts parts_;
  std::vector<double> ids_;
  std::vector<std::vector<double>> numbers_;
  std::unique_ptr<GroundMetric> metric_;
};

#endif  // STREAMLAYER_LINE_LAYER_H_
