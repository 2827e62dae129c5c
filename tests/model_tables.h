// Part of tests/, the end-to-end tests of the programs.
// Realistic input tables of both programs, as a modeller's GIS would hand
// them over: the fields the programs read, in an order of the GIS's choosing,
// with further fields of every common type (C, D, L, F) between them.
//
// Values are given as plain texts: numbers as a modeller types them ("0.5",
// ".5", "100"), dates as YYYYMMDD (empty for none), logicals as T or F. Each
// writer (our table library, a GIS tool) turns them into its own field text.
#ifndef TESTS_MODEL_TABLES_H_
#define TESTS_MODEL_TABLES_H_

#include <string>
#include <utility>
#include <vector>

#include "reachcap/records.h"  // the layouts of the result tables
#include "spawnrun/records.h"
#include "tests/e2e_support.h"

struct TableLayout {
  std::vector<DBFFieldDesc> fields;
  std::vector<Row> rows;  // one value text per field
};

// spawnrun -t: three arcs; 10 is the outlet, 30 and 20 drain into it.
TableLayout topology_table();
// spawnrun -i: a row for each arc and one (ARC_ID 99) for no arc;
// SPAWNER_KL is an F field.
TableLayout capacity_table();
// spawnrun -p: the fourteen population parameters.
TableLayout population_parameter_table();
// reachcap -i: three reaches, of slope classes 3, none and 1.
TableLayout geomorphology_table();
// reachcap -p: all 273 habitat parameters.
TableLayout habitat_parameter_table();

// The table at path as field texts, padding taken off (blanks before and
// after numbers, after text).
TableLayout read_layout(const std::string& path);

// layout with every ARC_ID, FNODE_ and TNODE_ (integer texts) raised by
// offset, in fields 20 wide: identifiers as national hydrography has them.
TableLayout raised_keys(const TableLayout& layout, long long offset);

// Writes layout through our table library: numbers right-aligned, text
// left-aligned in their widths.
void write_layout(const std::string& path, const TableLayout& layout);

// Writes the five tables above into folder, for the command lines of
// kSpawnrunInputs: topo.dbf (spawnrun -t), cap.dbf (-i), pop.params.dbf
// (-p), geo.dbf (reachcap -i) and hab.params.dbf (reachcap -p).
void write_model_inputs(const std::string& folder);

// spawnrun on those tables, writing pop.dbf and cycles.dbf.
extern const std::vector<std::string> kSpawnrunInputs;

#endif  // TESTS_MODEL_TABLES_H_
