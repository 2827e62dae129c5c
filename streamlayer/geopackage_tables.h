// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The tables beside the map layers of a results GeoPackage: attribute
// tables of numbers or texts, and the styles GIS programs load with a layer.
#ifndef STREAMLAYER_GEOPACKAGE_TABLES_H_
#define STREAMLAYER_GEOPACKAGE_TABLES_H_

#include <string>
#include <vector>

class GDALDataset;

// One column of an attribute table: numbers (NaN written as null) or texts.
struct TableColumn {
  std::string name;
  std::vector<double> numbers;
  std::vector<std::string> texts;  // used when numbers is empty
  size_t size() const { return numbers.empty() ? texts.size() : numbers.size(); }
};

// Writes name into dataset as a table without geometry, one row per value
// of the columns. REQUIRES: all columns of one size. Raises
// stream_layer_error when GDAL cannot write it.
void write_attribute_table(GDALDataset& dataset, const std::string& name,
                           const std::vector<TableColumn>& columns);

// A style of a layer in the QGIS style format (QML).
struct LayerStyle {
  std::string name;  // shown in QGIS's style manager
  std::string description;
  std::string qml;
  bool is_default = false;  // the one QGIS applies when it opens the layer
};

// Writes the styles of layer (its geometry column geometry_column) into the
// dataset's layer_styles table, where QGIS looks for them. Raises
// stream_layer_error when GDAL cannot write it.
void write_layer_styles(GDALDataset& dataset, const std::string& layer,
                        const std::string& geometry_column, const std::vector<LayerStyle>& styles);
// The same for another layer, into the layer_styles table that
// write_layer_styles made. REQUIRES: write_layer_styles wrote into dataset.
void add_layer_styles(GDALDataset& dataset, const std::string& layer,
                      const std::string& geometry_column, const std::vector<LayerStyle>& styles);

#endif  // STREAMLAYER_GEOPACKAGE_TABLES_H_
