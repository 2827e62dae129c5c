// Part of report/, a library the tools share: the report page of a run (cohoreport).
// A run's results as one GeoPackage for a GIS: the stream lines with every
// per-arc result joined by ARC_ID and styled as the report's map, the run's
// other tables as attribute tables, and what went in.
#ifndef REPORT_RESULT_GEOPACKAGE_H_
#define REPORT_RESULT_GEOPACKAGE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/arc_table.h"
#include "report/plan_inputs.h"
#include "spawnrun/records.h"
#include "sweep/records.h"

class ArcLineLayer;
class GDALDataset;

// The layer of the lines and the attribute tables, by name.
constexpr char kLinesLayer[] = "stream_lines";
constexpr char kCyclesTable[] = "cycles";
constexpr char kSweepTable[] = "sweep_summary";
constexpr char kSensitivityTable[] = "sensitivity";
constexpr char kRiskTable[] = "risk";
constexpr char kRunTable[] = "run";
constexpr char kActionsLayer[] = "actions";
constexpr char kPlanTable[] = "plan";
constexpr char kFrontierTable[] = "frontier";

struct GeoPackageInputs {
  const ArcTable* arcs = nullptr;     // the per-arc results
  const ArcTable* habitat = nullptr;  // the habitat table, or null
  const std::vector<CycleRecord>* cycles = nullptr;
  const std::vector<SummaryRecord>* sweep = nullptr;            // or null
  const std::vector<SensitivityRecord>* sensitivity = nullptr;  // or null
  const std::vector<RiskRecord>* risk = nullptr;                // or null
  std::vector<std::pair<std::string, std::string>> sources;     // label, path
  std::string program;                                          // "cohoreport 1.0.0"
  const PlanReport* plan = nullptr;                             // cohoplan's tables, or null
};

// The fields of the habitat table joined to the lines: its capacities.
extern const char* const kCapacityFields[5];

// Writes into dataset (a new GeoPackage):
// - kLinesLayer: every feature of lines as it is, with every per-arc field
//   but ARC_ID and LENGTH, and the capacities of the habitat table when
//   given, joined by ARC_ID (null for an arc without a row; the last row of
//   an arc with several, the one spawnrun uses);
// - layer_styles: one style per joined field (quantile classes of the
//   table's values, as the report's map), the one of SMOLT the default;
// - the cycle table, and the sweep's tables and the risk table when given,
//   as attribute tables;
// - with the actions of plan: kActionsLayer, one multi line feature per
//   action (its arcs' lines) with ACTION, COST, J, GAIN, GAIN_PER_C,
//   PLANNED (1 for the plan's, else 0) and RANK (in the plan; null for
//   none), styled by GAIN_PER_C in the page's classes, the plan's within a wide dark
//   red edge; the plan and the
//   frontier given as the attribute tables kPlanTable and kFrontierTable;
// - kRunTable (ITEM, VALUE): the program, the date and each table that went
//   in; the same as the dataset's metadata.
// Returns how many lines have no per-arc result; renamed, when given, gets
// the fields of lines renamed in kLinesLayer ("fid as SRC_FID": a field
// named as the layer's FID or geometry column). Raises stream_layer_error.
int64_t write_result_geopackage(GDALDataset& dataset, const ArcLineLayer& lines,
                                const GeoPackageInputs& inputs,
                                std::vector<std::string>* renamed = nullptr);

#endif  // REPORT_RESULT_GEOPACKAGE_H_
