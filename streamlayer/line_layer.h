// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A line layer read through GDAL from any vector format it reads, in one
// pass: every part of every line feature, one id per feature, the numeric
// fields asked for, every field of every feature to write them again, and
// how distances on its coordinates become metres.
#ifndef STREAMLAYER_LINE_LAYER_H_
#define STREAMLAYER_LINE_LAYER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/ground_metric.h"
#include "network/line_parts.h"

class FeatureFields;
class OGRFeature;
class OGRSpatialReference;

struct LineLayerRequest {
  std::string path;
  std::string layer;                       // by name; empty: the file's only (or first) layer
  std::string id_field;                    // whole, unique numbers; empty: positions from 1
  std::vector<std::string> number_fields;  // read per feature, NaN where null
  double metres_per_unit = 0;              // > 0: planar coordinates of this unit
  // Attribute filters in GDAL's syntax (OGR SQL's WHERE), evaluated on each
  // feature as it is read; empty: none. Lines matching no_channel are kept
  // but marked; lines matching left_out are not kept at all but still count
  // in the positions of the others.
  std::string no_channel, left_out;
  // Called after each feature read, with its position from 1; for tests
  // that change the file in the middle of the read.
  std::function<void(int64_t)> after_feature;

  // How the tool's user gives the inputs above, for the messages that name
  // them ("the field \"REACH\" of -k is not in ..."). Left empty, a message
  // says what is wrong without naming how it was given ("the field
  // \"REACH\" is not in ...").
  struct Words {
    std::string program;  // the tool ("netbuild"), in what it reads and takes
    // Its options for layer, metres_per_unit, id_field, number_fields (all
    // of them, "the channel"), no_channel and left_out.
    std::string layer, metres_per_unit, id_field, number_fields, no_channel, left_out;
    // Why ids used more than once are a fault, and what to do, after ", ".
    std::string repeated_ids;
  } words;
};

class LineLayer {
 public:
  // Reads the layer. Raises stream_layer_error (one line, naming the file)
  // when the file cannot be opened as a vector layer (with the reason), the
  // layer named is not in it, GDAL fails anywhere in the reading (with its
  // reason), fewer or more features are read than the layer holds, any of
  // its files changes during the read, a feature is not a line or has a
  // coordinate that is not finite (or, in degrees, beyond +-180 or +-90), a
  // field is missing or not numeric, a value GDAL cannot read whole in a
  // field asked for, ids are not whole numbers within +-2^53 or are repeated
  // (the first few named), a filter cannot be read, or distances cannot be
  // told in metres: no CRS (an undefined one counts as none) and no
  // metres_per_unit, a geographic CRS in a unit other than degrees, or
  // metres_per_unit given for a geographic layer. Each message names the
  // input at fault as request.words says. The files are left as they were,
  // a GeoPackage's pending write-ahead log among them.
  explicit LineLayer(const LineLayerRequest& request);
  ~LineLayer();
  LineLayer(const LineLayer&) = delete;
  LineLayer& operator=(const LineLayer&) = delete;

  const LineParts& parts() const { return parts_; }
  // Per feature kept, in layer order: the id (the id field's value, else
  // the position in the layer from 1), the numbers, whether no_channel
  // matched.
  const std::vector<double>& ids() const { return ids_; }
  const std::vector<double>& numbers(size_t field) const { return numbers_[field]; }
  const std::vector<uint8_t>& no_channel() const { return no_channel_; }
  const GroundMetric& metric() const { return *metric_; }
  int64_t feature_count() const { return int64_t(ids_.size()); }
  // How many lines the filters matched: kept without a channel, left out.
  int64_t no_channel_count() const { return no_channel_count_; }
  int64_t left_out_count() const { return left_out_count_; }

  // Every field and the feature id of each feature kept, in the same order.
  const FeatureFields& fields() const { return *fields_; }
  // The layer's reference system; null when it has none.
  const OGRSpatialReference* spatial_ref() const { return srs_.get(); }
  const std::string& path() const { return path_; }

  // Every file the layer is read from: the path and the files beside it
  // that belong to it (a shapefile's .dbf, .shx, .prj, ...).
  const std::vector<std::string>& files() const { return files_; }

 private:
  struct Source;  // the layer open for reading, and what of it is asked for
  void open(const LineLayerRequest& request, Source& source);
  void read_metric(const LineLayerRequest& request, Source& source);
  void find_fields(const LineLayerRequest& request, Source& source);
  void read_features(const LineLayerRequest& request, Source& source);
  void add_feature(const LineLayerRequest& request, Source& source, OGRFeature& feature,
                   int64_t position);
  void check_unique_ids(const LineLayerRequest& request, const Source& source) const;

  std::string path_;
  std::vector<std::string> files_;
  std::unique_ptr<OGRSpatialReference> srs_;
  LineParts parts_;
  std::vector<double> ids_;
  std::vector<std::vector<double>> numbers_;
  std::vector<uint8_t> no_channel_;
  int64_t no_channel_count_ = 0, left_out_count_ = 0;
  std::unique_ptr<FeatureFields> fields_;
  std::unique_ptr<GroundMetric> metric_;
};

#endif  // STREAMLAYER_LINE_LAYER_H_
