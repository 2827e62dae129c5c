/*
 * Turns a run's tables into the layers, styles and attribute tables of one GDAL dataset. Per-arc
 * columns are passed by pointer, keyed by ARC_ID, to ArcLineLayer, which joins them to the line
 * features, and each joined column gets a quantile style. Record tables take another path: their
 * schemas drive a generic conversion to columns. The lines layer and its styles come first, then
 * the optional actions layer, the attribute tables and finally the run's provenance.
 */
#include "report/result_geopackage.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "dbf/record_schema.h"
#include "report/map_style.h"
#include "report/report_page.h"
#include "report/statistics.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/geopackage_tables.h"

// Stays outside the unnamed namespace below because the header declares it extern.
const char* const kCapacityFields[5] = {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL",
                                        "SUMMER1_KL"};

namespace {

// The records as columns, one per field of their schema.
template <class Record>
std::vector<TableColumn> record_columns(const std::vector<Record>& records) {
  // The schema gives each field's byte offset within the record. Kind 'c' is read as a std::string
  // and every other kind as a double, so a member of another type, an int for instance, would be
  // misread through the cast. Without records the columns still come out, named but empty.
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

// Gives the form 2001-02-03T04:05:06Z, 20 characters and the terminator, well within the buffer.
// gmtime_r fills the local struct instead of the shared one gmtime returns.
std::string utc_now() {
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Classes come from the table's whole column, including rows of arcs that match no line. Only
// SMOLT is marked as default here; the caller settles the case where there is no such field.
LayerStyle field_style(const std::string& field, const std::vector<double>& values,
                       const std::string& table) {
  const QuantileClasses classes = quantile_classes(values, kMapClasses);
  return LayerStyle{field, field + " of the " + table + ", in the report's quantile classes",
                    line_style_qml(field, classes), field == "SMOLT"};
}

// The actions as a layer of their own, styled by gain per cost.
void write_actions_layer(GDALDataset& dataset, const ArcLineLayer& lines, const ArcTable& arcs,
                         const PlanReport& plan) {
  ArcGroups groups;
  groups.name_field = "ACTION";
  const size_t n = plan.actions.size();
  // One column per attribute, in the order of names below. Starting from NAN matters for RANK,
  // which stays unset, and so null in the layer, for an action outside the plan.
  std::vector<std::vector<double>> values(6, std::vector<double>(n, NAN));
  for (size_t i = 0; i < n; ++i) {
    const ReportAction& action = plan.actions[i];
    groups.names.push_back(action.alone.ACTION);
    std::vector<double> ids;
    // An action lists its arcs as row numbers of the arc table; the layer is joined by ARC_ID, so
    // each row is translated.
    for (size_t row : action.arcs) ids.push_back(arcs.arc_id()[row]);
    groups.arc_ids.push_back(std::move(ids));
    values[0][i] = action.alone.COST;
    values[1][i] = action.alone.J;
    values[2][i] = action.alone.GAIN;
    values[3][i] = action.alone.GAIN_PER_COST;
    values[4][i] = action.planned ? 1 : 0;
    // Steps are matched to actions by name. The loop runs on after a match, so the last step with
    // the name would set the rank.
    for (const PlanRecord& step : plan.plan)
      if (step.ACTION == action.alone.ACTION) values[5][i] = step.RANK;
  }
  const char* const names[] = {"COST", "J", "GAIN", "GAIN_PER_C", "PLANNED", "RANK"};
  // The groups keep pointers into values, which therefore must not be resized or go out of scope
  // before write_groups returns.
  for (size_t c = 0; c < std::size(names); ++c) groups.columns.push_back({names[c], &values[c]});
  lines.write_groups(dataset, kActionsLayer, groups);
  OGRLayer* written = dataset.GetLayerByName(kActionsLayer);
  // Added to the styles the caller has already written for the lines layer, so this function runs
  // after write_layer_styles.
  add_layer_styles(
      dataset, kActionsLayer, written->GetGeometryColumn(),
      {LayerStyle{"GAIN_PER_C", "GAIN_PER_C of the actions alone, in the report's quantile classes",
                  line_style_qml("GAIN_PER_C", action_classes(plan), {"PLANNED", "in the plan"}),
                  true}});
}

}  // namespace

int64_t write_result_geopackage(GDALDataset& dataset, const ArcLineLayer& lines,
                                const GeoPackageInputs& inputs, std::vector<std::string>* renamed) {
  // The joined fields and a style for each.
  std::vector<KeyedColumns> tables;
  std::vector<LayerStyle> styles;
  KeyedColumns results{&inputs.arcs->arc_id(), {}};
  for (const ArcColumn& column : inputs.arcs->columns) {
    // ARC_ID is already passed as the key of the join.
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
      // A capacity the habitat table lacks gets neither a field nor a style.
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
  // After the partition a default can only be at the front, so a front without the mark means
  // there was no SMOLT. The first field then becomes the default, and the layer has exactly one as
  // long as field names are unique.
  if (!styles.empty() && !styles.front().is_default) styles.front().is_default = true;

  const int64_t unmatched = lines.write_joined(dataset, kLinesLayer, tables, renamed);
  // The layer exists only once write_joined has run; its geometry column's name is read back from
  // it for the styles.
  OGRLayer* written = dataset.GetLayerByName(kLinesLayer);
  write_layer_styles(dataset, kLinesLayer, written->GetGeometryColumn(), styles);

  if (inputs.plan != nullptr && inputs.plan->has_actions)
    write_actions_layer(dataset, lines, *inputs.arcs, *inputs.plan);

  write_attribute_table(dataset, kCyclesTable, record_columns(*inputs.cycles));
  if (inputs.plan != nullptr && inputs.plan->has_plan)
    write_attribute_table(dataset, kPlanTable, record_columns(inputs.plan->plan));
  if (inputs.plan != nullptr && inputs.plan->has_frontier)
    write_attribute_table(dataset, kFrontierTable, record_columns(inputs.plan->frontier));
  if (inputs.sweep != nullptr)
    write_attribute_table(dataset, kSweepTable, record_columns(*inputs.sweep));
  if (inputs.sensitivity != nullptr) {
    write_attribute_table(dataset, kSensitivityTable, record_columns(*inputs.sensitivity));
  }
  if (inputs.risk != nullptr)
    write_attribute_table(dataset, kRiskTable, record_columns(*inputs.risk));

  // The two columns grow together, so entry i of one belongs to entry i of the other: two sources
  // give four rows, with program and date first.
  TableColumn item{"ITEM", {}, {"program", "date"}},
      value{"VALUE", {}, {inputs.program, utc_now()}};
  for (const auto& [label, path] : inputs.sources) {
    item.texts.push_back(label);
    value.texts.push_back(path);
  }
  write_attribute_table(dataset, kRunTable, {item, value});
  for (size_t i = 0; i < item.texts.size(); ++i) {
    // Metadata is keyed by name, so a label given twice keeps its last path here, while the table
    // holds both rows.
    dataset.SetMetadataItem(item.texts[i].c_str(), value.texts[i].c_str());
  }
  return unmatched;
}
