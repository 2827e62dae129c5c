// cohoreport: one self-contained HTML page from a run's tables: the cycles,
// the basin map coloured by a per-arc result, the distribution of densities,
// the arcs that produce the most smolts and, with a sweep, the sensitivity
// ranking and the Monte Carlo spread.
#include <unistd.h>

#include <cpl_error.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "dbf/descriptor_io.h"
#include "dbf/result_file.h"
#include "dbf/result_paths.h"
#include "dbf/typed_table.h"
#include "network/layer_error.h"
#include "program/program.h"
#include "report/arc_table.h"
#include "report/basin_match.h"
#include "report/map_projection.h"
#include "report/report_page.h"
#include "report/result_geopackage.h"
#include "report/schematic.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/line_file.h"
#include "streamlayer/staged_geopackage.h"
#include "sweep/records.h"
#include "sweep/settling.h"

namespace fs = std::filesystem;

// "cohoreport 1.0.0", as the GeoPackage's metadata names its maker.
std::string program_name_and_version;

// The text --help prints, made from man/cohoreport.1 when building.
extern const char kCohoreportHelp[];

namespace {

const char kUsage[] = "\n\t-s <cycle dbf>\n\t-o <per-arc dbf>\n\t-t <topology dbf>";
const char kOptional[] =
    "\n\t-r <report html>\n\t-g <results gpkg>\n\t-l <stream lines>\n\t-n <name field>"
    "\n\t-i <habitat dbf>"
    "\n\t-x <sweep summary dbf>\n\t-e <sensitivity dbf>";

// Shows what is being done on standard error, only when that is a terminal.
class Progress {
 public:
  Progress() : shown_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }
  void step(const char* what) {
    if (shown_) std::cerr << "\r\033[Kcohoreport: " << what << "..." << std::flush;
  }

 private:
  bool shown_;
};

template <class Record>
std::vector<Record> read_all(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<Record> rows(table);
  std::vector<Record> records(size_t(rows.size()));
  for (int32_t i = 0; i < rows.size(); ++i) rows.read(i, records[size_t(i)]);
  return records;
}

// The path with its extension replaced.
std::string with_extension(const std::string& path, const char* extension) {
  return fs::path(path).replace_extension(extension).string();
}

// Writes bytes as the result at path (result_file.h), to be completed with
// the run's other results: path holds the old report or the whole new one,
// never part of one.
// Raises result_file_error, with the reason (result_file.h), when it cannot.
std::unique_ptr<ResultFile> write_aside(const std::string& path, const std::string& bytes) {
  auto result = std::make_unique<ResultFile>(path);
  if (!write_at(result->descriptor(), bytes.data(), bytes.size(), 0)) {
    throw result_file_error(result_file_error::cannot_write, path, write_failure_reason(errno));
  }
  return result;
}

// Stops when most arcs of the per-arc table are not among known, the arcs
// of another table: tables of two basins make a map of nothing.
void check_same_basin(const ArcTable& arcs, std::vector<double> known, const std::string& per_arc,
                      const std::string& other) {
  const size_t missing = count_missing(arcs.arc_id(), std::move(known));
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
  const std::string mismatch =
      topology_mismatch(arcs, ids, lengths, per_arc, "the topology \"" + topology_path + "\"");
  if (!mismatch.empty()) throw program_failure{mismatch};
}

int make_report(const CommandLine& command_line) {
  Progress progress;
  ReportInputs inputs;
  bool no_crs = false;  // the stream lines declare no coordinate system
  const std::string& topology_path = command_line.first("-t");
  if (!command_line.has("-r") && !command_line.has("-g")) {
    throw usage_mismatch{
        "give the report (-r <report html>), the GeoPackage (-g <results gpkg>) or both"};
  }

  // Which stream lines: -l, else the shapefile beside the topology table.
  std::string lines_path;
  if (command_line.has("-l")) {
    lines_path = command_line.first("-l");
  } else {
    // A shapefile there that cannot be looked at (a link loop, a folder
    // that may not be entered) is reported, not taken for none.
    const std::string beside = with_extension(topology_path, ".shp");
    std::error_code error;
    const fs::file_status status = fs::status(beside, error);
    if (error && status.type() != fs::file_type::not_found) {
      throw program_failure{"cannot look for the stream lines \"" + beside +
                            "\": " + error.message()};
    }
    if (fs::is_regular_file(status)) lines_path = beside;
  }

  if (command_line.has("-g") && lines_path.empty()) {
    throw program_failure{
        "the GeoPackage -g needs the stream lines: give them with -l <stream lines>"};
  }
  if (command_line.has("-n") && lines_path.empty()) {
    throw program_failure{
        "the name field -n is one of the stream lines: give them with -l <stream lines>"};
  }

  // What the page names as its sources; the results may replace none of
  // them, nor the files that belong to the stream lines.
  std::vector<std::pair<std::string, std::string>> sources = {
      {"cycles", command_line.first("-s")},
      {"per-arc results", command_line.first("-o")},
      {"topology", topology_path}};
  std::vector<TablePath> read = {
      {"-s", command_line.first("-s")}, {"-o", command_line.first("-o")}, {"-t", topology_path}};
  if (!lines_path.empty()) {
    sources.push_back({"stream lines", lines_path});
    const char* option = command_line.has("-l") ? "-l" : "-t";
    for (const std::string& member : line_file_members(lines_path))
      read.push_back({option, member});
  }
  for (const auto& [option, label] : {std::pair{"-i", "habitat"}, std::pair{"-x", "sweep summary"},
                                      std::pair{"-e", "sensitivity"}}) {
    if (!command_line.has(option)) continue;
    sources.push_back({label, command_line.first(option)});
    read.push_back({option, command_line.first(option)});
  }
  std::vector<TablePath> results;
  for (const char* option : {"-r", "-g"}) {
    if (command_line.has(option)) results.push_back({option, command_line.first(option)});
  }
  check_result_paths(read, results);
  if (command_line.has("-g")) {
    const std::string& path = command_line.first("-g");
    if (!fs::path(path).extension().empty() && !is_geopackage_name(path)) {
      throw program_failure{"-g \"" + path +
                            "\": cohoreport writes its results as a GeoPackage only; name it "
                            "with .gpkg"};
    }
  }
  // Then every file GDAL reads the lines from (a .prj, a GeoPackage's
  // journal...), known once the layer is read: in one pass, kept whole.
  std::unique_ptr<ArcLineLayer> line_layer;
  if (!lines_path.empty()) {
    progress.step("reading the stream lines");
    line_layer = std::make_unique<ArcLineLayer>(lines_path);
    const char* option = command_line.has("-l") ? "-l" : "-t";
    for (const std::string& member : line_layer->files()) read.push_back({option, member});
    check_result_paths(read, results);
  }
  inputs.sources = sources;

  progress.step("reading the cycles");
  inputs.cycles = read_all<CycleRecord>(command_line.first("-s"));
  progress.step("reading the per-arc results");
  inputs.arcs = read_arc_table(command_line.first("-o"));
  progress.step("reading the topology");
  const std::string per_arc = "the per-arc table \"" + command_line.first("-o") + "\"";
  if (lines_path.empty()) {
    const StreamNetwork network = read_network(topology_path);
    check_same_basin(inputs.arcs, {network.arc_ids().begin(), network.arc_ids().end()}, per_arc,
                     "the topology \"" + topology_path + "\"");
    check_topology(inputs.arcs, {network.arc_ids().begin(), network.arc_ids().end()},
                   {network.lengths().begin(), network.lengths().end()}, per_arc, topology_path);
    progress.step("drawing the schematic");
    inputs.lines = schematic_lines(network);
    inputs.schematic = true;
  } else {
    std::vector<double> topology_ids, topology_lengths;
    {
      DBFTable topology(topology_path, read_only);
      TypedTable<TopologyRecord> rows(topology);  // fails on a table that is no topology
      TopologyRecord row;
      for (int32_t i = 0; i < rows.size(); ++i) {
        rows.read(i, row);
        topology_ids.push_back(row.ARC_ID);
        topology_lengths.push_back(row.LENGTH);
      }
    }
    check_same_basin(inputs.arcs, topology_ids, per_arc, "the topology \"" + topology_path + "\"");
    check_topology(inputs.arcs, topology_ids, topology_lengths, per_arc, topology_path);
    // The lines' names: -n, else GNIS_NAME when they have it.
    std::string name_field = command_line.has("-n") ? command_line.first("-n") : "GNIS_NAME";
    if (!line_layer->has_field(name_field)) {
      if (command_line.has("-n")) {
        throw program_failure{"the stream lines \"" + lines_path + "\" have no field \"" +
                              name_field + "\" (-n)"};
      }
      name_field.clear();
    }
    inputs.name_field = name_field;
    inputs.lines = line_layer->read_lines(name_field, inputs.line_names);
    inputs.lines_source = lines_path;
    // Drawn in metres: lines in longitude and latitude in a local projection.
    const LineCrs crs = line_layer->crs();
    if (crs.kind == LineCrs::kGeographic) {
      LocalProjection local =
          local_equirectangular(inputs.lines, crs.degrees_per_unit, crs.semi_major, crs.flattening);
      inputs.lines = std::move(local.lines);
      inputs.metres_per_unit = 1;
      char centre[64];
      std::snprintf(centre, sizeof centre, "%.2f\u00b0%c %.2f\u00b0%c", std::fabs(local.lat0),
                    local.lat0 < 0 ? 'S' : 'N', std::fabs(local.lon0), local.lon0 < 0 ? 'W' : 'E');
      inputs.projection =
          crs.name + ", drawn in a local equirectangular projection about " + centre;
    } else if (crs.kind == LineCrs::kProjected) {
      inputs.metres_per_unit = crs.metres_per_unit;
      inputs.projection = crs.name;
    } else {
      inputs.metres_per_unit = 0;
      no_crs = true;
    }
    std::vector<double> line_ids(inputs.lines.size());
    for (size_t i = 0; i < line_ids.size(); ++i) line_ids[i] = inputs.lines.arc_id[i];
    check_same_basin(inputs.arcs, std::move(line_ids), per_arc,
                     "the stream lines \"" + lines_path + "\"");
  }
  if (command_line.has("-x")) {
    inputs.has_sweep = true;
    inputs.sweep = read_all<SummaryRecord>(command_line.first("-x"));
  }
  if (command_line.has("-e")) {
    inputs.has_sensitivity = true;
    inputs.sensitivity = read_all<SensitivityRecord>(command_line.first("-e"));
  }
  ArcTable habitat;
  if (command_line.has("-i")) {
    progress.step("reading the habitat table");
    {
      DBFTable table(command_line.first("-i"), read_only);
      TypedTable<CapacityRecord> check(table);  // fails on a table that is no habitat table
    }
    habitat = read_arc_table(command_line.first("-i"));
    check_same_basin(inputs.arcs, habitat.arc_id(), per_arc,
                     "the habitat table \"" + command_line.first("-i") + "\"");
  }

  std::vector<ResultFile*> written;
  std::unique_ptr<ResultFile> report;
  if (command_line.has("-r")) {
    progress.step("writing the report");
    report = write_aside(command_line.first("-r"), report_page(inputs));
    written.push_back(report.get());
  }
  std::unique_ptr<StagedGeoPackage> geopackage;
  int64_t unmatched = 0;
  std::vector<std::string> renamed;
  if (command_line.has("-g")) {
    progress.step("writing the GeoPackage");
    geopackage = std::make_unique<StagedGeoPackage>(command_line.first("-g"));
    GeoPackageInputs tables;
    tables.arcs = &inputs.arcs;
    tables.habitat = command_line.has("-i") ? &habitat : nullptr;
    tables.cycles = &inputs.cycles;
    tables.sweep = inputs.has_sweep ? &inputs.sweep : nullptr;
    tables.sensitivity = inputs.has_sensitivity ? &inputs.sensitivity : nullptr;
    tables.sources = sources;
    tables.program = program_name_and_version;
    geopackage->write([&](GDALDataset& dataset) {
      unmatched = write_result_geopackage(dataset, *line_layer, tables, &renamed);
    });
    geopackage->close();
    written.push_back(&geopackage->file());
  }
  commit_results(written);
  if (no_crs) {
    std::cerr << "cohoreport: warning: the stream lines \"" << lines_path
              << "\" have no coordinate reference system (a shapefile's .prj): the map's scale is"
              << " in their own units"
              << (command_line.has("-g")
                      ? ", and \"" + command_line.first("-g") + "\" has no reference system either"
                      : std::string())
              << "\n";
  }
  if (still_growing(inputs.cycles))
    std::cerr << "cohoreport: warning: " << growing_population_text(inputs.cycles) << '\n';
  if (!renamed.empty()) {
    std::string list;
    for (const std::string& r : renamed) list += (list.empty() ? "" : ", ") + r;
    std::cerr << "cohoreport: note: fields of the stream lines renamed in \""
              << command_line.first("-g") << "\": " << list << "\n";
  }
  if (unmatched > 0) {
    std::cerr << "cohoreport: note: " << unmatched << " stream lines have no per-arc result: their "
              << "result fields in \"" << command_line.first("-g") << "\" are empty\n";
  }
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"cohoreport", kUsage, kCohoreportHelp, true, kOptional};
  // GDAL's warnings (a GeoPackage made under the writer's temporary name)
  // are not the user's concern; its failures come back as errors.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  std::string version = version_line(info);
  version.pop_back();  // its line feed
  program_name_and_version = version;
  return run_program<stream_layer_error>(argc, argv, info, make_report);
}
