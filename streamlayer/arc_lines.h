// Part of streamlayer/, a library the tools share: stream layers made model networks.
// Stream lines tagged by ARC_ID, read through GDAL from any vector format it
// reads (GeoPackage, shapefile, GeoJSON, ...): drawn on the report's map, and
// copied with a run's per-arc results joined to them.
#ifndef STREAMLAYER_ARC_LINES_H_
#define STREAMLAYER_ARC_LINES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "network/layer_error.h"
#include "network/line_parts.h"

#include <functional>
#include <memory>

#include <ogr_core.h>

class FeatureFields;
class GDALDataset;
class GdalErrors;
class OGRLayer;
class ReadOnlyDataset;
class OGRGeometry;
class OGRSpatialReference;

// A numeric column of a table keyed by ARC_ID: values[i] belongs to the arc
// arc_id[i]. NaN values are written as nulls.
struct KeyedColumn {
  std::string name;
  const std::vector<double>* values = nullptr;
};

// Columns of one table and the ARC_ID of each of its rows; the first row of
// a repeated ARC_ID is the one joined, or the last with last_row_joined (as
// spawnrun takes the last habitat row of an arc).
struct KeyedColumns {
  const std::vector<double>* arc_id = nullptr;
  std::vector<KeyedColumn> columns;
  bool last_row_joined = false;
};

// Groups of arcs, each written as one feature (ArcLineLayer::write_groups):
// its name, its arcs, and one value per group in each column.
struct ArcGroups {
  std::string name_field;                    // the field of the names ("ACTION")
  std::vector<std::string> names;            // per group
  std::vector<std::vector<double>> arc_ids;  // per group, its arcs
  std::vector<KeyedColumn> columns;          // values per group; NaN written as null
};

// The coordinate reference system of a line layer, as far as a map of it
// needs to know.
struct LineCrs {
  enum Kind { kNone, kProjected, kGeographic };
  Kind kind = kNone;
  std::string name;            // as the layer names it ("WGS 84 / UTM zone 10N")
  double metres_per_unit = 1;  // projected: metres per coordinate unit
  // Geographic: degrees per coordinate unit (1 for degrees) and the
  // ellipsoid's equatorial radius in metres and flattening.
  double degrees_per_unit = 1;
  double semi_major = 0, flattening = 0;
};

class ArcLineLayer {
 public:
  // Reads the file's only (or first) layer in one pass, every feature kept
  // in memory, leaving the files as they were (a GeoPackage's pending
  // write-ahead log among them). Raises stream_layer_error (one line naming
  // the file) when it cannot be opened as a vector layer (with the reason),
  // holds no layer, has no numeric ARC_ID field, declares a geometry other
  // than lines, GDAL fails anywhere in the reading (with its reason), fewer
  // or more features are read than the layer holds, or any of its files
  // changes during the read. after_feature: called after each feature read,
  // with its position from 1 (tests change the file there).
  explicit ArcLineLayer(const std::string& path,
                        const std::function<void(int64_t)>& after_feature = nullptr);
  ~ArcLineLayer();
  ArcLineLayer(const ArcLineLayer&) = delete;
  ArcLineLayer& operator=(const ArcLineLayer&) = delete;

  // Every line part of every feature, tagged with the feature's place in
  // the layer (from 0) and its ARC_ID; features without points or with a
  // null ARC_ID are left out. Raises
  // stream_layer_error for a feature that is not a line or a coordinate
  // that is not finite.
  LineParts read_lines() const;
  // The same, and in names the text of the field name_field of each line's
  // feature (empty when null). REQUIRES: has_field(name_field).
  LineParts read_lines(const std::string& name_field, std::vector<std::string>& names) const;

  // Whether the layer has a field of that name.
  bool has_field(const std::string& name) const;
  // The layer's reference system; kNone when it declares none (a shapefile
  // without its .prj) or one that is neither projected nor geographic.
  LineCrs crs() const;

  // Writes layer_name into dataset: every feature of this layer, its
  // geometry and fields as they are (a field named as a joined column left
  // out, one named as the new layer's FID or geometry column, fid and geom
  // in any case, renamed SRC_FID, SRC_GEOM: output_field_names in
  // layer_reading.h), then the columns of each table in order, joined by
  // ARC_ID (null where the table has no row for the feature's arc). Returns
  // how many features have no row in the first table; renamed gets the
  // renamings ("fid as SRC_FID"). Raises stream_layer_error for a feature
  // that is not a line, or when GDAL cannot write.
  int64_t write_joined(GDALDataset& dataset, const std::string& layer_name,
                       const std::vector<KeyedColumns>& tables,
                       std::vector<std::string>* renamed = nullptr) const;

  // Writes layer_name into dataset, in this layer's reference system: one
  // multi line feature per group, the lines of every feature of its arcs
  // (an arc without a line adds none), with its name and columns. Raises
  // stream_layer_error when GDAL cannot write.
  void write_groups(GDALDataset& dataset, const std::string& layer_name,
                    const ArcGroups& groups) const;

  // Every file the layer is read from (a shapefile's .dbf, .shx, ...).
  const std::vector<std::string>& files() const { return files_; }
  const std::string& path() const { return path_; }

 private:
  // The file's first layer, checked (constructor). REQUIRES: the dataset
  // of path_.
  OGRLayer& open(ReadOnlyDataset& dataset, GdalErrors& errors);
  // Its features kept in memory, the files watched from before to after
  // the dataset is closed.
  void read_features(ReadOnlyDataset& dataset, OGRLayer& layer, GdalErrors& errors,
                     const std::function<void(int64_t)>& after_feature);
  stream_layer_error read_failure(const std::string& reason) const;

  std::string path_;
  std::vector<std::string> files_;
  std::unique_ptr<OGRSpatialReference> srs_;
  OGRwkbGeometryType geometry_type_ = wkbUnknown;
  int arc_id_field_ = -1;
  std::unique_ptr<FeatureFields> fields_;
  std::vector<std::unique_ptr<OGRGeometry>> geometries_;  // per feature; null for none
};

#endif  // STREAMLAYER_ARC_LINES_H_
