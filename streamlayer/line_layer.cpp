/*
 * Reads one line layer through GDAL into arrays held by LineLayer, and throws stream_layer_error
 * when the input cannot be read whole. The constructor passes a local Source through open,
 * read_metric, find_fields, read_features and check_unique_ids; each step fills in what later ones
 * rely on, so their order matters. GDAL reports many faults through its error handler and not by a
 * return value, so the steps look at source.errors after calls that may fail. The arrays of ids,
 * numbers, marks and fields grow together, one entry per feature kept, and a feature's parts are
 * added under the index of that entry.
 */
#include "streamlayer/line_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "failure/number_in_message.h"
#include "failure/quoted.h"
#include "network/layer_error.h"
#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_reading.h"

namespace {

// Ids beyond this are no longer all told apart as doubles.
constexpr double kLargestId = 9007199254740992.0;  // 2^53

// The parts of a line geometry, added to parts; false when it is no line.
bool add_lines(const OGRGeometry* geometry, int32_t feature, LineParts& parts) {
  // Null passes as an empty line, so a false result implies a geometry that is there: add_feature
  // relies on that when it asks for the type to name in its message.
  if (geometry == nullptr || geometry->IsEmpty()) {
    parts.begin_part(feature);  // a line of no points: reported as of no length
    return true;
  }
  // Flattening drops the Z and M variants, so one comparison covers a 2D line and a 3D one.
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  if (type == wkbLineString) {
    const auto* line = geometry->toLineString();
    parts.begin_part(feature);
    const int n = line->getNumPoints();
    // Whether points carry z is settled by the first point of the layer: a 3D line starts z only
    // while parts holds no point. After that a 2D line gives NAN as its z, and where has_z is
    // false a 3D line gives just its x and y.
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
    // The parts share the feature's index, which ties them to one id. A failure halfway leaves the
    // earlier parts behind, which does no harm because add_feature then throws.
    for (const OGRGeometry* part : *geometry->toMultiLineString()) {
      if (!add_lines(part, feature, parts)) return false;
    }
    return true;
  }
  if (OGR_GT_IsNonLinear(type)) {
    // Arcs of curves, as File Geodatabases hold them: as the lines GDAL
    // approximates them with.
    std::unique_ptr<OGRGeometry> linear(geometry->getLinearGeometry());
    // Curved polygons are non-linear types too and become plain polygons, so the type is checked
    // again. The recursion goes one level at most into this branch, as both types let through are
    // handled above.
    const OGRwkbGeometryType flat = linear ? wkbFlatten(linear->getGeometryType()) : wkbUnknown;
    if (flat == wkbLineString || flat == wkbMultiLineString)
      return add_lines(linear.get(), feature, parts);
  }
  return false;
}

// The reference system GDAL gives a GeoPackage made from a layer without
// one (its srs_id 0): no reference system at all.
bool is_undefined(const OGRSpatialReference& srs) {
  // A system may have no name, and EQUAL needs a string; one without a name counts as defined.
  const char* name = srs.GetName();
  return name != nullptr &&
         (EQUAL(name, "Undefined geographic SRS") || EQUAL(name, "Undefined Cartesian SRS"));
}

// The naming of how an input was given in a message: word (the tool's,
// "-k") before the text that follows it, or after the text before it;
// nothing when the tool gives no word.
std::string word_before(const std::string& word, const std::string& after) {
  return word.empty() ? "" : word + after;
}
// For example, " with " and "-u" give " with -u", while an empty word drops the " with " too.
std::string word_after(const std::string& before, const std::string& word) {
  return word.empty() ? "" : before + word;
}

// The id of feature in the whole-number field at index. REQUIRES: a
// numeric field.
double id_of(OGRFeature& feature, int index, const std::string& field,
             const std::string& feature_name) {
  // GDAL gives 0 for a null number, which would pass for a real id.
  if (!feature.IsFieldSetAndNotNull(index)) {
    throw stream_layer_error{feature_name + " has no " + field};
  }
  // Builds the error without throwing it, for both branches below. The value is printed from the
  // field and not from a double, so 9007199254740993 appears with its last digit intact.
  const auto beyond = [&]() {
    return stream_layer_error{field + " " + feature.GetFieldAsString(index) + " of " +
                              feature_name +
                              " is beyond +-2^53, past which ids are not all told apart"};
  };
  // Whole numbers are compared before they become doubles: 9007199254740993 would round to
  // 9007199254740992 and then pass as within the limit.
  if (feature.GetDefnRef()->GetFieldDefn(index)->GetType() != OFTReal) {
    const GIntBig whole = feature.GetFieldAsInteger64(index);
    if (whole > GIntBig(kLargestId) || whole < -GIntBig(kLargestId)) throw beyond();
    return double(whole);
  }
  const double id = feature.GetFieldAsDouble(index);
  // Written as a negated comparison so that NaN, for which each comparison is false, is refused as
  // well.
  if (!(std::fabs(id) <= kLargestId)) throw beyond();
  // 2.5 has the floor 2 and is refused; 3.0 is its own floor and passes.
  if (id != std::floor(id)) {
    throw stream_layer_error{field + " " + number_in_message(id) + " of " + feature_name +
                             " is not a whole number"};
  }
  return id;
}

// An attribute filter compiled for the layer's fields; option: the tool's
// word for it.
std::unique_ptr<OGRFeatureQuery> compiled(const std::string& filter, const std::string& option,
                                          OGRFeatureDefn* definition, GdalErrors& errors) {
  // Null stands for no filter, and add_feature tests for it before evaluating.
  if (filter.empty()) return nullptr;
  auto query = std::make_unique<OGRFeatureQuery>();
  // Compile only returns a code; the reason, such as an unknown field, is taken from the errors
  // collected, with a general text when there is none.
  if (query->Compile(definition, filter.c_str()) != OGRERR_NONE) {
    throw stream_layer_error{
        "the filter " + word_before(option, " ") + quoted(filter) + " cannot be read: " +
        (errors.failure().empty() ? "not a filter GDAL reads" : errors.failure())};
  }
  return query;
}

}  // namespace

// What the reading steps share. Members are built in the order declared and destroyed in reverse,
// so errors exists before the dataset is opened and outlives it.
struct LineLayer::Source {
  explicit Source(const std::string& path) : dataset(path, GDAL_OF_VECTOR) {}
  GdalErrors errors;
  ReadOnlyDataset dataset;
  OGRLayer* layer = nullptr;
  // Set at the end of open; read_failure needs it, so earlier faults there spell out the path
  // themselves.
  std::string name;  // the file, and the layer when named, as messages name them
  bool geographic = false;
  int id_index = -1;              // of the id field; -1 for none
  std::vector<int> number_index;  // of each number field
  // The fields read for their numbers, as GDAL names them in its warnings.
  std::vector<std::string> used;
  // Each null when the request gives no such filter.
  std::unique_ptr<OGRFeatureQuery> no_channel, left_out;

  stream_layer_error read_failure(const std::string& reason) const {
    return stream_layer_error{"cannot read " + name + ": " + reason};
  }
};

// A throw from any step leaves no LineLayer behind, and unwinding releases the Source with its
// dataset.
LineLayer::LineLayer(const LineLayerRequest& request) : path_(request.path) {
  Source source(request.path);
  open(request, source);
  // Must come before the features are read: it sets source.geographic, which decides whether
  // add_feature checks coordinates as degrees.
  read_metric(request, source);
  find_fields(request, source);
  read_features(request, source);
  check_unique_ids(request, source);
}

// The file opened and its layer found.
void LineLayer::open(const LineLayerRequest& request, Source& source) {
  GDALDataset* dataset = source.dataset.get();
  if (dataset == nullptr) {
    throw stream_layer_error{"cannot open " + quoted(path_) +
                             " as a vector layer: " + open_failure_reason(path_, source.errors)};
  }
  if (!request.layer.empty()) {
    source.layer = dataset->GetLayerByName(request.layer.c_str());
    if (source.layer == nullptr) {
      throw stream_layer_error{"no layer " + quoted(request.layer) + " in " + quoted(path_)};
    }
  } else {
    // Without a name only a file of exactly one layer is taken, so that the choice is never a
    // guess.
    if (dataset->GetLayerCount() == 0) throw stream_layer_error{quoted(path_) + " holds no layer"};
    if (dataset->GetLayerCount() > 1) {
      throw stream_layer_error{
          quoted(path_) + " holds " + std::to_string(dataset->GetLayerCount()) +
          " layers; name the stream layer" + word_after(" with ", request.words.layer)};
    }
    source.layer = dataset->GetLayer(0);
  }
  source.name = quoted(path_) + (request.layer.empty() ? "" : " layer " + quoted(request.layer));
  // GDAL can hand back a dataset and a layer and still have reported a failure on the way.
  if (!source.errors.failure().empty()) throw source.read_failure(source.errors.failure());
  // Such a file opens all the same, but without the lines that are only in its log, so it is
  // refused here and not read short.
  if (log_left_unread(source.errors)) {
    throw source.read_failure("its write-ahead log \"" + path_ +
                              "-wal\" cannot be read in a folder that may not be written; copy "
                              "both files into one that may");
  }
}

// How coordinates become metres.
void LineLayer::read_metric(const LineLayerRequest& request, Source& source) {
  const std::string& option = request.words.metres_per_unit;
  const OGRSpatialReference* srs = source.layer->GetSpatialRef();
  // From here on an undefined system is the same as none: spatial_ref() is null and
  // metres_per_unit is required. Otherwise an "Undefined geographic SRS" would be measured on an
  // ellipsoid.
  if (srs != nullptr && is_undefined(*srs)) srs = nullptr;
  // A copy, because the layer owns srs and is closed before LineLayer is done with it.
  if (srs != nullptr) srs_.reset(srs->Clone());
  source.geographic = srs != nullptr && srs->IsGeographic();
  if (source.geographic) {
    if (request.metres_per_unit > 0) {
      throw stream_layer_error{source.name +
                               " has a geographic CRS, whose lengths are measured on its "
                               "ellipsoid; leave out " +
                               (option.empty() ? "the metres per unit" : option)};
    }
    // GetAngularUnits gives radians per unit, about 0.0174533 for degrees. The tolerance takes up
    // rounding in the stored value, while grads, at about 0.0157, are refused.
    if (std::fabs(srs->GetAngularUnits() - M_PI / 180) > 1e-12) {
      throw stream_layer_error{source.name +
                               " has a geographic CRS in a unit other than degrees; "
                               "reproject it (ogr2ogr -t_srs)"};
    }
    // The inverse flattening is 0 for a sphere, so it is tested before dividing; 298.257 gives a
    // flattening of about 0.00335.
    const double inverse = srs->GetInvFlattening();
    metric_ = std::make_unique<GroundMetric>(
        GroundMetric::geographic(srs->GetSemiMajor(), inverse > 0 ? 1 / inverse : 0));
  } else if (request.metres_per_unit > 0) {
    // A unit given in the request goes before the one of a projected CRS.
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(request.metres_per_unit));
  } else if (srs != nullptr && srs->IsProjected()) {
    // GetLinearUnits gives metres per unit: 1 for metres, 0.3048 for international feet.
    metric_ = std::make_unique<GroundMetric>(GroundMetric::planar(srs->GetLinearUnits()));
  } else {
    throw stream_layer_error{source.name +
                             " has no projected or geographic CRS; give its metres per "
                             "coordinate unit" +
                             word_after(" with ", option) + " (1 for metres)"};
  }
}

// The fields asked for, and the filters compiled.
void LineLayer::find_fields(const LineLayerRequest& request, Source& source) {
  OGRFeatureDefn* definition = source.layer->GetLayerDefn();
  // Gives the index of a field that exists and is numeric, or throws. The later steps use these
  // indexes unchecked, id_of among them.
  auto field_index = [&](const std::string& field, const std::string& option) {
    const int i = definition->GetFieldIndex(field.c_str());
    if (i < 0) {
      throw stream_layer_error{"the field " + quoted(field) + word_after(" of ", option) +
                               " is not in " + source.name};
    }
    const OGRFieldType type = definition->GetFieldDefn(i)->GetType();
    if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
      throw stream_layer_error{"the field " + quoted(field) + " of " + source.name +
                               " is not numeric"};
    }
    return i;
  };
  if (!request.id_field.empty()) {
    source.id_index = field_index(request.id_field, request.words.id_field);
  }
  for (const std::string& field : request.number_fields)
    source.number_index.push_back(field_index(field, request.words.number_fields));
  // One array per number field, in the order of number_index, so that add_feature can use one
  // index for both.
  numbers_.resize(request.number_fields.size());
  // Used twice in the reading: to look for GeoPackage values of the wrong type, and to tell which
  // GDAL warnings concern a value asked for.
  if (source.id_index >= 0) source.used.push_back(request.id_field);
  for (const std::string& field : request.number_fields) source.used.push_back(field);
  source.no_channel =
      compiled(request.no_channel, request.words.no_channel, definition, source.errors);
  source.left_out = compiled(request.left_out, request.words.left_out, definition, source.errors);
}

// One pass over the features, the files watched from before it to after
// the layer is closed.
void LineLayer::read_features(const LineLayerRequest& request, Source& source) {
  GDALDataset& dataset = *source.dataset.get();
  OGRLayer& layer = *source.layer;
  GdalErrors& errors = source.errors;
  OGRFeatureDefn* definition = layer.GetLayerDefn();
  // Listed while the dataset is open, since it is the dataset that is asked for its files. Their
  // states are taken next, before any feature is read.
  files_ = dataset_files(dataset, path_);
  const FileStates states(files_);
  // The count the layer gives, where it costs no reading; a shapefile's
  // counts the records its .dbf marks deleted, which are not features (and
  // a shapefile cut short shows in GDAL's failures).
  const bool shapefile = EQUAL(dataset.GetDriverName(), "ESRI Shapefile");
  // -1 means that no count is known, and the comparison after the loop is then skipped.
  const int64_t expected = !shapefile && layer.TestCapability(OLCFastFeatureCount)
                               ? int64_t(layer.GetFeatureCount(TRUE))
                               : -1;
  if (!errors.failure().empty()) throw source.read_failure(errors.failure());
  // A GeoPackage's values of another type than their column's, which GDAL
  // reads as 0 or the nearest integer without a word.
  if (EQUAL(dataset.GetDriverName(), "GPKG")) {
    // find_fields has found each of these names, so the index looked up here is not -1.
    for (const std::string& field : source.used) {
      const OGRFieldType type =
          definition->GetFieldDefn(definition->GetFieldIndex(field.c_str()))->GetType();
      const std::string found = first_value_of_another_type(
          path_, layer.GetName(), layer.GetFIDColumn(), field, type != OFTReal);
      if (!found.empty()) {
        throw stream_layer_error{"the field " + quoted(field) + " of " + source.name + " holds " +
                                 found + " where it is declared to hold " +
                                 (type != OFTReal ? "whole numbers" : "numbers")};
      }
    }
  }
  fields_ = std::make_unique<FeatureFields>(*definition);
  // The count and the checks above may have moved the layer's reading position.
  layer.ResetReading();
  int64_t position = 0;
  // add_feature takes the warnings it finds as those of the feature just read, so older ones must
  // not reach the first feature.
  errors.clear();
  for (;;) {
    std::unique_ptr<OGRFeature> f(layer.GetNextFeature());
    // Looked at before the null test, because GetNextFeature returns null both at the end and on a
    // failure. position still names the last feature read well.
    if (!errors.failure().empty()) {
      throw source.read_failure(
          (position > 0 ? "after feature " + std::to_string(position) + ": " : "") +
          errors.failure());
    }
    if (f == nullptr) break;
    // Counted before add_feature decides, so features left out take up a position and count
    // towards expected.
    ++position;
    add_feature(request, source, *f, position);
    if (request.after_feature) request.after_feature(position);
  }
  if (expected >= 0 && expected != position) {
    throw source.read_failure("it holds " + std::to_string(expected) + " features, of which " +
                              std::to_string(position) + " could be read");
  }
  // Closed before the files are compared, so that a failure or a change that comes with closing is
  // noticed too.
  source.dataset.close();
  if (!errors.failure().empty()) throw source.read_failure(errors.failure());
  const std::string changed = states.changed();
  if (!changed.empty()) {
    throw stream_layer_error{quoted(changed) +
                             " changed while being read; read it again when nothing writes it"};
  }
  // z is kept only when every point has one.
  if (parts_.has_z() && parts_.z.size() != parts_.x.size()) parts_.z.clear();
  // Also reached when left_out matched every feature.
  if (ids_.empty()) throw stream_layer_error{source.name + " holds no lines"};
}

// The feature at position (from 1) kept, with its parts, id and numbers,
// or counted as left out.
void LineLayer::add_feature(const LineLayerRequest& request, Source& source, OGRFeature& f,
                            int64_t position) {
  const std::string& program = request.words.program;
  const std::string feature_name = "feature " + std::to_string(position) + " of " + source.name;
  // These came up while this feature was read. "Value 'abc' of field ids.ARC_ID parsed
  // incompletely" matches ".ARC_ID "; the space after the name keeps AREA from matching AREA2. The
  // check comes before the filters, which might otherwise judge a misread value.
  for (const std::string& warning : source.errors.warnings()) {
    for (const std::string& field : source.used) {
      if (warning.find("." + field + " ") != std::string::npos ||
          warning.find("field " + field + " ") != std::string::npos) {
        throw stream_layer_error{feature_name + ": " + warning};
      }
    }
  }
  source.errors.clear();
  // A feature left out is not checked any further, so it may be a point or have no id.
  if (source.left_out && source.left_out->Evaluate(&f)) {
    ++left_out_count_;
    return;
  }
  // Parts name their feature by an int32_t index, so the next index, which is the present size,
  // must fit in one.
  if (ids_.size() == size_t(std::numeric_limits<int32_t>::max())) {
    throw stream_layer_error{source.name + " holds more features than " +
                             (program.empty() ? "can be read" : program + " takes")};
  }
  const int32_t feature = int32_t(ids_.size());
  // Marks where this feature's points begin, so that the check below does not go over earlier ones
  // again.
  const size_t first_point = parts_.x.size();
  if (!add_lines(f.GetGeometryRef(), feature, parts_)) {
    throw stream_layer_error{
        feature_name + " is a " + OGRGeometryTypeToName(f.GetGeometryRef()->getGeometryType()) +
        ", not a line" + word_after("; ", program) + (program.empty() ? "" : " reads line layers")};
  }
  for (size_t i = first_point; i < parts_.x.size(); ++i) {
    const double x = parts_.x[i], y = parts_.y[i];
    // Must come before the range check: NaN is not greater than 180 and would get through it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      throw stream_layer_error{feature_name + " has a coordinate that is not a finite number"};
    }
    if (source.geographic && (std::fabs(x) > 180 || std::fabs(y) > 90)) {
      throw stream_layer_error{feature_name + " has a point at " + number_in_message(x) + "," +
                               number_in_message(y) +
                               ", beyond +-180 degrees of longitude or +-90 of latitude; "
                               "is its CRS the right one?"};
    }
  }
  // Pushed only once the geometry has passed. With the third of four features left out, the
  // positions kept are 1, 2 and 4.
  ids_.push_back(source.id_index >= 0 ? id_of(f, source.id_index, request.id_field, feature_name)
                                      : double(position));
  // Null becomes NaN, since GetFieldAsDouble would give 0, the same as a true zero.
  for (size_t k = 0; k < source.number_index.size(); ++k) {
    numbers_[k].push_back(f.IsFieldSetAndNotNull(source.number_index[k])
                              ? f.GetFieldAsDouble(source.number_index[k])
                              : std::numeric_limits<double>::quiet_NaN());
  }
  // Reached only by lines not left out, so a line that matches both filters counts as left out
  // alone.
  const bool matched = source.no_channel && source.no_channel->Evaluate(&f);
  no_channel_.push_back(matched ? 1 : 0);
  no_channel_count_ += matched ? 1 : 0;
  fields_->add(f);
}

// No id used more than once.
void LineLayer::check_unique_ids(const LineLayerRequest& request, const Source& source) const {
  // Sorted as a copy, because ids_ must stay in layer order beside the other arrays. Positions
  // cannot repeat, so only ids from a field can fail here.
  std::vector<double> sorted(ids_);
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> repeated;
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Takes each repeated value once: 7, 7, 7 gives a single 7.
    if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i])) {
      repeated.push_back(sorted[i]);
    }
  }
  if (repeated.empty()) return;
  std::string list;
  // Names the five smallest at most; with six repeated values the list ends in ", ...".
  for (size_t i = 0; i < std::min<size_t>(repeated.size(), 5); ++i) {
    list += (i ? ", " : "") + number_in_message(repeated[i]);
  }
  if (repeated.size() > 5) list += ", ...";
  throw stream_layer_error{word_before(request.words.id_field, " ") + request.id_field + ": " +
                           std::to_string(repeated.size()) +
                           (repeated.size() == 1 ? " value is" : " values are") +
                           " used more than once in " + source.name + " (" + list + ")" +
                           word_after(", ", request.words.repeated_ids)};
}

// Defined here because the header only declares FeatureFields and OGRSpatialReference, and their
// unique_ptr members need the complete types to delete them.
LineLayer::~LineLayer() = default;
