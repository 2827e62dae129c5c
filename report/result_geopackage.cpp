#include "report/result_geopackage.h"

#include <algorithm>
#include <ctime>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "dbf/record_schema.h"
#include "report/map_style.h"
#include "report/report_page.h"
#include "report/statistics.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/geopackage_tables.h"

const char* const kCapacityFields[5] = {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL",
                                        "SUMMER1_KL"};

namespace {

// The records as columns, one per field of their schema.
template <class Record>
std::vector<TableColumn> record_columns(const std::vector<Record>& records) {
  std::vector<TableColumn> columns;
  for (const SchemaField& field : RecordSchema::of<Record>().fields()) {
    TableColumn column{field.name, {}, {}};
    for (const Record& record : records) {
      const char* member = reinterpret_cast<const char*>(&record) + field.member;
      if (field.kind == 'c') {
        column.texts.push_back(*reinterpret_cast<const std::string*>(member));
      } else {
        column.numbers.push_back(*reinterpret_cast<const double*>(member));
      }
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

std::string utc_now() {
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

LayerStyle field_style(const std::string& field, const std::vector<double>& values,
                       const std::string& table) {
  const QuantileClasses classes = quantile_classes(values, kMapClasses);
  return LayerStyle{field, field + " of the " + table + ", in the report's quantile classes",
                    line_style_qml(field, classes), field == "SMOLT"};
}

}  // namespace

int64_t write_result_geopackage(GDALDataset& dataset, const ArcLineLayer& lines,
                                const GeoPackageInputs& inputs, std::vector<std::string>* renamed) {
  // The joined fields and a style for each.
  std::vector<KeyedColumns> tables;
  std::vector<LayerStyle> styles;
  KeyedColumns results{&inputs.arcs->arc_id(), {}};
  for (const ArcColumn& column : inputs.arcs->columns) {
    if (column.name == "ARC_ID" || column.name == "LENGTH") continue;
    results.columns.push_back({column.name, &column.values});
    styles.push_back(field_style(column.name, column.values, "per-arc results"));
  }
  tables.push_back(results);
  if (inputs.habitat != nullptr) {
    // The habitat row the model used: spawnrun keeps the last of an arc's.
    KeyedColumns capacities{&inputs.habitat->arc_id(), {}, true};
    for (const char* name : kCapacityFields) {
      const ArcColumn* column = inputs.habitat->find(name);
      if (column == nullptr) continue;
      capacities.columns.push_back({name, &column->values});
      styles.push_back(field_style(name, column->values, "habitat table"));
    }
    tables.push_back(capacities);
  }
  // The default first: QGIS takes it whatever the order, people reading the
  // table see it at the top.
  std::stable_partition(styles.begin(), styles.end(),
                        [](const LayerStyle& s) { return s.is_default; });
  if (!styles.empty() && !styles.front().is_default) styles.front().is_default = true;

  const int64_t unmatched = lines.write_joined(dataset, kLinesLayer, tables, renamed);
  OGRLayer* written = dataset.GetLayerByName(kLinesLayer);
  write_layer_styles(dataset, kLinesLayer, written->GetGeometryColumn(), styles);

  write_attribute_table(dataset, kCyclesTable, record_columns(*inputs.cycles));
  if (inputs.sweep != nullptr)
    write_attribute_table(dataset, kSweepTable, record_columns(*inputs.sweep));
  if (inputs.sensitivity != nullptr) {
    write_attribute_table(dataset, kSensitivityTable, record_columns(*inputs.sensitivity));
  }
  if (inputs.risk != nullptr)
    write_attribute_table(dataset, kRiskTable, record_columns(*inputs.risk));

  TableColumn item{"ITEM", {}, {"program", "date"}},
      value{"VALUE", {}, {inputs.program, utc_now()}};
  for (const auto& [label, path] : inputs.sources) {
    item.texts.push_back(label);
    value.texts.push_back(path);
  }
  write_attribute_table(dataset, kRunTable, {item, value});
  for (size_t i = 0; i < item.texts.size(); ++i) {
    dataset.SetMetadataItem(item.texts[i].c_str(), value.texts[i].c_str());
  }
  return unmatched;
}
