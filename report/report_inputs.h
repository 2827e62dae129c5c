// Part of report/, a library the tools share: the report page of a run (cohoreport).
// Reading and checking what a report is made of: the run's tables, the
// topology and the stream lines, each checked against the per-arc results,
// so that the tables of two basins never make a map of nothing.
#ifndef REPORT_REPORT_INPUTS_H_
#define REPORT_REPORT_INPUTS_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/arc_table.h"
#include "report/report_page.h"

class ArcLineLayer;

// The tables of a report, by path.
struct ReportTables {
  std::string cycles;    // spawnrun's cycle table
  std::string per_arc;   // spawnrun's per-arc results
  std::string topology;  // the topology table of the run
  std::string lines;     // the stream lines; empty: a schematic of the topology
  // Each when given (a path given empty is read, and fails, as any other).
  std::optional<std::string> habitat;      // reachcap's habitat table
  std::optional<std::string> sweep;        // cohosweep's summary
  std::optional<std::string> sensitivity;  // cohosweep's sensitivity table
  std::optional<std::string> values;       // cohoplan value's table
  std::optional<std::string> risk;         // cohorisk's risk table
  PlanTablePaths planning;                 // cohoplan actions' tables
};

// Tells what is being done ("reading the cycles"), for a progress line.
using ReportStep = std::function<void(const char* what)>;

// The stream lines beside a topology table: its path with the extension
// .shp when that is a regular file, else empty. Raises program_failure when
// that path cannot be looked at (a link loop, a folder that may not be
// entered): such a file is reported, not taken for none.
std::string lines_beside(const std::string& topology_path);

// What the page names as its sources, (label, path), for each table given:
// cycles, per-arc results, topology, stream lines, habitat, sweep summary,
// sensitivity, values, risk, actions, action table, plan, frontier, in that order.
std::vector<std::pair<std::string, std::string>> report_sources(const ReportTables& tables);

// What a report is made of, read and checked.
struct ReportContents {
  ReportInputs page;         // what the page shows
  bool has_habitat = false;  // the habitat table was given
  ArcTable habitat;          // its values, for the GeoPackage
  bool no_crs = false;       // the stream lines declare no coordinate system
};

// Reads the cycles, the per-arc results and the topology into contents,
// and without stream lines (tables.lines empty) draws the schematic of the
// topology. Raises the table errors, and program_failure when the per-arc
// results cannot be those of the topology (basin_match.h: most arcs not in
// it, most of it without a result, or another LENGTH).
void read_run_tables(const ReportTables& tables, const ReportStep& step, ReportContents& contents);

// Reads the features of lines, the layer at tables.lines, into contents:
// the lines in metres (those in longitude and latitude in a local
// projection about their centre), with the text of name_field of each when
// name_field is not empty. Raises stream_layer_error, and program_failure
// when most arcs of the per-arc results have no line.
// REQUIRES: read_run_tables read contents; name_field empty or a field of
// lines.
void read_stream_lines(const ArcLineLayer& lines, const ReportTables& tables,
                       const std::string& name_field, ReportContents& contents);

// Reads the sweep's tables, the risk table and the habitat table given into contents, and
// joins the values table given to the per-arc results (join_values).
// Raises the table errors, and program_failure when most arcs of the
// per-arc results are not in the habitat table or the values do not join.
// REQUIRES: read_run_tables read contents.
void read_other_tables(const ReportTables& tables, const ReportStep& step,
                       ReportContents& contents);

#endif  // REPORT_REPORT_INPUTS_H_
