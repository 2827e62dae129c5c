// Part of report/, a library the tools share: the report page of a run (cohoreport).
// What cohoplan actions wrote, for the report: every action alone with the
// arcs it changes, the plan for a budget and the frontier of budgets.
#ifndef REPORT_PLAN_INPUTS_H_
#define REPORT_PLAN_INPUTS_H_

#include <optional>
#include <string>
#include <vector>

#include "plan/action_records.h"
#include "report/arc_table.h"
#include "report/statistics.h"

// One action alone (a row of cohoplan's actions table) and the arcs its
// rows change, as rows of the per-arc results.
struct ReportAction {
  ActionRecord alone;
  std::vector<size_t> arcs;  // rows of the per-arc table, in the action table's order, once each
  bool planned = false;      // the plan table names it
};

// The planning tables of a report, each when given.
struct PlanReport {
  bool has_actions = false;
  std::vector<ReportAction> actions;  // in the order of the actions table
  bool has_plan = false;
  std::vector<PlanRecord> plan;  // in the order of the plan table
  bool has_frontier = false;
  std::vector<FrontierRecord> frontier;  // in the order of the frontier table
};

// The planning tables by path.
struct PlanTablePaths {
  std::optional<std::string> actions;       // cohoplan actions -o: each action alone
  std::optional<std::string> action_table;  // cohoplan's -a: the action table, for its arcs
  std::optional<std::string> plan;          // cohoplan actions -P
  std::optional<std::string> frontier;      // cohoplan actions -F
};

// Reads the planning tables given. The action table is read as cohoplan
// reads it, against the topology at topology_path (RESTORED rows taken).
// Raises the table errors, and program_failure, naming the table and the
// action, when an action of the actions table is not in the action table,
// an action of the plan not in the actions table, or an action's arc has no
// row in arcs.
// REQUIRES: paths.actions and paths.action_table both given or neither.
PlanReport read_plan_tables(const PlanTablePaths& paths, const std::string& topology_path,
                            const ArcTable& arcs);

// The classes of the actions' gain per cost (GAIN_PER_C) on the map and
// in the GeoPackage's style: the report's quantile classes.
QuantileClasses action_classes(const PlanReport& plan);

// Appends the members "actions", "plan" and "frontier" of the page's data
// (each null when its table was not given), with a comma before each.
void append_plan_json(const PlanReport& plan, std::string& json);

#endif  // REPORT_PLAN_INPUTS_H_
