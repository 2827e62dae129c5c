/*
 * Loads one line layer of any vector format GDAL opens, all of it in the constructor. That picks
 * the layer, settles how its coordinates become metres, finds the requested fields, then reads
 * every feature in one pass. ids_ and each column of numbers_ get one entry per feature in reading
 * order, and parts_ carries the same feature numbers, which ties the three together. Input that
 * does not fit raises stream_layer_error. The dataset stays open afterwards because files() asks
 * it for its files.
 */
#include "streamlayer/line_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "failure/number_in_message.h"
#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_error.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string number_text(double value) { return number_in_message(value); }

// The parts of a line geometry, added to parts; false when it is no line.
bool add_lines(const OGRGeometry* geometry, int32_t feature, LineParts& parts) {
  // A feature without geometry still begins a part, and the caller still stores its id and
  // numbers, so feature numbers stay in step.
  if (geometry == nullptr || geometry->IsEmpty()) {
    parts.begin_part(feature);  // a line of no points: reported as of no length
    return true;
  }
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  if (type == wkbLineString) {
    const auto* line = geometry->toLineString();
    parts.begin_part(feature);
    const int n = line->getNumPoints();
    // A 3D line can turn z on only while no point has been added yet.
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
      // All parts go under the same feature number. Parts added before a refusal stay in parts,
      // which does no harm as the caller then throws.
      if (!add_lines(part, feature, parts)) return false;
    }
    return true;
  }
  if (OGR_GT_IsNonLinear(type)) {
    // Arcs of curves, as File Geodatabases hold them: as the lines GDAL
    // approximates them with.
    std::unique_ptr<OGRGeometry> linear(geometry->getLinearGeometry());
    const OGRwkbGeometryType flat = linear ? wkbFlatten(linear->getGeometryType()) : wkbUnknown;
    // Only the two types handled above recurse, so this ends after one conversion; a curved
    // polygon, for example, falls through to false.
    if (flat == wkbLineString || flat == wkbMultiLineString)
      return add_lines(linear.get(), feature, parts);
  }
  return false;
}

}  // namespace

LineLayer::LineLayer(const LineLayerRequest& request) : path_(request.path) {
  GDALAllRegister();
  dataset_ = static_cast<GDALDataset*>(GDALOpenEx(
      request.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (dataset_ == nullptr) {
    throw stream_layer_error{"cannot open " + quoted(path_) + " as a vector layer"};
  }
  if (!request.layer.empty()) {
    layer_ = dataset_->GetLayerByName(request.layer.c_str());
    if (layer_ == nullptr) {
      throw stream_layer_error{"no layer " + quoted(request.layer) + " in " + quoted(path_)};
    }
  } else {
    if (dataset_->GetLayerCount() == 0) {
      throw stream_layer_error{quoted(path_) + " holds no layer"};
    }
    // Without a requested name the choice must be unambiguous, so a file of several layers is
    // refused, not read from its first.
    if (dataset_->GetLayerCount() > 1) {
      throw stream_layer_error{quoted(path_) + " holds " +
                               std::to_string(dataset_->GetLayerCount()) +
                               " layers; name the stream layer with -y"};
    }
    layer_ = dataset_->GetLayer(0);
  }
  const std::string name =
      quoted(path_) + (request.layer.empty() ? "" : " layer " + quoted(request.layer));

  // How coordinates become metres.
  const OGRSpatialReference* srs = layer_->GetSpatialRef();
  // Tested before the user's unit, so that a unit given for a geographic layer is refused and not
  // used as a planar scale.
  if (srs != nullptr && srs->IsGeographic()) {
    if (request.metres_per_unit > 0) {
      throw stream_layer_error{name +
                               " has a geographic CRS, whose lengths are measured on its "
                               "ellipsoid; leave out -u"};
    }
    // The tolerance lets through rounding in the stored unit. A degree is about 0.0174533 radians;
    // a grad, about 0.0157080, is refused.
    if (std::fabs(srs->GetAngularUnits() - M_PI / 180) > 1e-12) {
      throw stream_layer_error{name +
                               " has a geographic CRS in a unit other than degrees; "
                               "reproject it (ogr2ogr -t_srs)"};
    }
    // A sphere reports an inverse flattening of 0, which becomes a flattening of 0 and not a
    // division by zero.
    const double inverse = srs->GetInvFlattening();
    metric_ = std::make_unique<GroundMetric>(
        GroundMetric::geographic(srs->GetSemiMajor(), inverse > 0 ? 1 / inverse : 0));
  } else if (request.metres_per_unit > 0) {
    // The user's unit wins over the one a projected CRS states, and is the only way to read a
    // layer that has neither kind of CRS.
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(request.metres_per_unit));
  } else if (srs != nullptr && srs->IsProjected()) {
    // GetLinearUnits gives metres per unit, such as 0.3048 for a layer in international feet.
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(srs->GetLinearUnits()));
  } else {
    throw stream_layer_error{name +
                             " has no projected or geographic CRS; give its metres per "
                             "coordinate unit with -u (1 for metres)"};
  }

  // The fields asked for.
  OGRFeatureDefn* definition = layer_->GetLayerDefn();
  // Looks a field up and insists on a numeric type; option only serves to say in the message where
  // the name came from.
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
  // -1 stands for no id field: it matches no index in the loop below and makes the reading pass
  // fall back on feature ids.
  const int id_index = request.id_field.empty() ? -1 : field_index(request.id_field, "-k");
  std::vector<int> number_index;
  for (const std::string& field : request.number_fields)
    number_index.push_back(field_index(field, "the channel"));
  numbers_.resize(request.number_fields.size());

  // Only the geometry and the fields asked for are read in this pass.
  std::vector<std::string> ignored;
  for (int i = 0; i < definition->GetFieldCount(); ++i) {
    bool wanted = i == id_index;
    for (int k : number_index) wanted = wanted || i == k;
    if (!wanted) ignored.push_back(definition->GetFieldDefn(i)->GetNameRef());
  }
  std::vector<const char*> names;
  // These pointers lead into the strings of ignored, which must not change until SetIgnoredFields
  // has read them. The null ends the list.
  for (const std::string& n : ignored) names.push_back(n.c_str());
  names.push_back(nullptr);
  layer_->SetIgnoredFields(names.data());
  layer_->ResetReading();
  int32_t feature = 0;
  for (auto& f : *layer_) {
    // Checked before the number is used, so the increment at the end of the loop cannot overflow.
    if (feature == std::numeric_limits<int32_t>::max()) {
      throw stream_layer_error{name + " holds more features than netbuild takes"};
    }
    if (!add_lines(f->GetGeometryRef(), feature, parts_)) {
      // The geometry is not null here, since add_lines accepts a null one.
      throw stream_layer_error{"feature " + std::to_string(feature + 1) + " of " + name + " is a " +
                               OGRGeometryTypeToName(f->GetGeometryRef()->getGeometryType()) +
                               ", not a line; netbuild reads line layers"};
    }
    double id;
    if (id_index >= 0) {
      if (!f->IsFieldSetAndNotNull(id_index)) {
        throw stream_layer_error{"feature " + std::to_string(feature + 1) + " of " + name +
                                 " has no " + request.id_field};
      }
      id = f->GetFieldAsDouble(id_index);
      // Up to 15 digits a double holds every whole number exactly, so different ids stay
      // different. 12.5 and NaN fail the first test, infinity the second.
      if (id != std::floor(id) || std::fabs(id) > 999999999999999.0) {
        throw stream_layer_error{request.id_field + " " + number_text(id) + " of " + name +
                                 " is not a whole number"};
      }
    } else {
      // Without an id field the feature's own id serves, or its count from 1 when it has none: the
      // third feature gets 3.
      id = f->GetFID() == OGRNullFID ? feature + 1.0 : double(f->GetFID());
    }
    ids_.push_back(id);
    for (size_t k = 0; k < number_index.size(); ++k) {
      // A null still takes a place, as NaN, so that entry i of each column belongs to feature i.
      numbers_[k].push_back(f->IsFieldSetAndNotNull(number_index[k])
                                ? f->GetFieldAsDouble(number_index[k])
                                : std::numeric_limits<double>::quiet_NaN());
    }
    ++feature;
  }
  // z is kept only when every point has one.
  if (parts_.has_z() && parts_.z.size() != parts_.x.size()) parts_.z.clear();
  // Makes all fields readable again for later use of the layer.
  layer_->SetIgnoredFields(nullptr);
  if (ids_.empty()) throw stream_layer_error{name + " holds no lines"};

  // Unique ids.
  std::vector<double> sorted(ids_);
  // A copy is sorted because ids_ must keep the order of the features. Ids 7, 3, 7, 7, 3 sort to
  // 3, 3, 7, 7, 7, and repeated takes each value once: 3, 7.
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> repeated;
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i])) {
      repeated.push_back(sorted[i]);
    }
  }
  if (!repeated.empty()) {
    std::string list;
    // The message lists five ids at most, while its count covers all the repeated ones.
    for (size_t i = 0; i < std::min<size_t>(repeated.size(), 5); ++i) {
      list += (i ? ", " : "") + number_text(repeated[i]);
    }
    if (repeated.size() > 5) list += ", ...";
    throw stream_layer_error{std::to_string(repeated.size()) + " ids of " + name +
                             " are used more than once (" + list + "); ARC_IDs must be unique"};
  }
}

std::vector<std::string> LineLayer::files() const { return dataset_files(*dataset_, path_); }

LineLayer::~LineLayer() {
  // The layer belongs to the dataset and goes with it, so layer_ is not freed separately.
  if (dataset_ != nullptr) GDALClose(dataset_);
}
