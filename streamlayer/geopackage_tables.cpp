/*
 * Writes tables without geometry into an open GDAL dataset: attribute columns, and the
 * layer_styles table QGIS reads. Each writer creates its fields first, then adds its rows inside
 * one transaction, refilling a single feature object. Creating layer_styles ends by calling the
 * function that appends to it, so later layers can add their styles the same way. A GDAL failure
 * at any checked step is raised with GDAL's last message.
 */
#include "streamlayer/geopackage_tables.h"

#include <cmath>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "network/layer_error.h"

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw stream_layer_error{"cannot write " + what + ": " + CPLGetLastErrorMsg()};
}

OGRLayer* create_table(GDALDataset& dataset, const std::string& name) {
  // The dataset owns the layer it returns, so callers must not free the pointer.
  OGRLayer* layer = dataset.CreateLayer(name.c_str(), nullptr, wkbNone, nullptr);
  check(layer != nullptr, "the table " + name);
  return layer;
}

void add_field(OGRLayer* layer, const std::string& name, OGRFieldType type,
               OGRFieldSubType subtype = OFSTNone) {
  OGRFieldDefn field(name.c_str(), type);
  field.SetSubType(subtype);
  check(layer->CreateField(&field) == OGRERR_NONE, "the field " + name);
}

}  // namespace

void write_attribute_table(GDALDataset& dataset, const std::string& name,
                           const std::vector<TableColumn>& columns) {
  OGRLayer* layer = create_table(dataset, name);
  for (const TableColumn& column : columns) {
    // A column with neither numbers nor texts becomes a numeric field, and has no rows to write.
    add_field(layer, column.name,
              column.numbers.empty() && !column.texts.empty() ? OFTString : OFTReal);
  }
  check(layer->StartTransaction() == OGRERR_NONE, "the table " + name);
  OGRFeature row(layer->GetLayerDefn());
  // The first column sets the row count; a shorter one after it would be read past its end.
  const size_t rows = columns.empty() ? 0 : columns[0].size();
  for (size_t r = 0; r < rows; ++r) {
    // CreateFeature stores the new row's id in the feature, so a reused one must be reset or the
    // next row would ask for the same id.
    row.SetFID(OGRNullFID);
    // Fields were created in the order of columns, so c is also the field index. Every field is
    // set on each pass, otherwise the previous row's value would stay.
    for (size_t c = 0; c < columns.size(); ++c) {
      const TableColumn& column = columns[c];
      if (column.numbers.empty()) {
        row.SetField(int(c), column.texts[r].c_str());
      } else if (std::isnan(column.numbers[r])) {
        row.SetFieldNull(int(c));
      } else {
        row.SetField(int(c), column.numbers[r]);
      }
    }
    check(layer->CreateFeature(&row) == OGRERR_NONE, "the table " + name);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, "the table " + name);
}

void write_layer_styles(GDALDataset& dataset, const std::string& layer_name,
                        const std::string& geometry_column, const std::vector<LayerStyle>& styles) {
  // The table as QGIS makes it when it saves a style into a GeoPackage.
  OGRLayer* layer = create_table(dataset, "layer_styles");
  for (const char* name : {"f_table_catalog", "f_table_schema", "f_table_name", "f_geometry_column",
                           "styleName", "styleQML", "styleSLD"}) {
    add_field(layer, name, OFTString);
  }
  add_field(layer, "useAsDefault", OFTInteger, OFSTBoolean);
  for (const char* name : {"description", "owner", "ui"}) add_field(layer, name, OFTString);
  add_field(layer, "update_time", OFTDateTime);
  add_layer_styles(dataset, layer_name, geometry_column, styles);
}

void add_layer_styles(GDALDataset& dataset, const std::string& layer_name,
                      const std::string& geometry_column, const std::vector<LayerStyle>& styles) {
  // Looked up by name, so this works on a table made earlier for another layer.
  OGRLayer* layer = dataset.GetLayerByName("layer_styles");
  check(layer != nullptr, "the table layer_styles");
  check(layer->StartTransaction() == OGRERR_NONE, "the table layer_styles");
  OGRFeature row(layer->GetLayerDefn());
  for (const LayerStyle& style : styles) {
    row.SetFID(OGRNullFID);
    row.SetField("f_table_catalog", "");
    row.SetField("f_table_schema", "");
    row.SetField("f_table_name", layer_name.c_str());
    row.SetField("f_geometry_column", geometry_column.c_str());
    row.SetField("styleName", style.name.c_str());
    row.SetField("styleQML", style.qml.c_str());
    row.SetField("styleSLD", "");
    row.SetField("useAsDefault", style.is_default ? 1 : 0);
    row.SetField("description", style.description.c_str());
    row.SetField("owner", "");
    // SetFieldNull takes an index, not a name, hence the lookup.
    row.SetFieldNull(row.GetFieldIndex("ui"));
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become 2025 and 1. The last
    // argument, 100, is GDAL's flag for UTC, matching gmtime_r.
    row.SetField(row.GetFieldIndex("update_time"), utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                 utc.tm_hour, utc.tm_min, float(utc.tm_sec), 100);
    check(layer->CreateFeature(&row) == OGRERR_NONE, "the table layer_styles");
  }
  check(layer->CommitTransaction() == OGRERR_NONE, "the table layer_styles");
}
