/*
 * Builds the tests' input tables in memory as field descriptions plus rows of plain texts, and
 * moves such tables to and from DBF files. Each builder returns a fresh TableLayout; write_layout
 * hands its fields and rows to write_table, and read_layout turns a file back into the same form.
 * raised_keys derives a variant with larger identifiers. A row's texts pair with the fields by
 * position alone, so inserting or moving a field means changing each row with it.
 */
#include "tests/model_tables.h"

#include <cstdio>
#include <string>

#include "dbf/dbf_cursor.h"
#include "spawnrun/test_parameters.h"

// Rows are out of ARC_ID and downstream order. Arcs 30 (4 to 2) and 20 (3 to 2) end at node 2,
// where arc 10 (2 to 1) begins. One NOTE and one SURVEYED are empty.
TableLayout topology_table() {
  return {{{"NOTE", 'C', 12, 0},
           {"ARC_ID", 'N', 9, 0},
           {"SURVEYED", 'D', 8, 0},
           {"FNODE_", 'N', 9, 0},
           {"TNODE_", 'N', 9, 0},
           {"FISHED", 'L', 1, 0},
           {"LENGTH", 'N', 12, 3},
           {"AREA", 'F', 19, 11}},
          {{"upper fork", "30", "20240131", "4", "2", "T", "50", "1.5"},
           {"outlet", "10", "", "2", "1", "F", "100", "12.25"},
           {"", "20", "20231005", "3", "2", "T", "80", "0.75"}}};
}

// The row order differs from topology_table's, and 99 sits among the real arcs, so pairing the two
// tables by row position instead of ARC_ID would give wrong capacities.
TableLayout capacity_table() {
  return {{{"ARC_ID", 'N', 9, 0},
           {"LENGTH", 'N', 9, 3},
           {"SPAWNER_KL", 'F', 19, 11},
           {"EGG_GRAV_R", 'N', 13, 5},
           {"SUMMER0_KL", 'N', 13, 5},
           {"WINTER0_KL", 'N', 13, 5},
           {"SUMMER1_KL", 'N', 13, 5},
           {"NOTE", 'C', 8, 0},
           {"CHECKED", 'L', 1, 0}},
          {{"20", "80", ".5", "1", ".2", "1", "0", "x", "T"},
           {"99", "10", "5", "1", "5", "5", "5", "stray", "F"},
           {"10", "100", "1", "1", "3", "1.5", "0", "", "T"},
           {"30", "50", ".2", ".8", ".1", ".05", "0", "", "F"}}};
}

TableLayout population_parameter_table() {
  TableLayout layout{{{"NAME", 'C', 40, 0}, {"VALUE", 'N', 19, 8}, {"SET_ON", 'D', 8, 0}}, {}};
  for (const auto& [name, value] : three_arc_population_texts())
    layout.rows.push_back({name, value, "20240301"});
  return layout;
}

// Reach 1's slope .02 equals the second break of habitat_parameter_table yet counts as class 3: a
// slope on a break belongs to the class above, which leaves .16 without one.
TableLayout geomorphology_table() {
  return {
      {{"REACH", 'C', 16, 0},
       {"ARC_ID", 'N', 9, 0},
       {"LENGTH", 'N', 10, 3},
       {"SLOPE", 'N', 10, 6},
       {"BF_WIDTH", 'N', 8, 3},
       {"BF_DEPTH", 'N', 8, 3},
       {"SL_WIDTH", 'N', 8, 3},
       {"SL_DEPTH", 'N', 8, 3},
       {"WB_WIDTH", 'N', 8, 3},
       {"WB_DEPTH", 'N', 8, 3},
       {"SURVEYED", 'D', 8, 0},
       {"D50", 'N', 8, 2}},
      {// class 3, every stage admitted
       {"Coal Creek", "1", "120.5", ".02", "9", "1", "4", ".3", "6", ".5", "20230712", "30"},
       // at the last break: no class
       {"Coal Creek", "2", "80", ".16", "9", "1", "4", ".3", "6", ".5", "", "30"},
       // class 1; winter widths too wide, summer values on the window bounds
       {"Mill Fork", "3", "45.25", ".005", "9", "1", "20", ".1", "25", ".5", "20230801", "100"}}};
}

// Breaks .01 .02 .04 .08 .16; windows width 1-20, depth .1-2, D50 2-100;
// area fractions .4 .3 .2 .1; usable fraction .5; density = stage base
// (.5, 2, 1, .4) x slope class.
TableLayout habitat_parameter_table() {
  const char* const stages[] = {"coho.spawner", "coho.summer0", "coho.winter0", "coho.summer1"};
  const char* const units[] = {"pool", "riffle", "glide", "cascade"};
  const char* const breaks[] = {".01", ".02", ".04", ".08", ".16"};
  const char* const area[] = {".4", ".3", ".2", ".1"};
  // Parallel to stages: base[s] belongs to stages[s], so both must keep the same order.
  const double base[] = {.5, 2, 1, .4};
  TableLayout layout{{{"NAME", 'C', 40, 0}, {"VALUE", 'N', 19, 8}}, {}};
  auto add = [&](const std::string& name, const std::string& value) {
    layout.rows.push_back({name, value});
  };
  // Classes count from 1 and the array from 0: slope1.slope_break is .01, slope5.slope_break .16.
  for (int c = 1; c <= 5; ++c) add("slope" + std::to_string(c) + ".slope_break", breaks[c - 1]);
  for (int u = 0; u < 4; ++u)
    for (int c = 1; c <= 5; ++c)
      add(std::string(units[u]) + ".slope" + std::to_string(c) + ".area_frac", area[u]);
  for (const char* s : stages)
    for (int c = 1; c <= 5; ++c) {
      const std::string prefix = std::string(s) + ".slope" + std::to_string(c);
      add(prefix + ".min_width", "1");
      add(prefix + ".max_width", "20");
      add(prefix + ".min_depth", ".1");
      add(prefix + ".max_depth", "2");
    }
  // Indexed, unlike the loop above, because s picks both the stage name and its base density.
  for (int s = 0; s < 4; ++s)
    for (int c = 1; c <= 5; ++c)
      for (const char* u : units) {
        const std::string prefix = std::string(stages[s]) + "." + u + ".slope" + std::to_string(c);
        char density[32];
        // %g keeps the text short: summer1 in class 3 is .4 x 3, written as 1.2 without the
        // rounding tail of the double.
        std::snprintf(density, sizeof density, "%g", base[s] * c);
        add(prefix + ".usable_frac", ".5");
        add(prefix + ".density", density);
      }
  for (const char* s : stages) {
    add(std::string(s) + ".min_d50", "2");
    add(std::string(s) + ".max_d50", "100");
  }
  return layout;
}

void write_layout(const std::string& path, const TableLayout& layout) {
  write_table(path, layout.fields, layout.rows);
}

TableLayout read_layout(const std::string& path) {
  DBFTable table(path, read_only);
  TableLayout layout{table.fields(), {}};
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* bytes = cursor.record();
    Row row;
    // Byte 0 of a DBF record is the deletion flag; the first field starts at 1.
    int offset = 1;
    for (const DBFFieldDesc& f : layout.fields) {
      std::string text(bytes + offset, size_t(f.width));
      offset += f.width;
      // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // text is erased and comes back empty.
      text.erase(text.find_last_not_of(' ') + 1);
      // Leading blanks in a C field are part of its value and stay; in other types they are
      // padding.
      if (f.type != 'C') text.erase(0, text.find_first_not_of(' '));
      row.push_back(text);
    }
    layout.rows.push_back(row);
  }
  return layout;
}

// Works on a copy. Tables joined by these keys need the same offset, or their rows no longer
// match.
TableLayout raised_keys(const TableLayout& layout, long long offset) {
  TableLayout raised = layout;
  for (size_t i = 0; i < raised.fields.size(); ++i) {
    const std::string& name = raised.fields[i].name;
    if (name != "ARC_ID" && name != "FNODE_" && name != "TNODE_") continue;
    // Twenty characters hold any long long: 19 digits and a sign.
    raised.fields[i].width = 20;
    // std::stoll throws on an empty or non-numeric text, so each key must be filled in. With
    // offset 5000000000, "10" becomes "5000000010".
    for (Row& row : raised.rows) row[i] = std::to_string(std::stoll(row[i]) + offset);
  }
  return raised;
}

void write_model_inputs(const std::string& folder) {
  write_layout(folder + "/topo.dbf", topology_table());
  write_layout(folder + "/cap.dbf", capacity_table());
  write_layout(folder + "/pop.params.dbf", population_parameter_table());
  write_layout(folder + "/geo.dbf", geomorphology_table());
  write_layout(folder + "/hab.params.dbf", habitat_parameter_table());
}

// The names are relative, so spawnrun must run in the folder given to write_model_inputs. The
// header's extern declaration gives this const external linkage; without it other test files could
// not link to it.
const std::vector<std::string> kSpawnrunInputs = {
    "-t", "topo.dbf", "-i", "cap.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p", "pop.params.dbf"};
