/*
 * Samples a raster's first band at points given in a line layer's coordinates. The constructor
 * does the checks once and keeps what each lookup needs: the inverted georeferencing, the no-data
 * value, scale and offset, and a transformation if the reference systems differ. A lookup then
 * goes from layer coordinates to raster coordinates to fractional cell positions, reads a 2 x 2
 * window and blends it.
 */
#include "streamlayer/elevation_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "failure/number_in_message.h"
#include "network/layer_error.h"
#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_reading.h"

ElevationModel::ElevationModel(const std::string& path, const OGRSpatialReference* layer_srs)
    : path_(path) {
  GdalErrors errors;
  opened_ = std::make_unique<ReadOnlyDataset>(path, GDAL_OF_RASTER);
  dataset_ = opened_->get();
  if (dataset_ == nullptr) {
    throw stream_layer_error{"cannot open \"" + path + "\" as a raster elevation model: " +
                             open_failure_reason(path, errors)};
  }
  if (dataset_->GetRasterCount() < 1) {
    throw stream_layer_error{"cannot open \"" + path +
                             "\" as a raster elevation model: it holds no band"};
  }
  double forward[6];
  if (dataset_->GetGeoTransform(forward) != CE_None || !GDALInvGeoTransform(forward, inverse_)) {
    throw stream_layer_error{"the elevation model \"" + path + "\" has no georeferencing"};
  }
  GDALRasterBand* band = dataset_->GetRasterBand(1);
  int has = 0;
  nodata_ = band->GetNoDataValue(&has);
  // Copied now because the calls for scale and offset below reuse has.
  has_nodata_ = has != 0;
  // Cells stored as whole numbers of a unit (a tenth of a metre, say):
  // elevations only once scaled.
  scale_ = band->GetScale(&has);
  if (!has) scale_ = 1;
  offset_ = band->GetOffset(&has);
  if (!has) offset_ = 0;
  if (!std::isfinite(scale_) || !std::isfinite(offset_) || scale_ == 0) {
    throw stream_layer_error{"the elevation model \"" + path + "\" has a scale of " +
                             number_in_message(scale_) + " and an offset of " +
                             number_in_message(offset_) + ", which give no elevations"};
  }
  width_ = dataset_->GetRasterXSize();
  height_ = dataset_->GetRasterYSize();
  // The lookup reads a 2 x 2 window whose first cell is clamped to width_ - 2 and height_ - 2,
  // which must not be negative.
  if (width_ < 2 || height_ < 2) {
    throw stream_layer_error{"the elevation model \"" + path + "\" has fewer than 2 x 2 cells"};
  }
  const OGRSpatialReference* raster_srs = dataset_->GetSpatialRef();
  if (layer_srs != nullptr && raster_srs != nullptr && !layer_srs->IsSame(raster_srs)) {
    OGRSpatialReference from(*layer_srs), to(*raster_srs);
    // Keeps x as easting or longitude and y as northing or latitude on both sides. Without it, a
    // system such as EPSG:4326 would take latitude first and the points would land elsewhere. The
    // strategy is set on copies, since both originals are const.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    transform_ = OGRCreateCoordinateTransformation(&from, &to);
    if (transform_ == nullptr) {
      throw stream_layer_error{
          "cannot transform the stream layer's coordinates to those of the "
          "elevation model \"" +
          path + "\""};
    }
  }
}

std::vector<std::string> ElevationModel::files() const { return dataset_files(*dataset_, path_); }

ElevationModel::~ElevationModel() {
  if (transform_ != nullptr) OGRCoordinateTransformation::DestroyCT(transform_);
}

double ElevationModel::at(double x, double y) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (transform_ != nullptr && !transform_->Transform(1, &x, &y)) return kNaN;
  // Cell centres lie at half pixels.
  const double px = inverse_[0] + x * inverse_[1] + y * inverse_[2] - 0.5;
  const double py = inverse_[3] + x * inverse_[4] + y * inverse_[5] - 0.5;
  // Half a cell beyond the outer centres is the raster's edge: with 100 columns, px runs from -0.5
  // to 99.5. The negated form also turns away NaN positions.
  if (!(px >= -0.5 && py >= -0.5 && px <= width_ - 0.5 && py <= height_ - 0.5)) return kNaN;
  int x0 = int(std::floor(px)), y0 = int(std::floor(py));
  // In the outer half cell the window is pushed back inside and the weights below are clamped, so
  // the edge cell's value is held. With 100 columns, px = 99.3 gives x0 = 98 and fx = 1, which is
  // column 99.
  x0 = std::clamp(x0, 0, width_ - 2);
  y0 = std::clamp(y0, 0, height_ - 2);
  double cells[4];  // the 2 x 2 window, row by row
  GdalErrors errors;
  if (dataset_->GetRasterBand(1)->RasterIO(GF_Read, x0, y0, 2, 2, cells, 2, 2, GDT_Float64, 0, 0,
                                           nullptr) != CE_None ||
      !errors.failure().empty()) {
    throw stream_layer_error{"cannot read the elevation model \"" + path_ + "\": " +
                             (errors.failure().empty() ? "GDAL gave no cells" : errors.failure())};
  }
  for (double& c : cells) {
    // Compared before scaling, as nodata_ is a stored value. One such cell is enough for NaN, even
    // if its weight would be 0.
    if ((has_nodata_ && c == nodata_) || std::isnan(c)) return kNaN;
    c = c * scale_ + offset_;
  }
  const double fx = std::clamp(px - x0, 0.0, 1.0), fy = std::clamp(py - y0, 0.0, 1.0);
  // Blends along x in each row, then between the rows: cells 10, 20, 30, 40 with fx = 0.5 and fy =
  // 0.25 give 15 * 0.75 + 35 * 0.25 = 20.
  return (cells[0] * (1 - fx) + cells[1] * fx) * (1 - fy) +
         (cells[2] * (1 - fx) + cells[3] * fx) * fy;
}
