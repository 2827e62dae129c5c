/*
 * Reads the first layer of a vector dataset into memory and works from that copy afterwards,
 * giving its lines as parts or writing them to new layers with values joined by ARC_ID. The
 * constructor runs open, which checks the layer and keeps its ARC_ID field, geometry type and
 * reference system, and then read_features, which fills geometries_ and fields_ in step and closes
 * the dataset. One zero-based feature number therefore indexes both, while messages count features
 * from 1. Later methods change none of this state, so they can be called in any order.
 */
#include "streamlayer/arc_lines.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "failure/quoted.h"
#include "network/layer_error.h"
#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_reading.h"

namespace {

// Flattening drops Z and M, so a line with heights is judged like a flat one. Line strings count
// as curves and multi-line strings as multi-curves in GDAL's type tree, so two tests cover them
// all.
bool is_line_type(OGRwkbGeometryType type) {
  const OGRwkbGeometryType flat = wkbFlatten(type);
  return OGR_GT_IsSubClassOf(flat, wkbCurve) || OGR_GT_IsSubClassOf(flat, wkbMultiCurve);
}

// Adds the parts of a line geometry, of feature and arc_id, to lines;
// false when it is no line.
bool add_parts(const OGRGeometry& geometry, int32_t feature, double arc_id, LineParts& lines) {
  const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
  if (type == wkbLineString) {
    const OGRLineString& line = *geometry.toLineString();
    // An empty line is still a line: it returns true but begins no part, so no part is left
    // without points.
    if (line.getNumPoints() == 0) return true;
    lines.begin_part(feature, arc_id);
    for (int i = 0; i < line.getNumPoints(); ++i) lines.add_point(line.getX(i), line.getY(i));
    return true;
  }
  if (type == wkbMultiLineString) {
    for (const OGRGeometry* part : *geometry.toMultiLineString()) {
      // Parts added before a failing one stay in lines; read_lines throws in that case, so the
      // half-filled result is never returned.
      if (!add_parts(*part, feature, arc_id, lines)) return false;
    }
    return true;
  }
  if (!is_line_type(type)) return false;
  // Curves: as the lines GDAL approximates them with.
  std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
  // The type must have changed, or a geometry that GDAL hands back as it was would send this
  // recursion round without end. A compound curve, for example, comes back as a line string and
  // ends in the first branch.
  return linear != nullptr && is_line_type(linear->getGeometryType()) &&
         wkbFlatten(linear->getGeometryType()) != type &&
         add_parts(*linear, feature, arc_id, lines);
}

// Throws unless ok. The reason is GDAL's last message, so the tested call must be the latest one
// made to GDAL.
void check(bool ok, const std::string& what) {
  if (!ok) throw stream_layer_error{"cannot write " + what + ": " + CPLGetLastErrorMsg()};
}

}  // namespace

ArcLineLayer::ArcLineLayer(const std::string& path,
                           const std::function<void(int64_t)>& after_feature)
    : path_(path) {
  // Declared before the dataset, so that it exists while the dataset opens and is destroyed after
  // it.
  GdalErrors errors;
  ReadOnlyDataset dataset(path, GDAL_OF_VECTOR);
  OGRLayer& layer = open(dataset, errors);
  read_features(dataset, layer, errors, after_feature);
}

OGRLayer& ArcLineLayer::open(ReadOnlyDataset& dataset, GdalErrors& errors) {
  const std::string name = "the stream lines " + quoted(path_);
  if (dataset.get() == nullptr) {
    throw stream_layer_error{"cannot open " + name +
                             " as a vector layer: " + open_failure_reason(path_, errors)};
  }
  if (dataset.get()->GetLayerCount() == 0) throw stream_layer_error{name + " hold no layer"};
  OGRLayer* layer = dataset.get()->GetLayer(0);
  OGRFeatureDefn* definition = layer->GetLayerDefn();
  // GDAL looks field names up without regard to case, so a field named arc_id is found too.
  arc_id_field_ = definition->GetFieldIndex("ARC_ID");
  if (arc_id_field_ < 0) throw stream_layer_error{name + " have no ARC_ID field"};
  const OGRFieldType type = definition->GetFieldDefn(arc_id_field_)->GetType();
  if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
    throw stream_layer_error{"the ARC_ID field of " + name + " is not numeric"};
  }
  geometry_type_ = layer->GetGeomType();
  // A layer of unknown type may hold any geometry, so it passes here and its features are tested
  // one by one when they are used.
  if (geometry_type_ != wkbUnknown && !is_line_type(geometry_type_)) {
    throw stream_layer_error{name + " are not lines but " + OGRGeometryTypeToName(geometry_type_) +
                             "s"};
  }
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  if (log_left_unread(errors)) {
    throw read_failure("its write-ahead log \"" + path_ +
                       "-wal\" cannot be read in a folder that may not be written; copy both "
                       "files into one that may");
  }
  // The layer's reference system belongs to the dataset, which read_features closes; the clone
  // outlives it.
  if (layer->GetSpatialRef() != nullptr) srs_.reset(layer->GetSpatialRef()->Clone());
  return *layer;
}

void ArcLineLayer::read_features(ReadOnlyDataset& dataset, OGRLayer& layer, GdalErrors& errors,
                                 const std::function<void(int64_t)>& after_feature) {
  const std::string name = "the stream lines " + quoted(path_);
  files_ = dataset_files(*dataset.get(), path_);
  // Taken before the first feature is read and compared after the dataset is closed, so that a
  // change to the files in between is noticed.
  const FileStates states(files_);
  // The count the layer gives, where it costs no reading; a shapefile's
  // counts the records its .dbf marks deleted, which are not features (and
  // a shapefile cut short shows in GDAL's failures).
  const bool shapefile = EQUAL(dataset.get()->GetDriverName(), "ESRI Shapefile");
  // A count of -1 means there is none to compare with, and the test after the loop is skipped.
  const int64_t expected = !shapefile && layer.TestCapability(OLCFastFeatureCount)
                               ? int64_t(layer.GetFeatureCount(TRUE))
                               : -1;
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  OGRFeatureDefn* definition = layer.GetLayerDefn();
  if (EQUAL(dataset.get()->GetDriverName(), "GPKG")) {
    // Values of another type than the column's, which GDAL reads as 0 or
    // the nearest integer without a word.
    const bool whole = definition->GetFieldDefn(arc_id_field_)->GetType() != OFTReal;
    const std::string found =
        first_value_of_another_type(path_, layer.GetName(), layer.GetFIDColumn(), "ARC_ID", whole);
    if (!found.empty()) {
      throw stream_layer_error{"the ARC_ID field of " + name + " holds " + found +
                               " where it is declared to hold " +
                               (whole ? "whole numbers" : "numbers")};
    }
  }
  fields_ = std::make_unique<FeatureFields>(*definition);
  layer.ResetReading();
  int64_t position = 0;
  // Starts the loop with no messages, so that whatever is found in it comes from the feature just
  // read.
  errors.clear();
  for (;;) {
    std::unique_ptr<OGRFeature> f(layer.GetNextFeature());
    // Tested before the null check, because GetNextFeature returns null both at the end and on an
    // error; the other way round, a broken read would pass for a complete one. position still
    // counts the features read before this one.
    if (!errors.failure().empty()) {
      throw read_failure((position > 0 ? "after feature " + std::to_string(position) + ": " : "") +
                         errors.failure());
    }
    if (f == nullptr) break;
    ++position;
    // A warning about ARC_ID stops the reading, since every join relies on that value. Warnings
    // about other fields are dropped by the clear below.
    for (const std::string& warning : errors.warnings()) {
      if (warning.find(".ARC_ID ") != std::string::npos) {
        throw stream_layer_error{"feature " + std::to_string(position) + " of " + name + ": " +
                                 warning};
      }
    }
    errors.clear();
    // Takes the geometry over from the feature, which is deleted at the end of this pass. A
    // feature without geometry adds a null entry, which keeps geometries_ in step with fields_.
    geometries_.emplace_back(f->StealGeometry());
    fields_->add(*f);
    if (after_feature) after_feature(position);
  }
  // Catches a read that ended early without an error: with 10 expected and 8 read, the message
  // gives both numbers.
  if (expected >= 0 && expected != position) {
    throw read_failure("they hold " + std::to_string(expected) + " features, of which " +
                       std::to_string(position) + " could be read");
  }
  // Closed before the last two checks, since closing can itself report a failure.
  dataset.close();
  if (!errors.failure().empty()) throw read_failure(errors.failure());
  const std::string changed = states.changed();
  if (!changed.empty()) {
    throw stream_layer_error{quoted(changed) +
                             " changed while being read; read it again when nothing writes it"};
  }
}

stream_layer_error ArcLineLayer::read_failure(const std::string& reason) const {
  return stream_layer_error{"cannot read the stream lines " + quoted(path_) + ": " + reason};
}

ArcLineLayer::~ArcLineLayer() = default;

// An empty field name gives index -1 below, so names stays empty and is dropped.
LineParts ArcLineLayer::read_lines() const {
  std::vector<std::string> names;
  return read_lines("", names);
}

bool ArcLineLayer::has_field(const std::string& name) const {
  return fields_->definition().GetFieldIndex(name.c_str()) >= 0;
}

// Without a reference system the result is a default LineCrs. One that is neither projected nor
// geographic gets its name alone.
LineCrs ArcLineLayer::crs() const {
  LineCrs crs;
  const OGRSpatialReference* srs = srs_.get();
  if (srs == nullptr) return crs;
  const char* name = srs->GetName();
  crs.name = name != nullptr ? name : "";
  if (srs->IsProjected()) {
    crs.kind = LineCrs::kProjected;
    crs.metres_per_unit = srs->GetLinearUnits();
  } else if (srs->IsGeographic()) {
    crs.kind = LineCrs::kGeographic;
    // GDAL gives angular units in radians: for degrees, 0.0174533 * 180 / pi is 1.
    crs.degrees_per_unit = srs->GetAngularUnits() * 180 / M_PI;
    crs.semi_major = srs->GetSemiMajor();
    const double inverse = srs->GetInvFlattening();
    // A sphere has an inverse flattening of 0, which must not be divided by; its flattening is 0
    // as well. An inverse of 298.257 gives about 0.00335.
    crs.flattening = inverse > 0 ? 1 / inverse : 0;
  }
  return crs;
}

// Collects the lines of all features that have an ARC_ID, and fills names alongside when
// name_field is a field of the layer. Each feature's attributes are copied into one small scratch
// feature, whose field 0 is ARC_ID and field 1 the name.
LineParts ArcLineLayer::read_lines(const std::string& name_field,
                                   std::vector<std::string>& names) const {
  const int name_index =
      name_field.empty() ? -1 : fields_->definition().GetFieldIndex(name_field.c_str());
  names.clear();
  LineParts lines;
  const std::string name = "the stream lines " + quoted(path_);
  // For each source field, its index in the scratch feature, or -1 to leave it out. With four
  // fields, ARC_ID at 2 and the name at 0, this becomes {1, -1, 0, -1}.
  std::vector<int> id_only(size_t(fields_->definition().GetFieldCount()), -1);
  id_only[size_t(arc_id_field_)] = 0;
  OGRFeatureDefn* definition = new OGRFeatureDefn("id");
  // A new definition has a reference count of 0. This reference holds it until the feature below
  // has taken its own; after Release it lives just as long as that feature.
  definition->Reference();
  OGRFieldDefn id_field(fields_->definition().GetFieldDefn(arc_id_field_));
  definition->AddFieldDefn(&id_field);
  if (name_index >= 0) {
    OGRFieldDefn name_of_line(fields_->definition().GetFieldDefn(name_index));
    definition->AddFieldDefn(&name_of_line);
    id_only[size_t(name_index)] = 1;
  }
  OGRFeature id(definition);
  definition->Release();
  for (size_t feature = 0; feature < geometries_.size(); ++feature) {
    const OGRGeometry* geometry = geometries_[feature].get();
    fields_->copy_to(feature, id_only, id);
    // Features passed over here still count in the numbering, so the feature numbers in lines
    // remain indexes into geometries_.
    if (geometry == nullptr || geometry->IsEmpty() || !id.IsFieldSetAndNotNull(0)) continue;
    // Marks where this feature's points begin, so the finite-number check below goes over the new
    // points alone.
    const size_t first = lines.x.size();
    if (!add_parts(*geometry, int32_t(feature), id.GetFieldAsDouble(0), lines)) {
      throw stream_layer_error{"feature " + std::to_string(feature + 1) + " of " + name + " is a " +
                               OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a line"};
    }
    for (size_t i = first; i < lines.x.size(); ++i) {
      if (!std::isfinite(lines.x[i]) || !std::isfinite(lines.y[i])) {
        throw stream_layer_error{"feature " + std::to_string(feature + 1) + " of " + name +
                                 " has a coordinate that is not a finite number"};
      }
    }
    if (name_index >= 0) {
      const char* text = id.IsFieldSetAndNotNull(1) ? id.GetFieldAsString(1) : "";
      // Growing names fills just the new entries: if lines.size() went from 4 to 6, entries 4 and
      // 5 get this feature's name and the earlier ones keep theirs. A null name becomes an empty
      // one.
      names.resize(lines.size(), text);
    }
  }
  return lines;
}

// Writes every feature with its kept source fields followed by the columns of each table, matched
// by ARC_ID. Returns how many features found no row in the first table; misses in later tables are
// not counted.
int64_t ArcLineLayer::write_joined(GDALDataset& dataset, const std::string& layer_name,
                                   const std::vector<KeyedColumns>& tables,
                                   std::vector<std::string>* renamed) const {
  const std::string name = "the stream lines " + quoted(path_);
  OGRLayer* layer = dataset.CreateLayer(layer_name.c_str(), srs_.get(), geometry_type_, nullptr);
  check(layer != nullptr, "the layer " + layer_name);

  // The source's fields, but those a joined column replaces, renamed where
  // they would take the name of one of the layer's own columns.
  const OGRFeatureDefn& from = fields_->definition();
  std::vector<int> map(size_t(from.GetFieldCount()), -1);
  std::vector<int> kept;
  std::vector<std::string> names;
  for (int i = 0; i < from.GetFieldCount(); ++i) {
    const OGRFieldDefn* field = from.GetFieldDefn(i);
    bool replaced = false;
    for (const KeyedColumns& table : tables) {
      for (const KeyedColumn& column : table.columns) {
        // EQUAL ignores case, so a joined column Flow replaces a source field flow.
        replaced = replaced || EQUAL(field->GetNameRef(), column.name.c_str());
      }
    }
    if (replaced) continue;
    kept.push_back(i);
    names.push_back(field->GetNameRef());
  }
  std::vector<std::string> reserved = {layer->GetFIDColumn(), layer->GetGeometryColumn()};
  for (const KeyedColumns& table : tables) {
    for (const KeyedColumn& column : table.columns) reserved.push_back(column.name);
  }
  std::vector<std::string> renamings;
  names = output_field_names(reserved, names, renamings);
  if (renamed != nullptr) *renamed = renamings;
  for (size_t k = 0; k < kept.size(); ++k) {
    OGRFieldDefn field(from.GetFieldDefn(kept[k]));
    field.SetName(names[k].c_str());
    check(layer->CreateField(&field) == OGRERR_NONE, "the field " + names[k]);
    // The field just created is the layer's last, so its index is the count less one. Source
    // fields that were replaced keep -1 and are not copied.
    map[size_t(kept[k])] = layer->GetLayerDefn()->GetFieldCount() - 1;
  }
  // The joined columns after them, and the row of each arc in each table.
  std::vector<int> first_column;
  std::vector<std::unordered_map<double, size_t>> rows(tables.size());
  for (size_t t = 0; t < tables.size(); ++t) {
    // Where this table's columns begin in the output: after 5 kept fields, tables of 2 and 3
    // columns begin at 5 and 7.
    first_column.push_back(layer->GetLayerDefn()->GetFieldCount());
    for (const KeyedColumn& column : tables[t].columns) {
      OGRFieldDefn field(column.name.c_str(), OFTReal);
      check(layer->CreateField(&field) == OGRERR_NONE, "the field " + column.name);
    }
    const std::vector<double>& ids = *tables[t].arc_id;
    rows[t].reserve(ids.size());
    for (size_t r = 0; r < ids.size(); ++r) {
      // Decides which row counts when an arc occurs twice: assignment overwrites and keeps the
      // last, emplace leaves the first. For an arc in rows 2 and 9 that is 9 or 2.
      if (tables[t].last_row_joined)
        rows[t][ids[r]] = r;
      else
        rows[t].emplace(ids[r], r);
    }
  }

  // The ARC_ID of each feature, read from its kept fields.
  OGRFeatureDefn* id_definition = new OGRFeatureDefn("id");
  id_definition->Reference();
  OGRFieldDefn id_field(from.GetFieldDefn(arc_id_field_));
  id_definition->AddFieldDefn(&id_field);
  OGRFeature id(id_definition);
  id_definition->Release();
  // ARC_ID is read through a map of its own, because a joined column of that name would have taken
  // the source field out of the output.
  std::vector<int> id_only(size_t(from.GetFieldCount()), -1);
  id_only[size_t(arc_id_field_)] = 0;

  int64_t unmatched = 0;
  check(layer->StartTransaction() == OGRERR_NONE, layer_name);
  // One feature is reused for all rows, so each pass must set or clear everything the pass before
  // left in it.
  OGRFeature out(layer->GetLayerDefn());
  for (size_t feature = 0; feature < geometries_.size(); ++feature) {
    const OGRGeometry* geometry = geometries_[feature].get();
    if (geometry != nullptr && !is_line_type(geometry->getGeometryType())) {
      throw stream_layer_error{"feature " + std::to_string(feature + 1) + " of " + name + " is a " +
                               OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a line"};
    }
    fields_->copy_to(feature, map, out);
    // CreateFeature stores the number it assigned in out; without this reset the next feature
    // would ask for the same one.
    out.SetFID(OGRNullFID);
    if (geometry != nullptr) {
      // SetGeometry copies, so geometries_ keeps its own and the layer can be written again.
      out.SetGeometry(geometry);
    } else {
      // Clears the geometry left by the feature before.
      out.SetGeometryDirectly(nullptr);
    }
    fields_->copy_to(feature, id_only, id);
    const bool has_id = id.IsFieldSetAndNotNull(0);
    const double arc_id = has_id ? id.GetFieldAsDouble(0) : 0;
    for (size_t t = 0; t < tables.size(); ++t) {
      // A feature without an ARC_ID matches no row, not even that of an arc numbered 0.
      const auto row = has_id ? rows[t].find(arc_id) : rows[t].end();
      if (row == rows[t].end() && t == 0) ++unmatched;
      int field = first_column[t];
      for (const KeyedColumn& column : tables[t].columns) {
        const double value = row == rows[t].end() ? NAN : (*column.values)[row->second];
        // An arc without a row and a row holding NaN both end as null. Setting the null also
        // removes the value of the previous feature.
        if (std::isnan(value)) {
          out.SetFieldNull(field++);
        } else {
          out.SetField(field++, value);
        }
      }
    }
    check(layer->CreateFeature(&out) == OGRERR_NONE, layer_name);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, layer_name);
  return unmatched;
}

// Writes one multi-line feature for each group, made of the lines of all its arcs, with the
// group's name in field 0 and its values after it. Entry g of names, arc_ids and each column's
// values belongs to the same group.
void ArcLineLayer::write_groups(GDALDataset& dataset, const std::string& layer_name,
                                const ArcGroups& groups) const {
  OGRLayer* layer =
      dataset.CreateLayer(layer_name.c_str(), srs_.get(), wkbMultiLineString, nullptr);
  check(layer != nullptr, "the layer " + layer_name);
  OGRFieldDefn name_field(groups.name_field.c_str(), OFTString);
  check(layer->CreateField(&name_field) == OGRERR_NONE, "the field " + groups.name_field);
  for (const KeyedColumn& column : groups.columns) {
    OGRFieldDefn field(column.name.c_str(), OFTReal);
    check(layer->CreateField(&field) == OGRERR_NONE, "the field " + column.name);
  }

  // The features of each arc, by the ARC_ID read from their fields.
  const OGRFeatureDefn& from = fields_->definition();
  OGRFeatureDefn* id_definition = new OGRFeatureDefn("id");
  id_definition->Reference();
  OGRFieldDefn id_field(from.GetFieldDefn(arc_id_field_));
  id_definition->AddFieldDefn(&id_field);
  OGRFeature id(id_definition);
  id_definition->Release();
  std::vector<int> id_only(size_t(from.GetFieldCount()), -1);
  id_only[size_t(arc_id_field_)] = 0;
  std::unordered_map<double, std::vector<size_t>> features_of;
  for (size_t feature = 0; feature < geometries_.size(); ++feature) {
    // Features without geometry are kept out of the map, so the loop over the groups can use each
    // geometry without a null test.
    if (geometries_[feature] == nullptr) continue;
    fields_->copy_to(feature, id_only, id);
    // Several features may share an ARC_ID; all of them are kept, in layer order.
    if (id.IsFieldSetAndNotNull(0)) features_of[id.GetFieldAsDouble(0)].push_back(feature);
  }

  check(layer->StartTransaction() == OGRERR_NONE, layer_name);
  OGRFeature out(layer->GetLayerDefn());
  for (size_t g = 0; g < groups.names.size(); ++g) {
    auto lines = std::make_unique<OGRMultiLineString>();
    for (double arc_id : groups.arc_ids[g]) {
      const auto found = features_of.find(arc_id);
      // An arc with no feature adds nothing. A group whose arcs all lack one is still written,
      // with an empty multi-line.
      if (found == features_of.end()) continue;
      for (size_t feature : found->second) {
        const OGRGeometry* geometry = geometries_[feature].get();
        const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
        if (type == wkbLineString) {
          lines->addGeometry(geometry);
        } else if (type == wkbMultiLineString) {
          // A multi-line cannot hold another, so its parts are added singly: a line and a
          // multi-line of two parts give three. addGeometry copies each one.
          for (const OGRLineString* part : *geometry->toMultiLineString()) lines->addGeometry(part);
        } else {
          throw stream_layer_error{
              "feature " + std::to_string(feature + 1) + " of the stream lines " + quoted(path_) +
              " is a " + OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a line"};
        }
      }
    }
    out.SetFID(OGRNullFID);
    // Hands the multi-line over to out, which deletes the one of the group before.
    out.SetGeometryDirectly(lines.release());
    out.SetField(0, groups.names[g].c_str());
    for (size_t c = 0; c < groups.columns.size(); ++c) {
      const double value = (*groups.columns[c].values)[g];
      if (std::isnan(value)) {
        // Field 0 is the name, so column c is field c + 1.
        out.SetFieldNull(int(c) + 1);
      } else {
        out.SetField(int(c) + 1, value);
      }
    }
    check(layer->CreateFeature(&out) == OGRERR_NONE, layer_name);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, layer_name);
}
