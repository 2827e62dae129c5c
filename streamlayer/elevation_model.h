// Part of streamlayer/, a library the tools share: stream layers made model networks.
// A digital elevation model read through GDAL (any raster it reads): the
// elevation at a point of a line layer, interpolated bilinearly between the
// centres of the four nearest cells.
#ifndef STREAMLAYER_ELEVATION_MODEL_H_
#define STREAMLAYER_ELEVATION_MODEL_H_

#include <memory>
#include <string>
#include <vector>

class GDALDataset;
class ReadOnlyDataset;
class OGRCoordinateTransformation;
class OGRSpatialReference;

class ElevationModel {
 public:
  // Opens the raster at path (its first band), read-only and changing
  // nothing. Points are given in the reference system of layer_srs and
  // transformed to the raster's when both have one and they differ. Raises
  // stream_layer_error when the file is no raster GDAL reads (with the
  // reason), its scale or offset is not finite, or the transformation
  // cannot be made.
  ElevationModel(const std::string& path, const OGRSpatialReference* layer_srs);
  ~ElevationModel();

  // The elevation at (x, y), in the layer's coordinates, the cells' values
  // scaled and offset as the band says: metres, as netbuild takes them (a
  // slope is the drop between a reach's ends over its length in metres).
  // NaN outside the raster or at a cell holding no data among the four.
  // Raises stream_layer_error (with GDAL's reason) when the raster cannot be
  // read there.
  double at(double x, double y);

  const std::string& path() const { return path_; }

  // Every file the raster is read from: the path and the files beside it
  // that belong to it (a world file, .prj, .aux.xml, ...).
  std::vector<std::string> files() const;

 private:
  std::string path_;
  std::unique_ptr<ReadOnlyDataset> opened_;
  GDALDataset* dataset_ = nullptr;
  OGRCoordinateTransformation* transform_ = nullptr;
  double inverse_[6];              // pixel and line (cells) from x and y (the raster's coordinates)
  double nodata_ = 0;              // as stored, before scale and offset
  double scale_ = 1, offset_ = 0;  // elevation = stored value * scale_ + offset_
  bool has_nodata_ = false;
  int width_ = 0, height_ = 0;
};

#endif  // STREAMLAYER_ELEVATION_MODEL_H_
