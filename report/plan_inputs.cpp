/*
 * Turns the planning tables into a PlanReport, and a PlanReport into JSON text for the page. The
 * actions are read before the plan, because each step of the plan is looked up among them by name
 * and marks the action it finds as planned. An action's arcs pass through two lookups, from its
 * name to its edits in the action table and from an ARC_ID to a row of the per-arc results, so the
 * JSON carries plain row numbers. A name or an arc without a match ends the read with
 * program_failure. The row numbers hold for the ArcTable they were read against and for no other.
 */
#include "report/plan_inputs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "plan/plan_tables.h"
#include "report/json_text.h"
#include "report/map_style.h"
#include "report/report_page.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"

namespace {

// Keeps the rows in table order, which the plan and the frontier carry through to the page.
template <class Record>
std::vector<Record> read_rows(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<Record> rows(table, NaNField::kBlank);
  std::vector<Record> records(size_t(rows.size()));
  for (int32_t i = 0; i < rows.size(); ++i) rows.read(i, records[size_t(i)]);
  return records;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The actions alone with their arcs: each action of the actions table
// found among those of the action table, its arcs as rows of arcs.
std::vector<ReportAction> actions_with_arcs(const PlanTablePaths& paths,
                                            const std::string& topology_path,
                                            const ArcTable& arcs) {
  // An edit's arc is an index into this network's arcs, so the action table has to be read against
  // the same network that arc_ids() is taken from below.
  const StreamNetwork network = read_network(topology_path);
  const std::vector<Action> table = read_actions(*paths.action_table, network, true);
  std::unordered_map<std::string, const Action*> by_name;
  // The map points into table, which must therefore stay unchanged while by_name is in use. Of two
  // actions with one name, emplace keeps the first.
  for (const Action& action : table) by_name.emplace(action.name, &action);
  std::unordered_map<double, size_t> row_of;
  // An ARC_ID that occurs twice leads to its first row, the same choice encode_lines makes for the
  // lines.
  for (size_t k = 0; k < arcs.size(); ++k) row_of.emplace(arcs.arc_id()[k], k);

  std::vector<ReportAction> actions;
  for (const ActionRecord& alone : read_rows<ActionRecord>(*paths.actions)) {
    const auto found = by_name.find(alone.ACTION);
    if (found == by_name.end()) {
      throw program_failure{"the action " + quoted(alone.ACTION) + " of the actions table " +
                            quoted(*paths.actions) + " is not in the action table " +
                            quoted(*paths.action_table) + " (-A): give the table it was made from"};
    }
    ReportAction action;
    action.alone = alone;
    // Several edits may change the same arc. The set decides whether a row is new and the vector
    // keeps the order: edits on rows 4, 7, 4 give arcs 4, 7.
    std::unordered_set<size_t> seen;
    for (const ActionEdit& edit : found->second->edits) {
      const double arc_id = network.arc_ids()[edit.arc];
      const auto row = row_of.find(arc_id);
      if (row == row_of.end()) {
        throw program_failure{"the action " + quoted(alone.ACTION) + " changes the arc " +
                              number_in_message(arc_id) + ", which has no per-arc result"};
      }
      if (seen.insert(row->second).second) action.arcs.push_back(row->second);
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

void append_number(double value, std::string& json) { append_json_g_round_trip(value, json); }

// The class of value among classes (statistics.h), -1 for none (NaN).
int class_of(const QuantileClasses& classes, double value) {
  // The comparison is negated so that NaN, for which >= is false, leaves here together with the
  // values below min. With min 0 and upper limits 2 and 5, the value 2 is in class 0, 2.5 in class
  // 1, and 6 in none.
  if (!(value >= classes.min)) return -1;
  for (size_t k = 0; k < classes.upper.size(); ++k)
    if (value <= classes.upper[k]) return int(k);
  return -1;
}

}  // namespace

// Computed from the actions at each call and not kept in PlanReport, so two callers agree on the
// classes as long as they pass the same actions.
QuantileClasses action_classes(const PlanReport& plan) {
  std::vector<double> values;
  for (const ReportAction& action : plan.actions) values.push_back(action.alone.GAIN_PER_COST);
  return quantile_classes(values, kMapClasses);
}

PlanReport read_plan_tables(const PlanTablePaths& paths, const std::string& topology_path,
                            const ArcTable& arcs) {
  PlanReport report;
  // Testing actions alone is enough: the precondition that both paths are given or neither is what
  // lets actions_with_arcs dereference action_table.
  if (paths.actions) {
    report.has_actions = true;
    report.actions = actions_with_arcs(paths, topology_path, arcs);
  }
  if (paths.plan) {
    report.has_plan = true;
    report.plan = read_rows<PlanRecord>(*paths.plan);
    for (const PlanRecord& step : report.plan) {
      // Without the actions table there is nothing to match, so the plan is kept as read and the
      // loop ends at its first step.
      if (!report.has_actions) break;
      const auto named = std::find_if(
          report.actions.begin(), report.actions.end(),
          [&](const ReportAction& action) { return action.alone.ACTION == step.ACTION; });
      if (named == report.actions.end()) {
        throw program_failure{"the action " + quoted(step.ACTION) + " of the plan " +
                              quoted(*paths.plan) + " is not in the actions table " +
                              quoted(*paths.actions) + ": give the tables of one cohoplan run"};
      }
      named->planned = true;
    }
  }
  if (paths.frontier) {
    report.has_frontier = true;
    report.frontier = read_rows<FrontierRecord>(*paths.frontier);
  }
  return report;
}

// Expects json to hold an open object with at least one member already in it, and leaves that
// object open for the caller to close.
void append_plan_json(const PlanReport& plan, std::string& json) {
  json += ",\"actions\":";
  if (!plan.has_actions) {
    json += "null";
  } else {
    // The map's classes of gain per cost, as the GeoPackage's style has them.
    const QuantileClasses classes = action_classes(plan);
    // With no classes, count is 0: the array of classes is written empty and class_of gives -1 for
    // each action.
    const int count = int(classes.upper.size());
    json += "{\"field\":\"GAIN_PER_C\",\"classes\":[";
    for (int k = 0; k < count; ++k) {
      json += k ? ",{\"upper\":" : "{\"upper\":";
      append_number(classes.upper[size_t(k)], json);
      json += ",\"colour\":";
      append_json_string(class_colour(k, count), json);
      json += ",\"label\":";
      append_json_string(class_label("GAIN_PER_C", classes, k), json);
      json += '}';
    }
    json += "],\"no_value\":";
    append_json_string(kNoValueColour, json);
    json += ",\"rows\":[";
    for (size_t i = 0; i < plan.actions.size(); ++i) {
      const ReportAction& action = plan.actions[i];
      json += i ? ",{\"name\":" : "{\"name\":";
      append_json_string(action.alone.ACTION, json);
      json += ",\"v\":[";
      const ActionRecord& r = action.alone;
      // The numbers are written without names, so their position is all that identifies them: a
      // change of order here has to be made in the page's script too.
      const double values[] = {r.COST, r.J, r.GAIN, r.GAIN_PER_COST};
      for (size_t k = 0; k < std::size(values); ++k) {
        if (k) json += ',';
        append_number(values[k], json);
      }
      json += "],\"class\":";
      append_number(double(class_of(classes, r.GAIN_PER_COST)), json);
      json += ",\"arcs\":[";
      for (size_t k = 0; k < action.arcs.size(); ++k) {
        if (k) json += ',';
        // These are rows of the per-arc table, not ARC_IDs, and match the order of the values in
        // the column blobs.
        append_number(double(action.arcs[k]), json);
      }
      json += action.planned ? "],\"planned\":true}" : "],\"planned\":false}";
    }
    json += "]}";
  }
  json += ",\"plan\":";
  if (!plan.has_plan) {
    json += "null";
  } else {
    json += '[';
    for (size_t i = 0; i < plan.plan.size(); ++i) {
      const PlanRecord& r = plan.plan[i];
      json += i ? ",{\"name\":" : "{\"name\":";
      append_json_string(r.ACTION, json);
      json += ",\"method\":";
      append_json_string(r.METHOD, json);
      json += ",\"v\":[";
      const double values[] = {r.RANK, r.COST, r.TOTAL_COST, r.J, r.GAIN};
      for (size_t k = 0; k < std::size(values); ++k) {
        if (k) json += ',';
        append_number(values[k], json);
      }
      json += "]}";
    }
    json += ']';
  }
  json += ",\"frontier\":";
  if (!plan.has_frontier) {
    json += "null";
  } else {
    json += '[';
    for (size_t i = 0; i < plan.frontier.size(); ++i) {
      const FrontierRecord& r = plan.frontier[i];
      json += i ? ",{\"method\":" : "{\"method\":";
      append_json_string(r.METHOD, json);
      json += ",\"v\":[";
      const double values[] = {r.BUDGET, r.J, r.COST, r.ACTIONS};
      for (size_t k = 0; k < std::size(values); ++k) {
        if (k) json += ',';
        append_number(values[k], json);
      }
      json += "]}";
    }
    json += ']';
  }
}
