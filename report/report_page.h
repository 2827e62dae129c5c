// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The report page: one self-contained HTML file holding the page's script,
// style and every number it shows, built from a run's tables.
#ifndef REPORT_REPORT_PAGE_H_
#define REPORT_REPORT_PAGE_H_

#include <string>
#include <vector>

#include "network/line_parts.h"
#include "report/arc_table.h"
#include "report/plan_inputs.h"
#include "spawnrun/records.h"
#include "sweep/records.h"

// What a report is made of. Texts (paths, names from tables) are taken as
// they are: the page escapes them.
struct ReportInputs {
  std::vector<CycleRecord> cycles;
  ArcTable arcs;
  LineParts lines;           // the stream lines, or the schematic drawing
  bool schematic = false;    // lines were drawn from the topology alone
  std::string lines_source;  // the shapefile's path; empty for a schematic
  // Metres per unit of lines (the schematic's: LENGTH's unit, taken as
  // metres); 0 when unknown (lines without a reference system).
  double metres_per_unit = 1;
  std::string projection;  // how the lines are drawn, for the page's note
  // The text of the field name_field of each line, when it has one.
  std::string name_field;
  std::vector<std::string> line_names;  // empty, or one per line
  bool has_sweep = false;
  std::vector<SummaryRecord> sweep;  // in table order
  bool has_sensitivity = false;
  std::vector<SensitivityRecord> sensitivity;
  bool has_risk = false;
  std::vector<RiskRecord> risk;                              // in table order
  std::vector<std::pair<std::string, std::string>> sources;  // label, path
  PlanReport plan;  // cohoplan's actions, plan and frontier, when given
};

// Classes in the map's legend, at most.
constexpr int kMapClasses = 6;
// Quantised map coordinates run from 0 to this in both axes.
constexpr int64_t kGridMax = (1 << 18) - 1;

// The whole page. The page's data sits in non-executed script elements:
// JSON with every text escaped (json_text.h), and the per-arc columns and
// lines in the base64 forms of page_encoding.h.
std::string report_page(const ReportInputs& inputs);

#endif  // REPORT_REPORT_PAGE_H_
