#include "streamlayer/line_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "failure/number_in_message.h"
#include "network/layer_error.h"
#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_reading.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string number_text(double value) { return number_in_message(value); }

// Ids beyond this are no longer all told apart as doubles.
constexpr double kLargestId = 9007199254740992.0;  // 2^53

// The parts of a line geometry, added to parts; false when it is no line.
bool add_lines(const OGRGeometry* geometry, int32_t feature, LineParts& parts) {
  if (geometry == nullptr || geometry->IsEmpty()) {
    parts.begin_part(feature);  // a line of no points: reported as of no length
    return true;
  }
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  if (type == wkbLineString) {
    const auto* line = geometry->toLineString();
    parts.begin_part(feature);
    const int n = line->getNumPoints();
    const bool z = parts.has_z() || (parts.x.empty() && line->Is3D());
    for (int i = 0; i < n; ++i) {
      if (z) {
        parts.add_point(line->getX(i), line->getY(i), line->Is3D() ? line->getZ(i) : NAN);
      } else {
        parts.add_point(line->getX(i), line->getY(i));
      }
    }
    return true;
  }
  if (type == wkbMultiLineString) {
    for (const OGRGeometry* part : *geometry->toMultiLineString()) {
      if (!add_lines(part, feature, parts)) return false;
    }
    return true;
  }
  if (OGR_GT_IsNonLinear(type)) {
    // Arcs of curves, as File Geodatabases hold them: as the lines GDAL
    // approximates them with.
    std::unique_ptr<OGRGeometry> linear(geometry->getLinearGeometry());
    const OGRwkbGeometryType flat = linear ? wkbFlatten(linear->getGeometryType()) : wkbUnknown;
    if (flat == wkbLineString || flat == wkbMultiLineString)
      return add_lines(linear.get(), feature, parts);
  }
  return false;
}

// The reference system GDAL gives a GeoPackage made from a layer without
// one (its srs_id 0): no reference system at all.
bool is_undefined(const OGRSpatialReference& srs) {
  const char* name = srs.GetName();
  return name != nullptr &&
         (EQUAL(name, "Undefined geographic SRS") || EQUAL(name, "Undefined Cartesian SRS"));
}

// An attribute filter compiled for the layer's fields.
std::unique_ptr<OGRFeatureQuery> compiled(const std::string& filter, const char* option,
                                          OGRFeatureDefn* definition, GdalErrors& errors) {
  if (filter.empty()) return nullptr;
  auto query = std::make_unique<OGRFeatureQuery>();
  if (query->Compile(definition, filter.c_str()) != OGRERR_NONE) {
    throw stream_layer_error{
        std::string("the filter ") + option + " " + quoted(filter) + " cannot be read: " +
        (errors.failure().empty() ? "not a filter GDAL reads" : errors.failure())};
  }
  return query;
}

}  // namespace

LineLayer::LineLayer(const LineLayerRequest& request) : path_(request.path) {
  GdalErrors errors;
  ReadOnlyDataset dataset(request.path, GDAL_OF_VECTOR);
  if (dataset.get() == nullptr) {
    throw stream_layer_error{"cannot open " + quoted(path_) +
                             " as a vector layer: " + open_failure_reason(path_, errors)};
  }
  OGRLayer* layer = nullptr;
  if (!request.layer.empty()) {
    layer = dataset.get()->GetLayerByName(request.layer.c_str());
    if (layer == nullptr) {
      throw stream_layer_error{"no layer " + quoted(request.layer) + " in " + quoted(path_)};
    }
  } else {
    if (dataset.get()->GetLayerCount() == 0) {
      throw stream_layer_error{quoted(path_) + " holds no layer"};
    }
    if (dataset.get()->GetLayerCount() > 1) {
      throw stream_layer_error{quoted(path_) + " holds " +
                               std::to_string(dataset.get()->GetLayerCount()) +
                               " layers; name the stream layer with -y"};
    }
    layer = dataset.get()->GetLayer(0);
  }
  const std::string name =
      quoted(path_) + (request.layer.empty() ? "" : " layer " + quoted(request.layer));
  auto read_failure = [&](const std::string& reason) {
    return stream_layer_error{"cannot read " + name + ": " + reason};
  };
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  if (log_left_unread(errors)) {
    throw read_failure("its write-ahead log \"" + path_ +
                       "-wal\" cannot be read in a folder that may not be written; copy both "
                       "files into one that may");
  }

  // How coordinates become metres.
  const OGRSpatialReference* srs = layer->GetSpatialRef();
  if (srs != nullptr && is_undefined(*srs)) srs = nullptr;
  if (srs != nullptr) srs_.reset(srs->Clone());
  const bool geographic = srs != nullptr && srs->IsGeographic();
  if (geographic) {
    if (request.metres_per_unit > 0) {
      throw stream_layer_error{name +
                               " has a geographic CRS, whose lengths are measured on its "
                               "ellipsoid; leave out -u"};
    }
    if (std::fabs(srs->GetAngularUnits() - M_PI / 180) > 1e-12) {
      throw stream_layer_error{name +
                               " has a geographic CRS in a unit other than degrees; "
                               "reproject it (ogr2ogr -t_srs)"};
    }
    const double inverse = srs->GetInvFlattening();
    metric_ = std::make_unique<GroundMetric>(
        GroundMetric::geographic(srs->GetSemiMajor(), inverse > 0 ? 1 / inverse : 0));
  } else if (request.metres_per_unit > 0) {
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(request.metres_per_unit));
  } else if (srs != nullptr && srs->IsProjected()) {
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(srs->GetLinearUnits()));
  } else {
    throw stream_layer_error{name +
                             " has no projected or geographic CRS; give its metres per "
                             "coordinate unit with -u (1 for metres)"};
  }

  // The fields asked for.
  OGRFeatureDefn* definition = layer->GetLayerDefn();
  auto field_index = [&](const std::string& field, const char* option) {
    const int i = definition->GetFieldIndex(field.c_str());
    if (i < 0) {
      throw stream_layer_error{"the field " + quoted(field) + " of " + option + " is not in " +
                               name};
    }
    const OGRFieldType type = definition->GetFieldDefn(i)->GetType();
    if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
      throw stream_layer_error{"the field " + quoted(field) + " of " + name + " is not numeric"};
    }
    return i;
  };
  const int id_index = request.id_field.empty() ? -1 : field_index(request.id_field, "-k");
  std::vector<int> number_index;
  for (const std::string& field : request.number_fields)
    number_index.push_back(field_index(field, "the channel"));
  numbers_.resize(request.number_fields.size());
  // The fields read for their numbers, as GDAL names them in its warnings.
  std::vector<std::string> used;
  if (id_index >= 0) used.push_back(request.id_field);
  for (const std::string& field : request.number_fields) used.push_back(field);
  const std::unique_ptr<OGRFeatureQuery> no_channel =
      compiled(request.no_channel, "-z", definition, errors);
  const std::unique_ptr<OGRFeatureQuery> left_out =
      compiled(request.left_out, "-w", definition, errors);

  // One pass over the features, the files watched from before it to after
  // the layer is closed.
  files_ = dataset_files(*dataset.get(), path_);
  const FileStates states(files_);
  // The count the layer gives, where it costs no reading; a shapefile's
  // counts the records its .dbf marks deleted, which are not features (and
  // a shapefile cut short shows in GDAL's failures).
  const bool shapefile = EQUAL(dataset.get()->GetDriverName(), "ESRI Shapefile");
  const int64_t expected = !shapefile && layer->TestCapability(OLCFastFeatureCount)
                               ? int64_t(layer->GetFeatureCount(TRUE))
                               : -1;
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  // A GeoPackage's values of another type than their column's, which GDAL
  // reads as 0 or the nearest integer without a word.
  if (EQUAL(dataset.get()->GetDriverName(), "GPKG")) {
    for (const std::string& field : used) {
      const OGRFieldType type =
          definition->GetFieldDefn(definition->GetFieldIndex(field.c_str()))->GetType();
      const std::string found = first_value_of_another_type(
          path_, layer->GetName(), layer->GetFIDColumn(), field, type != OFTReal);
      if (!found.empty()) {
        throw stream_layer_error{"the field " + quoted(field) + " of " + name + " holds " + found +
                                 " where it is declared to hold " +
                                 (type != OFTReal ? "whole numbers" : "numbers")};
      }
    }
  }
  fields_ = std::make_unique<FeatureFields>(*definition);
  layer->ResetReading();
  int64_t position = 0;
  errors.clear();
  for (;;) {
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    if (!errors.failure().empty()) {
      throw read_failure((position > 0 ? "after feature " + std::to_string(position) + ": " : "") +
                         errors.failure());
    }
    if (f == nullptr) break;
    ++position;
    const std::string feature_name = "feature " + std::to_string(position) + " of " + name;
    for (const std::string& warning : errors.warnings()) {
      for (const std::string& field : used) {
        if (warning.find("." + field + " ") != std::string::npos ||
            warning.find("field " + field + " ") != std::string::npos) {
          throw stream_layer_error{feature_name + ": " + warning};
        }
      }
    }
    errors.clear();
    if (left_out && left_out->Evaluate(f.get())) {
      ++left_out_count_;
      if (request.after_feature) request.after_feature(position);
      continue;
    }
    if (ids_.size() == size_t(std::numeric_limits<int32_t>::max())) {
      throw stream_layer_error{name + " holds more features than netbuild takes"};
    }
    const int32_t feature = int32_t(ids_.size());
    const size_t first_point = parts_.x.size();
    if (!add_lines(f->GetGeometryRef(), feature, parts_)) {
      throw stream_layer_error{feature_name + " is a " +
                               OGRGeometryTypeToName(f->GetGeometryRef()->getGeometryType()) +
                               ", not a line; netbuild reads line layers"};
    }
    for (size_t i = first_point; i < parts_.x.size(); ++i) {
      const double x = parts_.x[i], y = parts_.y[i];
      if (!std::isfinite(x) || !std::isfinite(y)) {
        throw stream_layer_error{feature_name + " has a coordinate that is not a finite number"};
      }
      if (geographic && (std::fabs(x) > 180 || std::fabs(y) > 90)) {
        throw stream_layer_error{feature_name + " has a point at " + number_text(x) + "," +
                                 number_text(y) +
                                 ", beyond +-180 degrees of longitude or +-90 of latitude; "
                                 "is its CRS the right one?"};
      }
    }
    double id;
    if (id_index >= 0) {
      if (!f->IsFieldSetAndNotNull(id_index)) {
        throw stream_layer_error{feature_name + " has no " + request.id_field};
      }
      const auto beyond = [&]() {
        return stream_layer_error{request.id_field + " " + f->GetFieldAsString(id_index) + " of " +
                                  feature_name +
                                  " is beyond +-2^53, past which ids are not all told apart"};
      };
      if (definition->GetFieldDefn(id_index)->GetType() != OFTReal) {
        const GIntBig whole = f->GetFieldAsInteger64(id_index);
        if (whole > GIntBig(kLargestId) || whole < -GIntBig(kLargestId)) throw beyond();
        id = double(whole);
      } else {
        id = f->GetFieldAsDouble(id_index);
        if (!(std::fabs(id) <= kLargestId)) throw beyond();
        if (id != std::floor(id)) {
          throw stream_layer_error{request.id_field + " " + number_text(id) + " of " +
                                   feature_name + " is not a whole number"};
        }
      }
    } else {
      id = double(position);
    }
    ids_.push_back(id);
    for (size_t k = 0; k < number_index.size(); ++k) {
      numbers_[k].push_back(f->IsFieldSetAndNotNull(number_index[k])
                                ? f->GetFieldAsDouble(number_index[k])
                                : std::numeric_limits<double>::quiet_NaN());
    }
    const bool matched = no_channel && no_channel->Evaluate(f.get());
    no_channel_.push_back(matched ? 1 : 0);
    no_channel_count_ += matched ? 1 : 0;
    fields_->add(*f);
    if (request.after_feature) request.after_feature(position);
  }
  if (expected >= 0 && expected != position) {
    throw read_failure("it holds " + std::to_string(expected) + " features, of which " +
                       std::to_string(position) + " could be read");
  }
  dataset.close();
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  const std::string changed = states.changed();
  if (!changed.empty()) {
    throw stream_layer_error{quoted(changed) +
                             " changed while being read; read it again when nothing writes it"};
  }
  // z is kept only when every point has one.
  if (parts_.has_z() && parts_.z.size() != parts_.x.size()) parts_.z.clear();
  if (ids_.empty()) throw stream_layer_error{name + " holds no lines"};

  // Unique ids.
  std::vector<double> sorted(ids_);
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> repeated;
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i])) {
      repeated.push_back(sorted[i]);
    }
  }
  if (!repeated.empty()) {
    std::string list;
    for (size_t i = 0; i < std::min<size_t>(repeated.size(), 5); ++i) {
      list += (i ? ", " : "") + number_text(repeated[i]);
    }
    if (repeated.size() > 5) list += ", ...";
    throw stream_layer_error{"-k " + request.id_field + ": " + std::to_string(repeated.size()) +
                             (repeated.size() == 1 ? " value is" : " values are") +
                             " used more than once in " + name + " (" + list +
                             "), and ARC_IDs must be unique; leave out -k: ARC_ID is then each " +
                             "line's position in the layer from 1, and " + request.id_field +
                             " is kept beside it on the oriented lines (-o)"};
  }
}

LineLayer::~LineLayer() = default;
