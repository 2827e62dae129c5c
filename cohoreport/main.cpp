// cohoreport: one self-contained HTML page from a run's tables: the cycles,
// the basin map coloured by a per-arc result, the distribution of densities,
// the arcs that produce the most smolts and, with a sweep, the sensitivity
// ranking and the Monte Carlo spread, and with a risk table the spread of
// spawners and the chance of quasi-extinction by cycle.
#include <unistd.h>

#include <cpl_error.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/result_paths.h"
#include "network/layer_error.h"
#include "program/program.h"
#include "progress/progress_lines.h"
#include "report/report_inputs.h"
#include "report/report_results.h"
#include "streamlayer/arc_lines.h"
#include "streamlayer/line_file.h"
#include "streamlayer/staged_geopackage.h"
#include "sweep/settling.h"

namespace fs = std::filesystem;

// The text --help prints, made from man/cohoreport.1 when building.
extern const char kCohoreportHelp[];

namespace {

const char kUsage[] = "\n\t-s <cycle dbf>\n\t-o <per-arc dbf>\n\t-t <topology dbf>";
const char kOptional[] =
    "\n\t-r <report html>\n\t-g <results gpkg>\n\t-l <stream lines>\n\t-n <name field>"
    "\n\t-i <habitat dbf>"
    "\n\t-x <sweep summary dbf>\n\t-e <sensitivity dbf>\n\t-v <values dbf>"
    "\n\t-q <risk dbf>"
    "\n\t-a <actions dbf>\n\t-A <action table dbf>\n\t-P <plan dbf>\n\t-F <frontier dbf>";

// Shows what is being done on standard error, only when that is a terminal,
// and, with --progress, the steps begun of the steps the run takes as
// progress lines.
class Progress {
 public:
  explicit Progress(int steps) : shown_(isatty(STDERR_FILENO) == 1), steps_(steps) {}
  ~Progress() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }
  void step(const char* what) {
    if (shown_) std::cerr << "\r\033[Kcohoreport: " << what << "..." << std::flush;
    progress_line(begun_++, steps_);
  }
  void done() { progress_line(steps_, steps_); }

 private:
  bool shown_;
  int steps_;
  int begun_ = 0;
};

// The steps of a run: reading the cycles, the per-arc results and the
// topology, then the stream lines or the schematic drawn, the habitat
// table, the risk table, the report, the GeoPackage.
int steps_of(const CommandLine& line) {
  return 4 + line.has("-i") + line.has("-q") + line.has("-r") + line.has("-g") +
         (line.has("-a") || line.has("-P") || line.has("-F"));
}

// The value of option, when the command line gives it.
std::optional<std::string> given(const CommandLine& line, const char* option) {
  if (!line.has(option)) return std::nullopt;
  return line.first(option);
}

// The tables the command line names: the stream lines -l, else the
// shapefile beside the topology table.
ReportTables tables_of(const CommandLine& line) {
  ReportTables tables;
  tables.cycles = line.first("-s");
  tables.per_arc = line.first("-o");
  tables.topology = line.first("-t");
  tables.lines = line.has("-l") ? line.first("-l") : lines_beside(tables.topology);
  tables.habitat = given(line, "-i");
  tables.sweep = given(line, "-x");
  tables.sensitivity = given(line, "-e");
  tables.values = given(line, "-v");
  tables.risk = given(line, "-q");
  tables.planning.actions = given(line, "-a");
  tables.planning.action_table = given(line, "-A");
  tables.planning.plan = given(line, "-P");
  tables.planning.frontier = given(line, "-F");
  return tables;
}

// The input tables by option, the stream lines' files with -l, or with -t
// when found beside the topology.
std::vector<TablePath> inputs_of(const CommandLine& line, const ReportTables& tables) {
  std::vector<TablePath> read = {
      {"-s", tables.cycles}, {"-o", tables.per_arc}, {"-t", tables.topology}};
  if (!tables.lines.empty()) {
    const char* option = line.has("-l") ? "-l" : "-t";
    for (const std::string& member : line_file_members(tables.lines))
      read.push_back({option, member});
  }
  for (const char* option : {"-i", "-x", "-e", "-v", "-q", "-a", "-A", "-P", "-F"})
    if (line.has(option)) read.push_back({option, line.first(option)});
  return read;
}

// Refuses what the results cannot be made of: a GeoPackage or a name field
// without stream lines, results that would replace an input, a GeoPackage
// named otherwise than .gpkg.
void check_request(const CommandLine& line, const ReportTables& tables,
                   const std::vector<TablePath>& read, const std::vector<TablePath>& results) {
  if (line.has("-g") && tables.lines.empty()) {
    throw program_failure{
        "the GeoPackage -g needs the stream lines: give them with -l <stream lines>"};
  }
  if (line.has("-n") && tables.lines.empty()) {
    throw program_failure{
        "the name field -n is one of the stream lines: give them with -l <stream lines>"};
  }
  if (line.has("-a") != line.has("-A")) {
    throw usage_mismatch{line.has("-a")
                             ? "the actions -a need the action table they were made from: give "
                               "it with -A <action table dbf>"
                             : "the action table -A is drawn with the actions cohoplan wrote "
                               "from it: give them with -a <actions dbf>"};
  }
  check_result_paths(read, results);
  if (line.has("-g")) {
    const std::string& path = line.first("-g");
    if (!fs::path(path).extension().empty() && !is_geopackage_name(path)) {
      throw program_failure{"-g \"" + path +
                            "\": cohoreport writes its results as a GeoPackage only; name it "
                            "with .gpkg"};
    }
  }
}

// The field of the lines' names: -n, else GNIS_NAME when they have it, else
// none.
std::string name_field_of(const CommandLine& line, const ArcLineLayer& lines,
                          const std::string& path) {
  std::string name_field = line.has("-n") ? line.first("-n") : "GNIS_NAME";
  if (lines.has_field(name_field)) return name_field;
  if (line.has("-n")) {
    throw program_failure{"the stream lines \"" + path + "\" have no field \"" + name_field +
                          "\" (-n)"};
  }
  return std::string();
}

// The warnings and notes of a report made, on standard error.
void warn(const CommandLine& line, const ReportContents& contents, const std::string& lines_path,
          const GeoPackageNotes& notes) {
  if (contents.no_crs) {
    std::cerr << "cohoreport: warning: the stream lines \"" << lines_path
              << "\" have no coordinate reference system (a shapefile's .prj): the map's scale is"
              << " in their own units"
              << (line.has("-g")
                      ? ", and \"" + line.first("-g") + "\" has no reference system either"
                      : std::string())
              << "\n";
  }
  const std::vector<CycleRecord>& cycles = contents.page.cycles;
  if (still_growing(cycles))
    std::cerr << "cohoreport: warning: " << growing_population_text(cycles) << '\n';
  if (!notes.renamed.empty()) {
    std::string list;
    for (const std::string& r : notes.renamed) list += (list.empty() ? "" : ", ") + r;
    std::cerr << "cohoreport: note: fields of the stream lines renamed in \"" << line.first("-g")
              << "\": " << list << "\n";
  }
  if (notes.unmatched > 0) {
    std::cerr << "cohoreport: note: " << notes.unmatched
              << " stream lines have no per-arc result: their "
              << "result fields in \"" << line.first("-g") << "\" are empty\n";
  }
}

// program: "cohoreport 1.0.0", as the GeoPackage's metadata names its maker.
int make_report(const CommandLine& line, const std::string& program) {
  Progress progress(steps_of(line));
  const ReportStep step = [&](const char* what) { progress.step(what); };
  if (!line.has("-r") && !line.has("-g")) {
    throw usage_mismatch{
        "give the report (-r <report html>), the GeoPackage (-g <results gpkg>) or both"};
  }
  const ReportTables tables = tables_of(line);
  std::vector<TablePath> read = inputs_of(line, tables);
  std::vector<TablePath> results;
  for (const char* option : {"-r", "-g"})
    if (line.has(option)) results.push_back({option, line.first(option)});
  check_request(line, tables, read, results);
  // Then every file GDAL reads the lines from (a .prj, a GeoPackage's
  // journal...), known once the layer is read: in one pass, kept whole.
  std::unique_ptr<ArcLineLayer> lines;
  if (!tables.lines.empty()) {
    step("reading the stream lines");
    lines = std::make_unique<ArcLineLayer>(tables.lines);
    const char* option = line.has("-l") ? "-l" : "-t";
    for (const std::string& member : lines->files()) read.push_back({option, member});
    check_result_paths(read, results);
  }

  ReportContents contents;
  contents.page.sources = report_sources(tables);
  read_run_tables(tables, step, contents);
  if (lines) read_stream_lines(*lines, tables, name_field_of(line, *lines, tables.lines), contents);
  read_other_tables(tables, step, contents);

  const GeoPackageNotes notes =
      write_report_results(contents, lines.get(),
                           ReportResultPaths{given(line, "-r"), given(line, "-g")}, program, step);
  warn(line, contents, tables.lines, notes);
  progress.done();
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"cohoreport", kUsage, kCohoreportHelp, true, kOptional, nullptr, true};
  // GDAL's warnings (a GeoPackage made under the writer's temporary name)
  // are not the user's concern; its failures come back as errors.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  std::string version = version_line(info);
  version.pop_back();  // its line feed
  return run_program<stream_layer_error>(
      argc, argv, info, [&](const CommandLine& line) { return make_report(line, version); });
}
