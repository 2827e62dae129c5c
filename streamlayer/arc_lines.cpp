#include "streamlayer/arc_lines.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "streamlayer/dataset_files.h"
#include "streamlayer/layer_error.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool is_line_type(OGRwkbGeometryType type) {
  const OGRwkbGeometryType flat = wkbFlatten(type);
  return OGR_GT_IsSubClassOf(flat, wkbCurve) || OGR_GT_IsSubClassOf(flat, wkbMultiCurve);
}

// Adds the parts of a line geometry to lines; false when it is no line.
bool add_parts(const OGRGeometry& geometry, double arc_id, StreamLines& lines) {
  const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
  if (type == wkbLineString) {
    const OGRLineString& line = *geometry.toLineString();
    if (line.getNumPoints() == 0) return true;
    lines.begin_line(arc_id);
    for (int i = 0; i < line.getNumPoints(); ++i) lines.add_point(line.getX(i), line.getY(i));
    return true;
  }
  if (type == wkbMultiLineString) {
    for (const OGRGeometry* part : *geometry.toMultiLineString()) {
      if (!add_parts(*part, arc_id, lines)) return false;
    }
    return true;
  }
  if (!is_line_type(type)) return false;
  // Curves: as the lines GDAL approximates them with.
  std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
  return linear != nullptr && is_line_type(linear->getGeometryType()) &&
         wkbFlatten(linear->getGeometryType()) != type && add_parts(*linear, arc_id, lines);
}

void check(bool ok, const std::string& what) {
  if (!ok) throw stream_layer_error{"cannot write " + what + ": " + CPLGetLastErrorMsg()};
}

}  // namespace

ArcLineLayer::ArcLineLayer(const std::string& path) : path_(path) {
  GDALAllRegister();
  dataset_ = GDALDataset::FromHandle(
      GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  const std::string name = "the stream lines " + quoted(path);
  if (dataset_ == nullptr) throw stream_layer_error{"cannot open " + name + " as a vector layer"};
  if (dataset_->GetLayerCount() == 0) throw stream_layer_error{name + " hold no layer"};
  layer_ = dataset_->GetLayer(0);
  OGRFeatureDefn* definition = layer_->GetLayerDefn();
  arc_id_field_ = definition->GetFieldIndex("ARC_ID");
  if (arc_id_field_ < 0) throw stream_layer_error{name + " have no ARC_ID field"};
  const OGRFieldType type = definition->GetFieldDefn(arc_id_field_)->GetType();
  if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
    throw stream_layer_error{"the ARC_ID field of " + name + " is not numeric"};
  }
  const OGRwkbGeometryType geometry = layer_->GetGeomType();
  if (geometry != wkbUnknown && !is_line_type(geometry)) {
    throw stream_layer_error{name + " are not lines but " + OGRGeometryTypeToName(geometry) + "s"};
  }
}

ArcLineLayer::~ArcLineLayer() {
  if (dataset_ != nullptr) GDALClose(dataset_);
}

std::vector<std::string> ArcLineLayer::files() const { return dataset_files(*dataset_, path_); }

StreamLines ArcLineLayer::read_lines() {
  std::vector<std::string> names;
  return read_lines("", names);
}

bool ArcLineLayer::has_field(const std::string& name) const {
  return layer_->GetLayerDefn()->GetFieldIndex(name.c_str()) >= 0;
}

LineCrs ArcLineLayer::crs() const {
  LineCrs crs;
  const OGRSpatialReference* srs = layer_->GetSpatialRef();
  if (srs == nullptr) return crs;
  const char* name = srs->GetName();
  crs.name = name != nullptr ? name : "";
  if (srs->IsProjected()) {
    crs.kind = LineCrs::kProjected;
    crs.metres_per_unit = srs->GetLinearUnits();
  } else if (srs->IsGeographic()) {
    crs.kind = LineCrs::kGeographic;
    crs.degrees_per_unit = srs->GetAngularUnits() * 180 / M_PI;
    crs.semi_major = srs->GetSemiMajor();
    const double inverse = srs->GetInvFlattening();
    crs.flattening = inverse > 0 ? 1 / inverse : 0;
  }
  return crs;
}

StreamLines ArcLineLayer::read_lines(const std::string& name_field,
                                     std::vector<std::string>& names) {
  const int name_index =
      name_field.empty() ? -1 : layer_->GetLayerDefn()->GetFieldIndex(name_field.c_str());
  names.clear();
  StreamLines lines;
  const std::string name = "the stream lines " + quoted(path_);
  int64_t feature = 0;
  layer_->ResetReading();
  for (auto& f : *layer_) {
    ++feature;
    const OGRGeometry* geometry = f->GetGeometryRef();
    if (geometry == nullptr || geometry->IsEmpty() || !f->IsFieldSetAndNotNull(arc_id_field_))
      continue;
    const size_t first = lines.x().size();
    if (!add_parts(*geometry, f->GetFieldAsDouble(arc_id_field_), lines)) {
      throw stream_layer_error{"feature " + std::to_string(feature) + " of " + name + " is a " +
                               OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a line"};
    }
    for (size_t i = first; i < lines.x().size(); ++i) {
      if (!std::isfinite(lines.x()[i]) || !std::isfinite(lines.y()[i])) {
        throw stream_layer_error{"feature " + std::to_string(feature) + " of " + name +
                                 " has a coordinate that is not a finite number"};
      }
    }
    if (name_index >= 0) {
      const char* text = f->IsFieldSetAndNotNull(name_index) ? f->GetFieldAsString(name_index) : "";
      names.resize(lines.size(), text);
    }
  }
  return lines;
}

int64_t ArcLineLayer::write_joined(GDALDataset& dataset, const std::string& layer_name,
                                   const std::vector<KeyedColumns>& tables) {
  const std::string name = "the stream lines " + quoted(path_);
  OGRLayer* layer = dataset.CreateLayer(layer_name.c_str(), layer_->GetSpatialRef(),
                                        layer_->GetGeomType(), nullptr);
  check(layer != nullptr, "the layer " + layer_name);

  // The source's fields, but those a joined column replaces.
  OGRFeatureDefn* from = layer_->GetLayerDefn();
  std::vector<int> map(size_t(from->GetFieldCount()), -1);
  for (int i = 0; i < from->GetFieldCount(); ++i) {
    OGRFieldDefn* field = from->GetFieldDefn(i);
    bool replaced = false;
    for (const KeyedColumns& table : tables) {
      for (const KeyedColumn& column : table.columns) {
        replaced = replaced || EQUAL(field->GetNameRef(), column.name.c_str());
      }
    }
    if (replaced) continue;
    check(layer->CreateField(field) == OGRERR_NONE,
          std::string("the field ") + field->GetNameRef());
    map[size_t(i)] = layer->GetLayerDefn()->GetFieldCount() - 1;
  }
  // The joined columns after them, and the row of each arc in each table.
  std::vector<int> first_column;
  std::vector<std::unordered_map<double, size_t>> rows(tables.size());
  for (size_t t = 0; t < tables.size(); ++t) {
    first_column.push_back(layer->GetLayerDefn()->GetFieldCount());
    for (const KeyedColumn& column : tables[t].columns) {
      OGRFieldDefn field(column.name.c_str(), OFTReal);
      check(layer->CreateField(&field) == OGRERR_NONE, "the field " + column.name);
    }
    const std::vector<double>& ids = *tables[t].arc_id;
    rows[t].reserve(ids.size());
    for (size_t r = 0; r < ids.size(); ++r) {
      if (tables[t].last_row_joined)
        rows[t][ids[r]] = r;
      else
        rows[t].emplace(ids[r], r);
    }
  }

  int64_t unmatched = 0, feature = 0;
  check(layer->StartTransaction() == OGRERR_NONE, layer_name);
  OGRFeature out(layer->GetLayerDefn());
  layer_->ResetReading();
  for (auto& f : *layer_) {
    ++feature;
    const OGRGeometry* geometry = f->GetGeometryRef();
    if (geometry != nullptr && !is_line_type(geometry->getGeometryType())) {
      throw stream_layer_error{"feature " + std::to_string(feature) + " of " + name + " is a " +
                               OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a line"};
    }
    out.SetFrom(f.get(), map.data(), TRUE);
    out.SetFID(OGRNullFID);
    const bool has_id = f->IsFieldSetAndNotNull(arc_id_field_);
    const double arc_id = has_id ? f->GetFieldAsDouble(arc_id_field_) : 0;
    for (size_t t = 0; t < tables.size(); ++t) {
      const auto row = has_id ? rows[t].find(arc_id) : rows[t].end();
      if (row == rows[t].end() && t == 0) ++unmatched;
      int field = first_column[t];
      for (const KeyedColumn& column : tables[t].columns) {
        const double value = row == rows[t].end() ? NAN : (*column.values)[row->second];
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
