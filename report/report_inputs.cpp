/*
 * Loads a report's tables into a ReportContents and stops when they do not belong together.
 * read_run_tables has to run first, since it fills the per-arc table that the other two readers
 * compare against. The map's lines come by one of two ways: a schematic drawn from the topology in
 * read_run_tables, or real lines from read_stream_lines when tables.lines is set. The topology,
 * the stream lines and the habitat table are compared by their arc ids in check_same_basin, which
 * bears up to half of the arcs missing. read_other_tables adds the optional tables and joins the
 * values into the same per-arc table.
 */
#include "report/report_inputs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbf/typed_table.h"
#include "failure/program_failure.h"
#include "report/basin_match.h"
#include "report/map_projection.h"
#include "report/schematic.h"
#include "report/values_join.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"
#include "streamlayer/arc_lines.h"
#include "sweep/records.h"

namespace fs = std::filesystem;

namespace {

// Holds the whole table in memory, in table order. check_topology_table reads record by record
// instead, as it needs two fields of each row.
template <class Record>
std::vector<Record> read_all(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<Record> rows(table);
  std::vector<Record> records(size_t(rows.size()));
  for (int32_t i = 0; i < rows.size(); ++i) rows.read(i, records[size_t(i)]);
  return records;
}

// "the per-arc table "population.dbf"", as messages name it.
std::string per_arc_name(const ReportTables& tables) {
  return "the per-arc table \"" + tables.per_arc + "\"";
}

// Stops when most arcs of the per-arc table are not among known, the arcs
// of another table: tables of two basins make a map of nothing.
void check_same_basin(const ArcTable& arcs, std::vector<double> known, const std::string& per_arc,
                      const std::string& other) {
  const size_t missing = count_missing(arcs.arc_id(), std::move(known));
  // Fails on more than half: of 10 arcs, 5 missing pass and 6 do not. A per-arc table without rows
  // passes, as 0 <= 0.
  if (2 * missing <= arcs.size()) return;
  throw program_failure{std::to_string(missing) + " of the " + std::to_string(arcs.size()) +
                        " arcs of " + per_arc + " are not in " + other +
                        ": are both of the same basin?"};
}

// Stops when the per-arc table cannot be the results of the topology
// (basin_match.h): most of it without a result, or another LENGTH.
void check_topology(const ArcTable& arcs, const std::vector<double>& ids,
                    const std::vector<double>& lengths, const std::string& per_arc,
                    const std::string& topology_path) {
  // The answer is the text of the message itself, and an empty text means that the two tables
  // agree.
  const std::string mismatch =
      topology_mismatch(arcs, ids, lengths, per_arc, "the topology \"" + topology_path + "\"");
  if (!mismatch.empty()) throw program_failure{mismatch};
}

// Checks the per-arc results against the topology table at path, read
// record by record: a table that is no topology fails.
void check_topology_table(const std::string& path, const ArcTable& arcs,
                          const std::string& per_arc) {
  std::vector<double> topology_ids, topology_lengths;
  {
    // The inner block ends the life of the table before the checks, which need the two collected
    // columns and nothing else of it.
    DBFTable topology(path, read_only);
    TypedTable<TopologyRecord> rows(topology);  // fails on a table that is no topology
    TopologyRecord row;
    for (int32_t i = 0; i < rows.size(); ++i) {
      rows.read(i, row);
      topology_ids.push_back(row.ARC_ID);
      topology_lengths.push_back(row.LENGTH);
    }
  }
  // The ids are copied here, not moved, because check_topology needs them again. Missing arcs are
  // looked for first, so tables of two basins are reported as such and not as a difference in
  // LENGTH.
  check_same_basin(arcs, topology_ids, per_arc, "the topology \"" + path + "\"");
  check_topology(arcs, topology_ids, topology_lengths, per_arc, path);
}

}  // namespace

std::string lines_beside(const std::string& topology_path) {
  // Replaces the last extension alone: run/topology.dbf becomes run/topology.shp, and a name
  // without an extension gets .shp added.
  const std::string beside = fs::path(topology_path).replace_extension(".shp").string();
  std::error_code error;
  const fs::file_status status = fs::status(beside, error);
  // A missing file can set error as well, so the type is tested too: not_found simply means that
  // there are no lines beside the table.
  if (error && status.type() != fs::file_type::not_found) {
    throw program_failure{"cannot look for the stream lines \"" + beside +
                          "\": " + error.message()};
  }
  // A folder of that name counts as no lines.
  return fs::is_regular_file(status) ? beside : std::string();
}

std::vector<std::pair<std::string, std::string>> report_sources(const ReportTables& tables) {
  std::vector<std::pair<std::string, std::string>> sources = {{"cycles", tables.cycles},
                                                              {"per-arc results", tables.per_arc},
                                                              {"topology", tables.topology}};
  if (!tables.lines.empty()) sources.push_back({"stream lines", tables.lines});
  // The pairs hold pointers so that no optional is copied for the loop; **path goes through the
  // pointer and then the optional. The order of this list is the order of the sources on the page.
  for (const auto& [label, path] :
       {std::pair{"habitat", &tables.habitat}, std::pair{"sweep summary", &tables.sweep},
        std::pair{"sensitivity", &tables.sensitivity}, std::pair{"values", &tables.values},
        std::pair{"risk", &tables.risk},
        std::pair{"actions", &tables.planning.actions},
        std::pair{"action table", &tables.planning.action_table},
        std::pair{"plan", &tables.planning.plan},
        std::pair{"frontier", &tables.planning.frontier}}) {
    if (path->has_value()) sources.push_back({label, **path});
  }
  return sources;
}

void read_run_tables(const ReportTables& tables, const ReportStep& step, ReportContents& contents) {
  ReportInputs& inputs = contents.page;
  step("reading the cycles");
  inputs.cycles = read_all<CycleRecord>(tables.cycles);
  step("reading the per-arc results");
  inputs.arcs = read_arc_table(tables.per_arc);
  step("reading the topology");
  const std::string per_arc = per_arc_name(tables);
  // With stream lines the topology serves as a check and no network is built. inputs.lines is left
  // for read_stream_lines to fill.
  if (!tables.lines.empty()) {
    check_topology_table(tables.topology, inputs.arcs, per_arc);
    return;
  }
  // The schematic needs the connections between arcs, so here the topology is read as a network,
  // and the checks take their ids and lengths from it.
  const StreamNetwork network = read_network(tables.topology);
  check_same_basin(inputs.arcs, {network.arc_ids().begin(), network.arc_ids().end()}, per_arc,
                   "the topology \"" + tables.topology + "\"");
  check_topology(inputs.arcs, {network.arc_ids().begin(), network.arc_ids().end()},
                 {network.lengths().begin(), network.lengths().end()}, per_arc, tables.topology);
  step("drawing the schematic");
  inputs.lines = schematic_lines(network);
  inputs.schematic = true;
}

void read_stream_lines(const ArcLineLayer& lines, const ReportTables& tables,
                       const std::string& name_field, ReportContents& contents) {
  ReportInputs& inputs = contents.page;
  inputs.name_field = name_field;
  // Fills line_names along with the lines. append_names later pairs the two by index, so whatever
  // replaces inputs.lines must keep their order.
  inputs.lines = lines.read_lines(name_field, inputs.line_names);
  inputs.lines_source = tables.lines;
  // Drawn in metres: lines in longitude and latitude in a local projection.
  const LineCrs crs = lines.crs();
  if (crs.kind == LineCrs::kGeographic) {
    LocalProjection local =
        local_equirectangular(inputs.lines, crs.degrees_per_unit, crs.semi_major, crs.flattening);
    // Moves the lines alone out of local; lat0 and lon0 are still read below for the text.
    inputs.lines = std::move(local.lines);
    inputs.metres_per_unit = 1;
    char centre[64];
    // The sign becomes a letter and the number is written without it: lat0 -12.346 and lon0 7.5
    // read 12.35°S 7.50°E. Zero counts as N or E.
    std::snprintf(centre, sizeof centre, "%.2f\u00b0%c %.2f\u00b0%c", std::fabs(local.lat0),
                  local.lat0 < 0 ? 'S' : 'N', std::fabs(local.lon0), local.lon0 < 0 ? 'W' : 'E');
    inputs.projection = crs.name + ", drawn in a local equirectangular projection about " + centre;
  } else if (crs.kind == LineCrs::kProjected) {
    inputs.metres_per_unit = crs.metres_per_unit;
    inputs.projection = crs.name;
  } else {
    // Without a coordinate system the length of a unit is unknown: 0 stands for that, and the
    // coordinates stay as they were read.
    inputs.metres_per_unit = 0;
    contents.no_crs = true;
  }
  // One id per line, so an arc drawn by several lines occurs several times.
  std::vector<double> line_ids(inputs.lines.size());
  for (size_t i = 0; i < line_ids.size(); ++i) line_ids[i] = inputs.lines.arc_id[i];
  check_same_basin(inputs.arcs, std::move(line_ids), per_arc_name(tables),
                   "the stream lines \"" + tables.lines + "\"");
}

void read_other_tables(const ReportTables& tables, const ReportStep& step,
                       ReportContents& contents) {
  ReportInputs& inputs = contents.page;
  if (tables.sweep) {
    inputs.has_sweep = true;
    inputs.sweep = read_all<SummaryRecord>(*tables.sweep);
  }
  if (tables.sensitivity) {
    inputs.has_sensitivity = true;
    inputs.sensitivity = read_all<SensitivityRecord>(*tables.sensitivity);
  }
  if (tables.risk) {
    step("reading the risk table");
    inputs.has_risk = true;
    inputs.risk = read_all<RiskRecord>(*tables.risk);
  }
  if (tables.habitat) {
    step("reading the habitat table");
    {
      // Opened once just to check its fields against CapacityRecord. The values are then read by
      // read_arc_table, which opens the path anew after this block has ended.
      DBFTable table(*tables.habitat, read_only);
      TypedTable<CapacityRecord> check(table);  // fails on a table that is no habitat table
    }
    contents.has_habitat = true;
    contents.habitat = read_arc_table(*tables.habitat);
    // Counts the run's arcs that the habitat table lacks; arcs it has beyond those of the run do
    // not matter.
    check_same_basin(inputs.arcs, contents.habitat.arc_id(), per_arc_name(tables),
                     "the habitat table \"" + *tables.habitat + "\"");
  }
  if (tables.values) {
    step("reading the values");
    // Changes inputs.arcs itself, so the joined values reach the page as per-arc fields.
    join_values(inputs.arcs, read_arc_table(*tables.values),
                "the values table \"" + *tables.values + "\"");
  }
  const PlanTablePaths& planning = tables.planning;
  // The action table by itself starts nothing, as it serves to find the arcs of the actions table.
  if (planning.actions || planning.plan || planning.frontier) {
    step("reading the actions and the plan");
    // Read after the values are joined, because the plan stores row numbers of inputs.arcs: the
    // rows must not be reordered from here on.
    inputs.plan = read_plan_tables(planning, tables.topology, inputs.arcs);
  }
}
