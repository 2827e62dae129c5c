// cohocheck run as a program on small basins, each broken in one way: the
// finding, the exit status, and every file of the folder left as it was.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dbf/test_header_bytes.h"
#include "tests/model_tables.h"

namespace {

namespace fs = std::filesystem;

// Sets the deletion flag of record index (from 0) of the table at path.
void mark_deleted(const std::string& path, int index) {
  // The whole file is held in memory, one byte is changed and everything is written back at the
  // same length, so the header's record count and the offsets of the other records still hold.
  std::string bytes = read_file(path);
  // In a dBase table the first byte of each record is its deletion flag: a blank for a live
  // record, an asterisk for a deleted one. The record's values stay in place behind it, which is
  // why a reader that ignores the flag still sees them.
  bytes[dbf_bytes::record_at(bytes, size_t(index))] = '*';
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A value of a layout's row by field name.
std::string& cell(TableLayout& layout, size_t row, const std::string& field) {
  // A row keeps its values in the order of the layout's fields, so the position of the matching
  // field is also the position of the value. The comparison is exact, case included, so a case
  // that renames a field can no longer reach it by the old name.
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].name == field) return layout.rows[row][i];
  }
  // Throwing makes a case with a mistyped field name fail its test, where a quiet return would run
  // cohocheck on a basin without the intended fault.
  throw std::runtime_error("no field " + field);
}

// The row of a parameter table that holds name.
std::string& parameter(TableLayout& layout, const std::string& name) {
  // Column 0 holds the name and column 1 the value. The first row with exactly this name is taken,
  // and the loop variable is a reference so that the caller's assignment reaches the layout
  // itself. To misspell a name, a case has to write to column 0 directly.
  for (Row& row : layout.rows) {
    if (row[0] == name) return row[1];
  }
  // As in cell, an unknown name ends the test instead of leaving the table without its fault.
  throw std::runtime_error("no parameter " + name);
}

// Three arcs: 10 the outlet (100 m), 30 (50 m) and 20 (80 m) drain into it;
// a habitat row for each, and the fourteen population parameters.
struct SpawnrunBasin {
  // The records stand in the order 30, 10, 20, so row 0 is arc 30, row 1 the outlet 10 and row 2
  // arc 20. The cases rely on this order when they pick an arc by its row. Arcs 30 (4 to 1) and 20
  // (3 to 1) both end at node 1, where arc 10 begins.
  TableLayout topology = topology_table();
  // The lambda is called on the spot, once for each basin made, so a case that edits or empties
  // this table leaves the next case's copy untouched.
  TableLayout habitat = [] {
    TableLayout t = capacity_table();
    // Row 1 names ARC_ID 99, which would draw a warning in every case. The case "habitat row of no
    // arc" puts it back by assigning the full capacity_table(). Afterwards row 0 is arc 20 and the
    // last row arc 30.
    t.rows.erase(t.rows.begin() + 1);  // the row of no arc
    return t;
  }();
  // ocean_survival is the last of the fourteen rows, so it is record 14 in the findings and
  // rows.back() in the case that misspells it.
  TableLayout parameters = population_parameter_table();
  TableLayout more_parameters;  // par2.dbf, after par.dbf, when it has fields
  // Cases replace arguments by position: 2 is the topology, 4 the habitat, 6 the per-arc result, 8
  // the per-cycle result and 10 the parameter table. The option -p stands last because it takes
  // several tables, so a name appended to the list becomes one more of them.
  std::vector<std::string> args = {"spawnrun", "-t", "topo.dbf", "-i", "hab.dbf", "-o",
                                   "pop.dbf",  "-s", "cyc.dbf",  "-p", "par.dbf"};
  // A default that does nothing lets write_basin call the hook without asking whether a case set
  // it; calling an empty std::function would throw. The hook is for faults that a layout cannot
  // express, such as a cut file or a deletion flag.
  std::function<void(const ScratchDir&)> after_writing = [](const ScratchDir&) {};
};

// One fault, and what cohocheck should make of it. Only one line of the report is named, so other
// findings may stand beside it, but the exit status covers them all.
struct SpawnrunCase {
  const char* name;
  // Edits a fresh basin in memory before anything is written; what must happen to the files
  // themselves goes into the basin's after_writing.
  std::function<void(SpawnrunBasin&)> fault;
  // The gravest finding of the whole report decides it: 0 for notes or nothing, 1 for a warning, 2
  // for an error. It can therefore be higher than the finding named beside it: a misspelled
  // ocean_survival is a warning, yet the case expects 2.
  int status;
  const char* finding;  // a line of the report, or the start of one
};

// Turns the layouts into files under the names that the default arguments use. A case that changes
// an argument to another name must also provide that file, unless its absence is the fault.
void write_basin(const SpawnrunBasin& basin, const ScratchDir& dir) {
  write_layout(dir / "topo.dbf", basin.topology);
  write_layout(dir / "hab.dbf", basin.habitat);
  write_layout(dir / "par.dbf", basin.parameters);
  // The second parameter table exists only for the case that fills it in. That case also has to
  // add par2.dbf to the arguments, since nothing here does so.
  if (!basin.more_parameters.fields.empty()) write_layout(dir / "par2.dbf", basin.more_parameters);
  // The hook comes last because it edits, renames or cuts files that the lines above have just
  // written.
  basin.after_writing(dir);
}

// Writes the basin and runs cohocheck in its folder, so that the relative table names resolve
// there. It asserts nothing and hands the result back, for the tests that compare the whole
// report.
RunResult check(const SpawnrunBasin& basin, const ScratchDir& dir) {
  write_basin(basin, dir);
  return run(COHOCHECK_PATH, basin.args, dir.path());
}

// True when some line of the report begins with start. A match in the middle of a line does not
// count: "0 errors" is not found in "10 errors". The first line has no newline before it, hence
// the second test, in which rfind with position 0 can match only at the very beginning.
bool has_line(const std::string& report, const std::string& start) {
  return report.find("\n" + start) != std::string::npos || report.rfind(start, 0) == 0;
}

// cohocheck run with args in dir: exit status status, a report line that
// starts with finding, nothing on standard error, and no file changed.
void expect_finding(const std::vector<std::string>& args, const ScratchDir& dir, int status,
                    const std::string& finding) {
  // Taken after the basin and its faults are in place, so that only what cohocheck itself does can
  // make a difference.
  const auto before = folder_snapshot(dir.path());
  const RunResult r = run(COHOCHECK_PATH, args, dir.path());
  EXPECT_EQ(r.status, status) << r.out;
  EXPECT_TRUE(has_line(r.out, finding)) << r.out;
  EXPECT_EQ(r.err, "");
  // The comparison also guards the cases whose flags table is named like an input or an earlier
  // result: a refusal printed after the file had been replaced would still fail here.
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// A case's test name: its name with every character but letters and digits
// made '_'.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts only letters, digits and underscores in a parameter's name, and names
  // within one suite must differ. "n/a" becomes "n_a", so two cases whose names differ only in
  // punctuation would collide.
  std::string name = info.param.name;
  for (char& ch : name) {
    // isalnum is undefined for negative values other than EOF, which a plain char can hold for
    // characters beyond ASCII; the cast keeps the argument in range.
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// Each entry starts from the same faultless basin, so the order of the entries does not matter.
// Where one fault gives several findings, the entry names one and its status reflects the gravest.
const SpawnrunCase kSpawnrunCases[] = {
    {"clean", [](SpawnrunBasin&) {}, 0, "0 errors, 0 warnings, 0 notes"},
    {"nodes swapped",
     [](SpawnrunBasin& b) {
       // Turning every arc makes 10 run from node 2 to node 1, where both 30 and 20 now begin. Arc
       // 10 is thus the only arc that drains into another, and it has two to choose from. It is
       // counted with 20, which leaves 30 as a river system of one arc: 1 of 1 and 1 of 2 in the
       // finding.
       for (size_t r = 0; r < 3; ++r)
         std::swap(cell(b.topology, r, "FNODE_"), cell(b.topology, r, "TNODE_"));
     },
     1,
     "warning: FNODE_ and TNODE_ look swapped: 1 of 1 arcs that drain somewhere drain into several "
     "arcs, and 1 of 2 river systems are a single arc; spawnrun takes FNODE_ as the upstream end "
     "of an arc; turn the arcs toward the sea with netorient -a <outlet ARC_ID>"},
    {"LENGTH in kilometres",
     [](SpawnrunBasin& b) {
       // 50, 100 and 80 m in kilometres.
       cell(b.topology, 0, "LENGTH") = "0.05";
       // The longest path is arc 20 and then arc 10: 0.08 + 0.1 = 0.18, which read as metres is
       // the 0.00018 km of the finding. All three lengths lie below 1, hence 3 of 3.
       cell(b.topology, 1, "LENGTH") = "0.1";
       cell(b.topology, 2, "LENGTH") = "0.08";
     },
     1,
     "warning: LENGTH looks like degrees or kilometres; the programs take metres: 3 of 3 arcs are "
     "shorter than 1, the longest flow path is 0.00018 km; recompute LENGTH in a projected layer "
     "(metres)"},
    {"key in place of ARC_ID", [](SpawnrunBasin& b) { b.topology.fields[1].name = "RIVER_ID"; }, 2,
     "error: -t topo.dbf: missing field ARC_ID (there is \"RIVER_ID\", which looks like a key: add "
     "ARC_ID as a copy of it with QGIS's field calculator or one ogr2ogr -sql line, as the README "
     "shows); spawnrun stops with"},
    {"coverage key in place of ARC_ID",
     [](SpawnrunBasin& b) { b.habitat.fields[0].name = "RIVER_"; }, 2,
     "error: -i hab.dbf: missing field ARC_ID (there is \"RIVER_\", which looks like a key"},
    {"ARC_ID missing, no key", [](SpawnrunBasin& b) { b.topology.fields[1].name = "REACH"; }, 2,
     "error: -t topo.dbf: missing field ARC_ID; spawnrun stops with"},
    // Swapped, 20 and 30 are outlets, 20 first (TNODE_ 3 before 4); the
    // climb from 20 takes 10.
    {"drains into two arcs",
     [](SpawnrunBasin& b) {
       // The expected finding is only a note. The status 1 comes from the warning about swapped
       // nodes, which the same edit provokes.
       for (size_t r = 0; r < 3; ++r)
         std::swap(cell(b.topology, r, "FNODE_"), cell(b.topology, r, "TNODE_"));
     },
     1,
     "note: arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of them: "
     "1 arc: ARC_ID 10 (into 2 arcs, follows ARC_ID 20)"},
    // The same with nodes that are no whole numbers, and with nodes whole
    // but far apart: the nodes joined in another way than node numbers.
    {"drains into two arcs at halved nodes",
     [](SpawnrunBasin& b) {
       // One pair for each record, in the order 30, 10, 20, with FNODE_ first. The shape is that
       // of the turned basin: 10 ends at node 1, where 30 and 20 begin. Arc 20 ends at 1.5 and arc
       // 30 at 2, so 20 is still the one followed and the finding stays word for word the same.
       const char* nodes[3][2] = {{"1", "2"}, {"0.5", "1"}, {"1", "1.5"}};
       for (size_t r = 0; r < 3; ++r) {
         cell(b.topology, r, "FNODE_") = nodes[r][0];
         cell(b.topology, r, "TNODE_") = nodes[r][1];
       }
     },
     1,
     "note: arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of them: "
     "1 arc: ARC_ID 10 (into 2 arcs, follows ARC_ID 20)"},
    {"drains into two arcs at nodes far apart",
     [](SpawnrunBasin& b) {
       // Arc 10 ends at node -2, where 30 and 20 begin. As 300000003 is below 400000004, arc 20
       // again comes first. The values span negative numbers and hundreds of millions, so they
       // could not serve as indexes into a table of reasonable size.
       const char* nodes[3][2] = {{"-2", "400000004"}, {"-1", "-2"}, {"-2", "300000003"}};
       for (size_t r = 0; r < 3; ++r) {
         cell(b.topology, r, "FNODE_") = nodes[r][0];
         cell(b.topology, r, "TNODE_") = nodes[r][1];
       }
     },
     1,
     "note: arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of them: "
     "1 arc: ARC_ID 10 (into 2 arcs, follows ARC_ID 20)"},
    {"ring without outlet",
     [](SpawnrunBasin& b) {
       // Arc 40 runs from node 20 to 21 and arc 50 back from 21 to 20. No other arc touches these
       // nodes, so the ring is cut off from the outlet 10 and neither arc has an end that could be
       // an outlet.
       b.topology.rows.push_back({"", "40", "", "20", "21", "F", "10", "0"});
       b.topology.rows.push_back({"", "50", "", "21", "20", "F", "10", "0"});
       // Both ring arcs get habitat rows, which keeps the warning about arcs without one out of
       // the report.
       b.habitat.rows.push_back({"40", "10", "1", "1", "1", "1", "1", "", "T"});
       b.habitat.rows.push_back({"50", "10", "1", "1", "1", "1", "1", "", "T"});
     },
     2,
     "error: arcs that no outlet reaches (a ring, or what drains only into one); spawnrun runs "
     "each as if it drained straight into the sea: 2 arcs: ARC_ID 50, ARC_ID 40"},
    {"misspelled parameter",
     [](SpawnrunBasin& b) { b.parameters.rows.back()[0] = "ocean_survial"; }, 2,
     "warning: -p par.dbf record 14: \"ocean_survial\" is no parameter of spawnrun, which ignores "
     "it; did you mean \"ocean_survival\"?"},
    {"NULL as asterisks",
     [](SpawnrunBasin& b) { parameter(b.parameters, "ocean_survival") = "*******************"; }, 1,
     "warning: -p par.dbf: VALUE holds asterisks (the NULL of GIS tools, or a number too wide for "
     "its field); spawnrun reads them as 0: 1 record: \"ocean_survival\" \"*******************\""},
    {"blank LENGTH", [](SpawnrunBasin& b) { cell(b.topology, 2, "LENGTH") = ""; }, 1,
     "warning: -t topo.dbf: LENGTH holds blank texts (no value); spawnrun reads them as 0: 1 "
     "record: ARC_ID 20 \"\""},
    {"n/a", [](SpawnrunBasin& b) { cell(b.habitat, 0, "SUMMER0_KL") = "n/a"; }, 1,
     "warning: -i hab.dbf: SUMMER0_KL holds texts without digits; spawnrun reads them as 0"},
    {"decimal comma",
     [](SpawnrunBasin& b) { parameter(b.parameters, "embryo_background_survival") = "0,3"; }, 2,
     "error: -p par.dbf: VALUE holds numbers with a decimal comma; spawnrun reads them only up to "
     "the comma: 1 record: \"embryo_background_survival\" \"0,3\""},
    {"trailing text",
     [](SpawnrunBasin& b) { parameter(b.parameters, "ocean_survival") = "0.05abc"; }, 1,
     "warning: -p par.dbf: VALUE holds numbers followed by other text"},
    {"thousands separators", [](SpawnrunBasin& b) { cell(b.topology, 1, "LENGTH") = "1,100.000"; },
     2,
     "error: -t topo.dbf: LENGTH holds numbers with thousands separators; spawnrun reads them only "
     "up to the first comma: 1 record: ARC_ID 10 \"1,100.000\""},
    {"habitat of another basin",
     [](SpawnrunBasin& b) {
       // Every id is lengthened, 20 to 20000 for example, so none matches the arcs 10, 20 and 30.
       // With a single match left, the finding would be about individual rows and arcs instead of
       // the whole table.
       for (size_t r = 0; r < b.habitat.rows.size(); ++r) cell(b.habitat, r, "ARC_ID") += "000";
     },
     2, "error: -i hab.dbf: no habitat row names an arc of the topology table"},
    {"negative LENGTH", [](SpawnrunBasin& b) { cell(b.topology, 0, "LENGTH") = "-50"; }, 2,
     "error: LENGTH is negative; spawnrun uses it as it is, so capacities and the population rise "
     "or turn negative: 1 arc: ARC_ID 30 -50"},
    {"deleted record",
     [](SpawnrunBasin& b) {
       // Counted from 0, record 2 is arc 20. The flag is set in the written file because a layout
       // holds only the values of its rows.
       b.after_writing = [](const ScratchDir& dir) { mark_deleted(dir / "topo.dbf", 2); };
     },
     1,
     "warning: -t topo.dbf: records marked deleted; spawnrun reads them like any other, while "
     "GIS tools hide them: 1 record: ARC_ID 20"},
    {"duplicate ARC_ID", [](SpawnrunBasin& b) { cell(b.topology, 2, "ARC_ID") = "30"; }, 2,
     "error: ARC_IDs used by several arcs; spawnrun gives the habitat row of such an ARC_ID to one "
     "of them, the others get no capacity: 1 ARC_ID: ARC_ID 30 2 times"},
    {"self-loop",
     [](SpawnrunBasin& b) {
       // Node 7 belongs to no other arc, so 40 can only lead back to itself. The status is 2
       // although the named finding is a warning, because the arc is also reported as one that no
       // outlet reaches.
       b.topology.rows.push_back({"", "40", "", "7", "7", "F", "10", "0"});
       b.habitat.rows.push_back({"40", "10", "1", "1", "1", "1", "1", "", "T"});
     },
     2,
     "warning: arcs whose FNODE_ equals their TNODE_ (self-loops); spawnrun never finds an outlet "
     "for them: 1 arc: ARC_ID 40"},
    {"LENGTH over 100 km", [](SpawnrunBasin& b) { cell(b.topology, 1, "LENGTH") = "150000"; }, 1,
     "warning: LENGTH is over 100 km (is LENGTH in metres?); spawnrun uses it as it is: 1 arc: "
     "ARC_ID 10 150000"},
    {"habitat row of no arc", [](SpawnrunBasin& b) { b.habitat = capacity_table(); }, 1,
     "warning: -i hab.dbf: habitat rows whose ARC_ID names no arc; spawnrun skips them: 1 row: "
     "ARC_ID 99"},
    {"arc without habitat", [](SpawnrunBasin& b) { b.habitat.rows.pop_back(); }, 1,
     "warning: arcs without a habitat row; spawnrun gives them no capacity: 1 arc: ARC_ID 30"},
    // Three rows for arc 20 are still one arc.
    {"three habitat rows",
     [](SpawnrunBasin& b) {
       // Row 0 is arc 20, so with the original there are three rows for it. They are equal, and
       // the finding is still expected: it concerns the number of rows, not a difference between
       // them.
       b.habitat.rows.push_back(b.habitat.rows[0]);
       b.habitat.rows.push_back(b.habitat.rows[0]);
     },
     1,
     "warning: arcs with several habitat rows; spawnrun uses the last of them in table order: 1 "
     "arc: ARC_ID 20"},
    {"no spawning capacity",
     [](SpawnrunBasin& b) {
       // The check is on the sum over all arcs, so every row has to be set to 0; capacity left on
       // one arc of positive length would keep the total above 0.
       for (size_t r = 0; r < b.habitat.rows.size(); ++r) cell(b.habitat, r, "SPAWNER_KL") = "0";
     },
     2,
     "error: the network's spawning capacity (SPAWNER_KL × LENGTH over all arcs) is 0; "
     "spawnrun's population dies out in the first cycle"},
    {"result is an input", [](SpawnrunBasin& b) { b.args[6] = "./topo.dbf"; }, 2,
     "error: result table \"./topo.dbf\" is also the input table of -t"},
    {"flags table over an input",
     [](SpawnrunBasin& b) {
       // cohocheck's own -f must stand before the name of the program to check, hence the
       // insertion at the front. It moves every later argument up by two places, so a case that
       // also replaced an argument by position would have to do that first.
       b.args.insert(b.args.begin(), {"-f", "hab.dbf"});
     },
     2, "error: -f hab.dbf: is also the input table of -i; cohocheck does not write it"},
    // Earlier results of the run checked, which the flags table would replace.
    {"flags table over the per-arc result",
     [](SpawnrunBasin& b) {
       // The file named here is the checked run's -o, which cohocheck does not read but which may
       // hold results worth keeping.
       b.args.insert(b.args.begin(), {"-f", "pop.dbf"});
       // write_basin makes no pop.dbf, so the earlier result is made here. Its presence gives the
       // comparison of the folder something to protect.
       b.after_writing = [](const ScratchDir& dir) {
         write_table(dir / "pop.dbf", {{"EARLIER", 'C', 7, 0}}, {{"results"}});
       };
     },
     2, "error: -f pop.dbf: is also the result table of -o; cohocheck does not write it"},
    {"flags table over the cycle result",
     [](SpawnrunBasin& b) {
       // The run names this file cyc.dbf and the flags option ./cyc.dbf. The two must be
       // recognised as one file although their texts differ.
       b.args.insert(b.args.begin(), {"-f", "./cyc.dbf"});
       b.after_writing = [](const ScratchDir& dir) {
         write_table(dir / "cyc.dbf", {{"EARLIER", 'C', 7, 0}}, {{"results"}});
       };
     },
     2, "error: -f ./cyc.dbf: is also the result table of -s; cohocheck does not write it"},
    {"result folder missing", [](SpawnrunBasin& b) { b.args[8] = "out/cyc.dbf"; }, 2,
     "error: -s out/cyc.dbf: the folder out does not exist; spawnrun cannot create the result"},
    {"fields missing and in other case",
     [](SpawnrunBasin& b) {
       // Two kinds of wrong name: "fnode_" differs from the wanted name only in case and is
       // offered as a hint, while "TNODE" lacks the underscore and is not. The message quoted from
       // spawnrun names only TNODE_, since the program stops at one missing field.
       b.topology.fields[3].name = "fnode_";
       b.topology.fields[4].name = "TNODE";
     },
     2,
     "error: -t topo.dbf: missing fields TNODE_, FNODE_ (there is \"fnode_\": names are "
     "case-sensitive); spawnrun stops with \"DBF Error: Field \"TNODE_\" not found\""},
    {"field of the wrong type", [](SpawnrunBasin& b) { b.habitat.fields[4].type = 'C'; }, 2,
     "error: -i hab.dbf: field SUMMER0_KL is of type C, not N or F (number); spawnrun stops with"},
    {"table missing", [](SpawnrunBasin& b) { b.args[2] = "topology.dbf"; }, 2,
     "error: -t topology.dbf: the table does not exist; spawnrun stops with \"DBF Error: Unable to "
     "open \"topology.dbf\" in mode \"read_only\"\""},
    {"table cut short",
     [](SpawnrunBasin& b) {
       b.after_writing = [](const ScratchDir& dir) {
         // The header still counts three records. The cut takes 1 + 99 + 50 = 150 bytes, which
         // leaves the first record whole and the second one half. The quoted message counts from
         // 0, so the record that cannot be read is record 1.
         const std::string bytes = read_file(dir / "hab.dbf");
         FILE* f = std::fopen((dir / "hab.dbf").c_str(), "wb");
         // The end marker, the last record (99 bytes) and half of the one before.
         std::fwrite(bytes.data(), 1, bytes.size() - 150, f);
         std::fclose(f);
       };
     },
     2,
     "error: -i hab.dbf: the table holds 1 of the 3 records its header counts (the file was cut "
     "short); spawnrun stops with \"DBF Error: Unable to read record 1 of \"hab.dbf\"\""},
    {"dBase 7 table",
     [](SpawnrunBasin& b) {
       b.after_writing = [](const ScratchDir& dir) {
         std::string bytes = read_file(dir / "hab.dbf");
         // The first byte of a table file tells its version. Changing it alone leaves an otherwise
         // ordinary table, so the finding can rest on nothing else. The cast is needed because
         // 0x8C does not fit a signed char.
         bytes[0] = char(0x8C);
         FILE* f = std::fopen((dir / "hab.dbf").c_str(), "wb");
         std::fwrite(bytes.data(), 1, bytes.size(), f);
         std::fclose(f);
       };
     },
     2, "error: -i hab.dbf: the table is a dBase 7 table, which the programs do not read"},
    // A stream layer's own table, where the topology goes: netbuild makes one.
    {"hydrography table",
     [](SpawnrunBasin& b) {
       // Fields and rows are replaced together, so each row keeps one value per field. The COMID
       // field is what brings the hint about -k COMID into the finding; the next case has no such
       // field, and its advice ends at netbuild.
       b.topology = {{{"COMID", 'N', 9, 0}, {"GNIS_NAME", 'C', 20, 0}, {"FTYPE", 'C', 12, 0}},
                     {{"8585732", "Elk Creek", "StreamRiver"}}};
     },
     2,
     "error: -t topo.dbf: missing fields ARC_ID, TNODE_, FNODE_, LENGTH; spawnrun stops with "
     "\"DBF Error: Field \"ARC_ID\" not found\"; topo.dbf is no topology table: to make one from "
     "a stream layer, run netbuild (-k COMID keeps the layer's ids)"},
    {"table without nodes",
     [](SpawnrunBasin& b) {
       // ARC_ID and LENGTH are present, so only the node fields are reported missing. The table is
       // still taken for something other than a topology, because without nodes nothing tells how
       // the arcs join.
       b.topology = {{{"ARC_ID", 'N', 9, 0}, {"LENGTH", 'N', 9, 0}}, {{"10", "100"}}};
     },
     2,
     "error: -t topo.dbf: missing fields TNODE_, FNODE_; spawnrun stops with \"DBF Error: Field "
     "\"TNODE_\" not found\"; topo.dbf is no topology table: to make one from a stream layer, "
     "run netbuild"},
    {"GeoPackage as topology",
     [](SpawnrunBasin& b) {
       b.after_writing = [](const ScratchDir& dir) {
         // Builds the 100 bytes of an SQLite header: 16 of signature, 52 of filling up to offset
         // 68, the 4 of the application id and 28 more. The signature ends in a zero byte that
         // belongs to it, so its length is given; without it the string would stop after 15
         // characters and shift the id.
         std::ofstream(dir / "lines.gpkg", std::ios::binary)
             << std::string("SQLite format 3\0", 16) << std::string(52, '\0') << "GPKG"
             << std::string(28, '\0');
       };
       // topo.dbf is still written but no longer named, so the finding has to come from the
       // GeoPackage.
       b.args[2] = "lines.gpkg";
     },
     2,
     "error: -t lines.gpkg: the table is a GeoPackage, not a dBase table: netbuild reads stream "
     "layers; spawnrun stops with \"DBF Error: Unable to open \"lines.gpkg\" in mode "
     "\"read_only\"\""},
    {"form that selects nothing",
     [](SpawnrunBasin& b) { parameter(b.parameters, "winter_sp_form") = "7"; }, 2,
     "error: parameter \"winter_sp_form\" is 7, which selects no form; spawnrun stops with \"bad "
     "parameter: \"winter_sp_form\""},
    {"survival above 1",
     [](SpawnrunBasin& b) { parameter(b.parameters, "smolt_background_survival") = "1.5"; }, 2,
     "error: survivals or fractions outside 0 to 1; spawnrun uses them as they are: 1 parameter: "
     "smolt_background_survival 1.5"},
    {"parameter defined twice in one table",
     [](SpawnrunBasin& b) {
       // The added row becomes record 15, after the original in record 14. Within a table, as
       // between tables, the first definition counts, so the value used stays 0.05.
       b.parameters.rows.push_back({"ocean_survival", "0.1", ""});
     },
     1,
     "warning: \"ocean_survival\" is defined 2 times, in -p par.dbf record 14 (0.05), -p par.dbf "
     "record 15 (0.1); spawnrun uses the first, 0.05"},
    {"override table",
     [](SpawnrunBasin& b) {
       // The full table has to be copied before the next line cuts the original down to one row.
       // par.dbf then holds only the override and par2.dbf all fourteen parameters.
       b.more_parameters = b.parameters;
       b.parameters.rows = {{"ocean_survival", "0.1", ""}};
       // Put after par.dbf, so the override is met first and 0.1 wins over the 0.05 of par2.dbf.
       // Defining a parameter in two tables is the ordinary way to override it, hence a note and
       // status 0, while the repetition within one table above is a warning.
       b.args.push_back("par2.dbf");
     },
     0,
     "note: \"ocean_survival\" is defined 2 times, in -p par.dbf record 1 (0.1), -p par2.dbf "
     "record 14 (0.05); spawnrun uses the first, 0.1"},
};

// Adds nothing to the GoogleTest base but a suite name of its own, under which the cases below are
// listed.
class CohocheckSpawnrun : public ::testing::TestWithParam<SpawnrunCase> {};

// The fault is applied in memory first, then the tables are written, then cohocheck runs. A fault
// applied after write_basin would never reach the files.
TEST_P(CohocheckSpawnrun, FindsTheFaultAndChangesNoFile) {
  const SpawnrunCase& c = GetParam();
  SpawnrunBasin basin;
  c.fault(basin);
  ScratchDir dir;
  write_basin(basin, dir);
  expect_finding(basin.args, dir, c.status, c.finding);
}

// Each case becomes a test of its own, such as
// Basins/CohocheckSpawnrun.FindsTheFaultAndChangesNoFile/nodes_swapped, so that one can be run
// alone with a filter.
INSTANTIATE_TEST_SUITE_P(Basins, CohocheckSpawnrun, ::testing::ValuesIn(kSpawnrunCases),
                         case_name<SpawnrunCase>);

// The per-cycle result of a clean basin in each state the result checks
// tell apart, with the rights of a user who is not root: as root a folder
// or a file that may not be written would not stop the program, so cohocheck
// runs as nobody then, on a folder nobody may write (its tables readable).
struct ResultCase {
  const char* name;
  // Takes the place of argument 8. It is relative to the test's folder, so state has to create
  // whatever it needs under the same name.
  const char* result;                            // the -s path
  std::function<void(const ScratchDir&)> state;  // made after the tables
  int status;
  const char* finding;
};

// Read and execute for everyone, write for no one. A folder needs execute for its entries to be
// reached at all; without it the checks would fail on looking up the result, not on writing it.
const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// dir/locked, a folder that may not be written, holding file when one is
// named (writable by everyone).
void locked_folder(const ScratchDir& dir, const char* file) {
  // The order matters: the folder is made, then its file, and the rights are taken away last. With
  // the rights gone first, a test run by an ordinary user could not create the file.
  fs::create_directory(dir / "locked");
  if (file != nullptr) {
    const std::string path = dir / ("locked/" + std::string(file));
    write_table(path, {{"EARLIER", 'C', 7, 0}}, {{"results"}});
    // All rights less the three execute bits leave 0666. With the file itself writable by
    // everyone, the folder is the only thing that can stop the result from being replaced.
    fs::permissions(path, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                              ~fs::perms::others_exec);
  }
  // Replacing a result by a new file needs the right to change the folder's entries, which is what
  // this takes away; the rights of the old file do not help.
  fs::permissions(dir / "locked", kReadOnly);
}

// The cases pair off the two places where writing can fail, the file and its folder. The first
// one, writable in both, is the only one with status 0.
const ResultCase kResultCases[] = {
    {"earlier result replaced", "cyc.dbf",
     [](const ScratchDir& dir) {
       write_table(dir / "cyc.dbf", {{"EARLIER", 'C', 7, 0}}, {{"results"}});
       // Rights 0666, so that the user without privileges could write the file too. Otherwise this
       // case might turn into "read-only result" below, depending on the umask of the test run.
       fs::permissions(dir / "cyc.dbf", fs::perms::all & ~fs::perms::owner_exec &
                                            ~fs::perms::group_exec & ~fs::perms::others_exec);
     },
     0, "note: -s cyc.dbf: the existing file will be replaced when spawnrun succeeds"},
    {"result is a folder", "cyc.dbf",
     [](const ScratchDir& dir) { fs::create_directory(dir / "cyc.dbf"); }, 2,
     "error: -s cyc.dbf: the result path is a folder; spawnrun cannot write its result there"},
    {"read-only result", "cyc.dbf",
     [](const ScratchDir& dir) {
       write_table(dir / "cyc.dbf", {{"EARLIER", 'C', 7, 0}}, {{"results"}});
       // Rights 0444 in a folder that everyone may write: only the file stands in the way.
       // spawnrun is expected to respect that, although the folder's rights alone would allow a
       // replacement.
       fs::permissions(dir / "cyc.dbf",
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     2,
     "error: -s cyc.dbf: the existing file may not be written; spawnrun fails and leaves it as "
     "it is"},
    {"writable result in a read-only folder", "locked/cyc.dbf",
     [](const ScratchDir& dir) { locked_folder(dir, "cyc.dbf"); }, 2,
     "error: -s locked/cyc.dbf: its folder locked may not be written; spawnrun cannot put a new "
     "result in place"},
    {"new result in a read-only folder", "locked/cyc.dbf",
     [](const ScratchDir& dir) { locked_folder(dir, nullptr); }, 2,
     "error: -s locked/cyc.dbf: the folder locked may not be written; spawnrun cannot create the "
     "result"},
};

class CohocheckResult : public ::testing::TestWithParam<ResultCase> {};

// Differs from the other suites in the rights: the folder is opened to everyone before the tables
// are written, and state then closes the part that its case is about. expect_finding is not used
// because it runs cohocheck with the rights of the test itself.
TEST_P(CohocheckResult, FindsWhatTheRunWouldMeetAndChangesNoFile) {
  const ResultCase& c = GetParam();
  SpawnrunBasin basin;
  basin.args[8] = c.result;
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);  // the unprivileged run may write the folder
  write_basin(basin, dir);
  c.state(dir);
  // Has to follow state, whose new files and folders would otherwise count as changes made by
  // cohocheck.
  const auto before = folder_snapshot(dir.path());
  // The last argument asks for the run without root's rights, without which the read-only cases
  // would find nothing in their way.
  const RunResult r = run(COHOCHECK_PATH, basin.args, dir.path(), true);
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_TRUE(has_line(r.out, c.finding)) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, CohocheckResult, ::testing::ValuesIn(kResultCases),
                         case_name<ResultCase>);

// Compares the whole output, so that an extra line fails too; the cases above would let one pass.
// Because nothing is found, the report is the record counts, the network line and the totals. The
// 180 m of the longest path appear rounded as 0.2 km.
TEST(CohocheckReport, CleanBasinExactly) {
  ScratchDir dir;
  const RunResult r = check(SpawnrunBasin{}, dir);
  EXPECT_EQ(r.status, 0);
  // 30 and 20 drain into the outlet 10: the longest path is 80 + 100 m.
  EXPECT_EQ(r.out,
            "-p par.dbf: 14 records\n"
            "-t topo.dbf: 3 records\n"
            "-i hab.dbf: 3 records\n"
            "network: 3 arcs, 1 river system (outlet), 3 arcs reached from an outlet, longest "
            "flow path 0.2 km (LENGTH in metres), 3 of 3 habitat rows matched\n"
            "0 errors, 0 warnings, 0 notes\n");
}

// A path with an escape sequence and a bell is shown escaped, not sent to
// the terminal.
TEST(CohocheckReport, ControlCharactersInATableNameShownEscaped) {
  ScratchDir dir;
  SpawnrunBasin basin;
  // A \x escape takes in as many hexadecimal digits as follow it. Here "[" ends the first and "."
  // the second; a letter from a to f in either place would become part of the character.
  const std::string name = "par\x1b[2J\x07.dbf";
  // Argument 10 is the value of -p. The file is written as par.dbf and gets this name only in the
  // hook below, since write_basin uses fixed names.
  basin.args[10] = name;
  // Capturing name by reference is enough, because the hook runs inside check, while name is still
  // alive.
  basin.after_writing = [&](const ScratchDir& d) {
    std::filesystem::rename(d / "par.dbf", d / name);
  };
  const RunResult r = check(basin, dir);
  EXPECT_EQ(r.status, 0);
  // Only the first line is compared, the one that shows the parameter table's path. The escape
  // character comes out as the four characters \x1B, with capital hexadecimal digits.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "-p par\\x1B[2J\\x07.dbf: 14 records");
}

// The three arcs of the default basin stay as they are, so the summary still counts one river
// system, 3 of 6 arcs reached and a longest path of 0.2 km. The added arcs appear only in the
// error and in the flags table.
TEST(CohocheckReport, RingExactly) {
  SpawnrunBasin basin;
  // 40 drains into the ring of 50 and 60; nothing drains into the sea.
  basin.topology.rows.push_back({"", "40", "", "8", "20", "F", "10", "0"});
  // Arc 50 runs from node 20 to 21 and arc 60 back from 21 to 20. Arc 40 is not itself part of the
  // ring, but it leads only into it, so no outlet reaches it either and it gets the same flag.
  basin.topology.rows.push_back({"", "50", "", "20", "21", "F", "20", "0"});
  basin.topology.rows.push_back({"", "60", "", "21", "20", "F", "30", "0"});
  // Each added arc gets a habitat row; without them the report would gain a warning about arcs
  // without habitat and its totals would change.
  for (const char* id : {"40", "50", "60"}) {
    basin.habitat.rows.push_back({id, "1", "1", "1", "1", "1", "1", "", "T"});
  }
  basin.args.insert(basin.args.begin(), {"-f", "flags.dbf"});
  ScratchDir dir;
  const RunResult r = check(basin, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "-p par.dbf: 14 records\n"
            "-t topo.dbf: 6 records\n"
            "-i hab.dbf: 6 records\n"
            "network: 6 arcs, 1 river system (outlet), 3 arcs reached from an outlet, longest "
            "flow path 0.2 km (LENGTH in metres), 6 of 6 habitat rows matched\n"
            "error: arcs that no outlet reaches (a ring, or what drains only into one); spawnrun "
            "runs each as if it drained straight into the sea: 3 arcs: ARC_ID 40, ARC_ID 60, "
            "ARC_ID 50\n"
            "1 error, 0 warnings, 0 notes\n");
  // One row per topology record, in table order.
  const std::vector<DBFFieldDesc> fields = {{"ARC_ID", 'N', 9, 0}, {"FLAGS", 'C', 9, 0}};
  // A dBase header holds the date of writing, which would differ from day to day, so the table is
  // read through read_table_undated. Numbers stand at the right of their field and texts at the
  // left, and FLAGS is 9 wide, the length of "NO_OUTLET".
  EXPECT_EQ(read_table_undated(dir / "flags.dbf"),
            table_bytes(fields, {{"       30", "         "},
                                 {"       10", "         "},
                                 {"       20", "         "},
                                 {"       40", "NO_OUTLET"},
                                 {"       50", "NO_OUTLET"},
                                 {"       60", "NO_OUTLET"}}));
}

// A self-loop at the head of 30 drains into 30 and is reached from the
// outlet; one on a node of its own is a ring of one arc, reached by none.
// The summary's count agrees with both findings.
TEST(CohocheckReport, SelfLoopsExactly) {
  // Two self-loops that look alike in the table but count differently, depending on whether
  // another arc begins at their node.
  SpawnrunBasin basin;
  // Node 4 is where arc 30 begins, so two arcs begin at the end of 40: itself and 30. It follows
  // 30 and so reaches the outlet, which gives 4 of 5 arcs reached. Its path, 10 + 50 + 100 = 160
  // m, stays below the 180 m of arc 20, so the longest path does not change.
  basin.topology.rows.push_back({"", "40", "", "4", "4", "F", "10", "0"});
  // At node 7 only arc 50 itself begins, so following it never leads away. It is therefore named
  // twice, as an arc that no outlet reaches and as a self-loop, and the first of these makes the
  // status 2.
  basin.topology.rows.push_back({"", "50", "", "7", "7", "F", "10", "0"});
  for (const char* id : {"40", "50"}) {
    basin.habitat.rows.push_back({id, "1", "1", "1", "1", "1", "1", "", "T"});
  }
  ScratchDir dir;
  const RunResult r = check(basin, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "-p par.dbf: 14 records\n"
            "-t topo.dbf: 5 records\n"
            "-i hab.dbf: 5 records\n"
            "network: 5 arcs, 1 river system (outlet), 4 arcs reached from an outlet, longest "
            "flow path 0.2 km (LENGTH in metres), 5 of 5 habitat rows matched\n"
            "error: arcs that no outlet reaches (a ring, or what drains only into one); spawnrun "
            "runs each as if it drained straight into the sea: 1 arc: ARC_ID 50\n"
            "warning: arcs whose FNODE_ equals their TNODE_ (self-loops); spawnrun never finds an "
            "outlet for them: 1 arc: ARC_ID 50\n"
            "warning: arcs whose FNODE_ equals their TNODE_ (self-loops) at a node where other "
            "arcs begin; spawnrun runs each as draining into one of them, so they count as "
            "reached from an outlet: 1 arc: ARC_ID 40 (follows ARC_ID 30)\n"
            "note: arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of "
            "them: 1 arc: ARC_ID 40 (into 2 arcs, follows ARC_ID 30)\n"
            "1 error, 2 warnings, 1 note\n");
}

// reachcap: three reaches of slope classes 3, none and 1 (see model_tables.h).
struct ReachcapBasin {
  // The rows are reaches 1, 2 and 3 in this order; the cases that edit row 0 change reach 1, the
  // one that lies inside every window.
  TableLayout geomorphology = geomorphology_table();
  TableLayout parameters = habitat_parameter_table();
  // Position 4 is the result and position 6 the parameter table. As with spawnrun, -p stands last
  // because it may take several tables.
  std::vector<std::string> args = {"reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"};
};

// The counterpart of SpawnrunCase for reachcap, read the same way: finding is the start of one
// line, status that of the whole report.
struct ReachcapCase {
  const char* name;
  std::function<void(ReachcapBasin&)> fault;
  int status;
  const char* finding;
};

// Even the entry without a fault has a finding: reach 2, with a slope of 0.16, lies above every
// slope class and gets no capacity. That is a note, so its status is still 0.
const ReachcapCase kReachcapCases[] = {
    {"clean", [](ReachcapBasin&) {}, 0,
     "note: reachcap writes SPAWNER_KL 0 for reaches whose SLOPE is at or above every slope class "
     "break: 1 reach: ARC_ID 2 SLOPE 0.16"},
    {"flags table over the result",
     [](ReachcapBasin& b) {
       // In front of the program's name, where cohocheck's own options belong. The clash is with
       // the table that reachcap would write, which need not exist yet.
       b.args.insert(b.args.begin(), {"-f", "hab.dbf"});
     },
     2, "error: -f hab.dbf: is also the result table of -o; cohocheck does not write it"},
    {"missing parameter", [](ReachcapBasin& b) { b.parameters.rows.pop_back(); }, 2,
     "error: parameter \"coho.summer1.max_d50\" is in no -p table; reachcap stops with \"missing "
     "parameter: \"coho.summer1.max_d50\"\""},
    {"parameters of the other program",
     [](ReachcapBasin& b) { b.parameters = population_parameter_table(); }, 2,
     "error: 273 of the 273 parameters of reachcap are in no -p table (is it the parameter table "
     "of spawnrun?)"},
    {"negative density",
     [](ReachcapBasin& b) { parameter(b.parameters, "coho.winter0.glide.slope2.density") = "-1"; },
     2,
     "error: negative densities; reachcap gives negative capacities: 1 parameter: "
     "coho.winter0.glide.slope2.density -1"},
    {"inverted window",
     [](ReachcapBasin& b) { parameter(b.parameters, "coho.summer0.slope4.min_depth") = "3"; }, 1,
     "warning: windows whose minimum is above their maximum; reachcap admits no reach through "
     "them: 1 window: coho.summer0.slope4 depth 3 to 2"},
    {"breaks not increasing",
     [](ReachcapBasin& b) { parameter(b.parameters, "slope3.slope_break") = ".01"; }, 1,
     "warning: slope class breaks that do not increase"},
    {"area fractions above 1",
     [](ReachcapBasin& b) { parameter(b.parameters, "pool.slope5.area_frac") = ".5"; }, 1,
     "warning: area fractions of a slope class (pool, riffle, glide, cascade) that add up to more "
     "than 1; reachcap weighs densities by them as they are: 1 slope class: slope5 1.1"},
    {"negative width", [](ReachcapBasin& b) { cell(b.geomorphology, 0, "SL_WIDTH") = "-4"; }, 1,
     "warning: negative widths, depths or D50 in the geomorphology table; reachcap uses them as "
     "they are: 1 value: ARC_ID 1 SL_WIDTH -4"},
    {"slope in percent", [](ReachcapBasin& b) { cell(b.geomorphology, 0, "SLOPE") = "2"; }, 1,
     "warning: SLOPE above 1 (is it in percent or degrees? reachcap expects m/m)"},
    {"no spawner capacity anywhere",
     [](ReachcapBasin& b) { parameter(b.parameters, "coho.spawner.max_d50") = "10"; }, 1,
     "warning: no reach gets a SPAWNER_KL above 0; a spawnrun run on this habitat ends with no "
     "fish"},
    // Reach 1 lies in slope class 3, inside every window.
    {"zero weighted density",
     [](ReachcapBasin& b) {
       // All four channel units have to be set to 0, because the density of a slope class is
       // weighed over them and a single usable unit would leave a capacity above 0. Only slope3 is
       // changed, so reach 1 is the only reach named.
       for (const char* unit : {"pool", "riffle", "glide", "cascade"}) {
         parameter(b.parameters, std::string("coho.summer0.") + unit + ".slope3.usable_frac") = "0";
       }
     },
     0,
     "note: reachcap writes SUMMER0_KL 0 for reaches of slope classes whose weighted summer0 "
     "density is 0: 1 reach: ARC_ID 1 (slope3)"},
    {"result is the input", [](ReachcapBasin& b) { b.args[4] = "geo.dbf"; }, 2,
     "error: result table \"geo.dbf\" is also the input table of -i"},
    {"field missing", [](ReachcapBasin& b) { b.geomorphology.fields[4].name = "BFWIDTH"; }, 2,
     "error: -i geo.dbf: missing field BF_WIDTH; reachcap stops with \"DBF Error: Field "
     "\"BF_WIDTH\" not found\""},
};

class CohocheckReachcap : public ::testing::TestWithParam<ReachcapCase> {};

// There is no hook for the written files here: every reachcap fault can be expressed in the
// layouts or the arguments. The parameters are needed even where the fault lies in the
// geomorphology, or their absence would be reported as well.
TEST_P(CohocheckReachcap, FindsTheFaultAndChangesNoFile) {
  const ReachcapCase& c = GetParam();
  ReachcapBasin basin;
  c.fault(basin);
  ScratchDir dir;
  write_layout(dir / "geo.dbf", basin.geomorphology);
  write_layout(dir / "par.dbf", basin.parameters);
  expect_finding(basin.args, dir, c.status, c.finding);
}

INSTANTIATE_TEST_SUITE_P(Basins, CohocheckReachcap, ::testing::ValuesIn(kReachcapCases),
                         case_name<ReachcapCase>);

// The capacities worked by hand from the parameters of model_tables.h:
// reach 1 (class 3) is admitted everywhere; reach 2 has no class; reach 3
// (class 1) has WB_WIDTH 25, above the width window 1 to 20.
TEST(CohocheckReport, ReachcapExactly) {
  // Reach 1 has all four capacities and reach 2 none. Reach 3 lacks SPAWNER_KL and WINTER0_KL
  // through its width, which leaves the counts 1, 2, 1, 2. The zeros make four notes for reach 2
  // and two for reach 3, the six of the last line.
  ScratchDir dir;
  write_layout(dir / "geo.dbf", geomorphology_table());
  write_layout(dir / "par.dbf", habitat_parameter_table());
  const RunResult r =
      run(COHOCHECK_PATH,
          {"-f", "flags.dbf", "reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"},
          dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The six notes begin alike. They come grouped by capacity, and within a group the missing slope
  // class stands before the width window.
  const std::string rule = "note: reachcap writes ";
  EXPECT_EQ(
      r.out,
      "-p par.dbf: 273 records\n"
      "-i geo.dbf: 3 records\n"
      "reaches: 3; capacity above 0: SPAWNER_KL 1, SUMMER0_KL 2, WINTER0_KL 1, SUMMER1_KL 2\n" +
          rule +
          "SPAWNER_KL 0 for reaches whose SLOPE is at or above every slope class "
          "break: 1 reach: ARC_ID 2 SLOPE 0.16\n" +
          rule +
          "SPAWNER_KL 0 for reaches whose WB_WIDTH lies outside the spawner width "
          "window of their slope class: 1 reach: ARC_ID 3 WB_WIDTH 25 (slope1 window 1 to "
          "20)\n" +
          rule +
          "SUMMER0_KL 0 for reaches whose SLOPE is at or above every slope class "
          "break: 1 reach: ARC_ID 2 SLOPE 0.16\n" +
          rule +
          "WINTER0_KL 0 for reaches whose SLOPE is at or above every slope class "
          "break: 1 reach: ARC_ID 2 SLOPE 0.16\n" +
          rule +
          "WINTER0_KL 0 for reaches whose WB_WIDTH lies outside the winter0 width "
          "window of their slope class: 1 reach: ARC_ID 3 WB_WIDTH 25 (slope1 window 1 to "
          "20)\n" +
          rule +
          "SUMMER1_KL 0 for reaches whose SLOPE is at or above every slope class "
          "break: 1 reach: ARC_ID 2 SLOPE 0.16\n"
          "0 errors, 0 warnings, 6 notes\n");
  // FLAGS as wide as the longest list of codes, reach 2's: 4 × 18 + 3.
  const std::vector<DBFFieldDesc> fields = {{"ARC_ID", 'N', 9, 0}, {"FLAGS", 'C', 75, 0}};
  // This text fills the field's 75 characters exactly and needs no blanks after it; a further code
  // would widen the field for every row.
  const std::string slope =
      "SPAWNER_KL=0:SLOPE SUMMER0_KL=0:SLOPE WINTER0_KL=0:SLOPE SUMMER1_KL=0:SLOPE";
  // Two codes of 18 characters and the blank between them make 37, so the comparison below adds 38
  // blanks to fill the field. Reach 1 has no code and is all blanks, but still has its row.
  const std::string width = "SPAWNER_KL=0:WIDTH WINTER0_KL=0:WIDTH";
  EXPECT_EQ(read_table_undated(dir / "flags.dbf"),
            table_bytes(fields, {{"        1", std::string(75, ' ')},
                                 {"        2", slope},
                                 {"        3", width + std::string(75 - width.size(), ' ')}}));
}

// netbuild: a command line with a coefficient table, coef.dbf, of the rows
// of a case; the line layer is not read, so none is written.
using Coefficients = std::vector<std::pair<std::string, std::string>>;

// Unlike the other cases, a fault lies in the coefficient rows or the command line alone, so a
// case is plain data and needs no function.
struct NetbuildCase {
  const char* name;
  // Names and values as written into coef.dbf. When empty, the table is neither written nor named,
  // which lets a case give a -c of its own or none.
  Coefficients coefficients;
  std::vector<std::string> more_args;  // after -c coef.dbf, when the case has rows
  int status;
  // Given without its newline, which the test adds. So the text must be complete, and a finding
  // that goes on after it does not match.
  const char* line;  // a whole line of the report
};

// The arguments every netbuild case shares. The tests copy the list before they append to it, so
// no case sees another's options.
const std::vector<std::string> kNetbuildArgs = {
    "netbuild", "-l", "streams.gpkg", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "oriented.gpkg"};

// A fault that gives two lines takes two entries with the same rows, as the blank TAU_C does: a
// warning for the text and an error for the 0 it is read as, both with status 2. The limits in the
// overflow cases follow from solving alpha × A^beta = 1e16 for A: with 1e12 and -2, A² = 1e-4, so
// the area is 0.01 km².
const NetbuildCase kNetbuildCases[] = {
    {"unknown name",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDHT_B", "0.3"}},
     {},
     2,
     "error: -c coef.dbf record 2: \"BF_WIDHT_B\" is no coefficient; netbuild refuses the table; "
     "did you mean \"BF_WIDTH_B\"?"},
    {"unknown name, none close",
     {{"ALPHA", "2"}},
     {},
     2,
     "error: -c coef.dbf record 1: \"ALPHA\" is no coefficient; netbuild refuses the table"},
    // Each fault on its own line: the lone alpha of the misspelled beta too.
    {"alpha without its beta",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDHT_B", "0.3"}},
     {},
     2,
     "error: -c coef.dbf: BF_WIDTH_A without BF_WIDTH_B; netbuild refuses the table: give both or "
     "neither"},
    {"beta without its alpha",
     {{"WB_DEPTH_B", "0.3"}},
     {},
     2,
     "error: -c coef.dbf: WB_DEPTH_B without WB_DEPTH_A; netbuild refuses the table: give both or "
     "neither"},
    // Three rows of one name are one fault, at its second row.
    {"name given twice",
     {{"TAU_C", "0.05"}, {"MIN_SLOPE", "0"}, {"TAU_C", "0.06"}, {"TAU_C", "1"}},
     {},
     2,
     "error: -c coef.dbf record 3: \"TAU_C\" is given again (first in record 1); netbuild refuses "
     "the table"},
    {"negative minimum slope",
     {{"MIN_SLOPE", "-0.001"}},
     {},
     2,
     "error: -c coef.dbf: MIN_SLOPE is -0.001, not 0 or more; netbuild refuses the table"},
    {"no critical Shields stress",
     {{"TAU_C", "0"}},
     {},
     2,
     "error: -c coef.dbf: TAU_C is 0, not above 0; netbuild refuses the table"},
    {"negative water density",
     {{"WATER_DENSITY", "-1"}},
     {},
     2,
     "error: -c coef.dbf: WATER_DENSITY is -1, not above 0; netbuild refuses the table"},
    {"sediment lighter than water",
     {{"SEDIMENT_DENSITY", "900"}},
     {},
     2,
     "error: -c coef.dbf: SEDIMENT_DENSITY is 900, not above WATER_DENSITY; netbuild refuses the "
     "table"},
    {"water heavier than the default sediment",
     {{"WATER_DENSITY", "3000"}},
     {},
     2,
     "error: -c coef.dbf: SEDIMENT_DENSITY is 2650 (the default), not above WATER_DENSITY; "
     "netbuild refuses the table"},
    // Read as 0, which TAU_C may not be: both said.
    {"blank value",
     {{"TAU_C", ""}},
     {},
     2,
     "warning: -c coef.dbf: VALUE holds blank texts (no value); netbuild reads them as 0: 1 "
     "record: \"TAU_C\" \"\""},
    {"blank value refused",
     {{"TAU_C", ""}},
     {},
     2,
     "error: -c coef.dbf: TAU_C is 0, not above 0; netbuild refuses the table"},
    {"value not a number",
     {{"MIN_SLOPE", "n/a"}},
     {},
     1,
     "warning: -c coef.dbf: VALUE holds texts without digits; netbuild reads them as 0: 1 record: "
     "\"MIN_SLOPE\" \"n/a\""},
    {"decimal comma",
     {{"BF_WIDTH_A", "2,5"}, {"BF_WIDTH_B", "0.3"}},
     {},
     2,
     "error: -c coef.dbf: VALUE holds numbers with a decimal comma; netbuild reads them only up to "
     "the comma: 1 record: \"BF_WIDTH_A\" \"2,5\""},
    {"alpha not above 0",
     {{"SL_WIDTH_A", "-1.3"}, {"SL_WIDTH_B", "0.35"}},
     {},
     1,
     "warning: -c coef.dbf: alpha not above 0; netbuild estimates widths and depths of 0 or below "
     "from it: 1 coefficient: SL_WIDTH_A -1.3"},
    {"beta outside the usual",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "0.6"}, {"BF_DEPTH_A", "0.3"}, {"BF_DEPTH_B", "0.1"}},
     {},
     0,
     "note: -c coef.dbf: beta outside about 0.2 to 0.4, where published fits lie; alpha and beta "
     "are regional: take your region's: 2 coefficients: BF_WIDTH_B 0.6, BF_DEPTH_B 0.1"},
    {"no drainage area",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "0.3"}},
     {"-s", "SLOPE"},
     0,
     "note: neither -A nor -L gives a drainage area; netbuild leaves every width and depth blank"},
    {"no bankfull depth",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "0.3"}},
     {"-A", "AREA"},
     0,
     "note: no -D field, and no estimate of BF_DEPTH for the threshold channel; netbuild leaves "
     "D50 blank"},
    {"table missing",
     {},
     {"-c", "none.dbf"},
     2,
     "error: -c none.dbf: the table does not exist; netbuild stops with \"DBF Error: Unable to "
     "open \"none.dbf\" in mode \"read_only\"\""},
    {"findings over the table",
     {{"TAU_C", "0.05"}},
     {"-f", "coef.dbf"},
     2,
     "error: result table \"coef.dbf\" is also the input table of -c; netbuild refuses the command "
     "line and changes no file"},
    {"result folder missing",
     {{"TAU_C", "0.05"}},
     {"-f", "out/found.gpkg"},
     2,
     "error: -f out/found.gpkg: the folder out does not exist; netbuild cannot create the result"},
    // Widths and depths that no field holds: an infinite alpha is refused
    // with the table; a beta of 500 gives 2 A^500 >= 1e16 above
    // (5e15)^(1/500) = e^(36.148 / 500) = 1.07 km².
    {"infinite alpha",
     {{"BF_WIDTH_A", "1e999"}, {"BF_WIDTH_B", "0.3"}},
     {},
     2,
     "error: -c coef.dbf: BF_WIDTH_A is inf, not a finite number; netbuild refuses the table"},
    {"widths overflow above an area",
     {{"BF_WIDTH_A", "2"}, {"BF_WIDTH_B", "500"}},
     {},
     1,
     "warning: -c coef.dbf: BF_WIDTH_A 2 and BF_WIDTH_B 500 give a BF_WIDTH that no result field "
     "holds (1e16 or more) for drainage areas above 1.07 km²; netbuild stops at a reach of such "
     "an area"},
    // 0.001 A^-2 >= 1e16 below (1e-19)^(1/2) = 3.16e-10 km²: no real reach.
    {"widths of a negative beta fit real areas",
     {{"BF_DEPTH_A", "0.001"}, {"BF_DEPTH_B", "-2"}},
     {},
     0,
     "note: -c coef.dbf: beta outside about 0.2 to 0.4, where published fits lie; alpha and beta "
     "are regional: take your region's: 1 coefficient: BF_DEPTH_B -2"},
    {"negative beta overflows below an area",
     {{"BF_DEPTH_A", "1e12"}, {"BF_DEPTH_B", "-2"}},
     {},
     1,
     "warning: -c coef.dbf: BF_DEPTH_A 1000000000000 and BF_DEPTH_B -2 give a BF_DEPTH that no "
     "result field holds (1e16 or more) for drainage areas below 0.01 km²; netbuild stops at a "
     "reach of such an area"},
    // What netbuild refuses on its command line, from the one definition.
    {"negative snap tolerance",
     {},
     {"-d", "-5"},
     2,
     "error: snap tolerance -5 is below 0; netbuild refuses the command line and changes no file"},
    {"both areas",
     {},
     {"-A", "AREA", "-L", "LOCAL"},
     2,
     "error: give the drainage area with -A or the local area with -L, not both; netbuild refuses "
     "the command line and changes no file"},
    {"negative slope",
     {},
     {"-S", "-0.01"},
     2,
     "error: slope -S -0.01 is below 0; netbuild refuses the command line and changes no file"},
    {"no-data value not a number",
     {},
     {"-n", "-9998", "none"},
     2,
     "error: no-data value -n \"none\" is not a number; netbuild refuses the command line and "
     "changes no file"},
    {"no slope source",
     {},
     {"-A", "AREA"},
     0,
     "note: no -s, -e or -S; netbuild takes each slope from the Z values of the lines, and stops "
     "when the layer has none"},
    {"no coefficient table",
     {},
     {},
     0,
     "note: no coefficient table (-c); netbuild leaves every width and depth blank and uses the "
     "defaults MIN_SLOPE 0.0001, TAU_C 0.047, SEDIMENT_DENSITY 2650, WATER_DENSITY 1000"},
};

class CohocheckNetbuild : public ::testing::TestWithParam<NetbuildCase> {};

// The table is written first, when the case has rows, and the report is then searched for the
// case's line. Results that netbuild would write are only named, so the folder has to end as it
// began, with coef.dbf or with nothing.
TEST_P(CohocheckNetbuild, FindsTheFaultAndChangesNoFile) {
  const NetbuildCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = kNetbuildArgs;
  // Without this condition the case that names none.dbf would pass -c twice, which is refused as a
  // command line before any table is looked at.
  if (!c.coefficients.empty()) {
    write_parameters(dir / "coef.dbf", c.coefficients);
    args.insert(args.end(), {"-c", "coef.dbf"});
  }
  args.insert(args.end(), c.more_args.begin(), c.more_args.end());
  // The newline at the end turns expect_finding's match on the start of a line into a match on the
  // whole line.
  expect_finding(args, dir, c.status, std::string(c.line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Tables, CohocheckNetbuild, ::testing::ValuesIn(kNetbuildCases),
                         case_name<NetbuildCase>);

// Two widths and depths without coefficients, three constants at their
// defaults, an earlier topology table: notes only, and netbuild's own -f.
TEST(CohocheckReport, NetbuildNotesExactly) {
  // The rows are chosen to leave out other notes: every beta lies within 0.2 to 0.4, -L gives a
  // drainage area, and the BF_DEPTH pair allows an estimate of D50. What remains is WB_WIDTH and
  // WB_DEPTH without coefficients and the three constants other than TAU_C.
  ScratchDir dir;
  write_parameters(dir / "coef.dbf", {{"BF_WIDTH_A", "2.7"},
                                      {"BF_WIDTH_B", "0.35"},
                                      {"BF_DEPTH_A", "0.3"},
                                      {"BF_DEPTH_B", "0.25"},
                                      {"SL_WIDTH_A", "1.3"},
                                      {"SL_WIDTH_B", "0.35"},
                                      {"SL_DEPTH_A", "0.12"},
                                      {"SL_DEPTH_B", "0.3"},
                                      {"TAU_C", "0.05"}});
  // An earlier result under the name of netbuild's -t, which gives the note about replacing it.
  // The files of -g and -o do not exist and get no note.
  write_table(dir / "topo.dbf", {{"EARLIER", 'C', 7, 0}}, {{"results"}});
  std::vector<std::string> args = kNetbuildArgs;
  // This -f stands after the program's name and is therefore netbuild's, for its findings.
  // cohocheck's own -f is refused before netbuild.
  args.insert(args.end(), {"-c", "coef.dbf", "-L", "LOCAL", "-f", "found.gpkg"});
  const auto before = folder_snapshot(dir.path());
  const RunResult r = run(COHOCHECK_PATH, args, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "-c coef.dbf: 9 records\n"
            "note: -t topo.dbf: the existing file will be replaced when netbuild succeeds\n"
            "note: -c coef.dbf: no alpha and beta for WB_WIDTH, WB_DEPTH; netbuild leaves these "
            "fields blank\n"
            "note: -c coef.dbf: constants not given, for which netbuild uses its defaults: "
            "MIN_SLOPE 0.0001, SEDIMENT_DENSITY 2650, WATER_DENSITY 1000\n"
            "note: no -s, -e or -S; netbuild takes each slope from the Z values of the lines, and "
            "stops when the layer has none\n"
            "0 errors, 0 warnings, 4 notes\n");
  // found.gpkg must not appear and topo.dbf must keep its earlier contents: cohocheck tells what
  // netbuild would write but writes none of it.
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// Results discarded into one character device (the null device's numbers,
// made in the test's folder): no clash, a note each, as netbuild writes
// them in place.
TEST(CohocheckReport, NetbuildResultsIntoOneDevice) {
  ScratchDir dir;
  // On Linux 1 and 3 are the numbers of the null device. Creating a device node needs privileges
  // that an ordinary user lacks, so the test is skipped, not failed, when the call is refused.
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "only root may make a device node";
  // One path stands for all three results, which for an ordinary file would be a clash. -S gives a
  // slope, so the report needs no note about where slopes come from.
  std::vector<std::string> args{"netbuild", "-l", "streams.gpkg", "-t", "null", "-g",
                                "null",     "-o", "null",         "-S", "0.01"};
  const RunResult r = run(COHOCHECK_PATH, args, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  // Only the line for -g is looked for, with its newline so that it is matched to the end.
  EXPECT_NE(r.out.find("note: -g null: a character device, which netbuild writes in place "
                       "(/dev/null discards the result)\n"),
            std::string::npos)
      << r.out;
  // The colon matters: the totals line contains "0 errors," and would match a search for the bare
  // word.
  EXPECT_EQ(r.out.find("error:"), std::string::npos) << r.out;
}

// None of the tables named here exists, yet each message is about the arguments: the command line
// is judged before any table is opened.
TEST(CohocheckCommandLine, FitsOnlyWithTheProgramsOwnArguments) {
  ScratchDir dir;
  // Each entry pairs the arguments with the reason expected. Where several things are wrong one
  // reason is given: the spawnrun line lacks both -t and -s, and -t is named. After -f, the name
  // of a program is not taken as the option's value, so the value counts as missing.
  const std::pair<std::vector<std::string>, std::string> bad[] = {
      {{}, "name the program to check: reachcap, spawnrun or netbuild"},
      {{"reachcap"}, "missing -i <geomorphology dbf>"},
      {{"reachcap", "-i", "geo.dbf", "-p", "par.dbf"}, "missing -o <coho habitat dbf>"},
      {{"spawnrun", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"},
       "missing -t <topology dbf>"},
      {{"reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf", "-f", "flags.dbf"},
       "-f must come before reachcap and its tables"},
      {{"-f", "reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"},
       "-f needs a value: -f <flags dbf> before reachcap"},
      {{"-f", "a.dbf", "b.dbf", "reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"},
       "cannot check \"b.dbf\": name reachcap, spawnrun or netbuild"},
      {{"cohocheck", "reachcap", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "par.dbf"},
       "cannot check \"cohocheck\": name reachcap, spawnrun or netbuild"},
      {{"--input", "reachcap"}, "unknown option --input"},
      {{"-f"}, "-f needs a value: -f <flags dbf>"},
      {{"netbuild", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "o.gpkg"}, "missing -l <lines>"},
      {{"netbuild", "-l", "s.gpkg", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "o.gpkg", "-c",
        "a.dbf", "-c", "b.dbf"},
       "-c given twice"},
      {{"netbuild", "-l", "s.gpkg", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "o.gpkg", "-p",
        "par.dbf"},
       "unknown option -p"},
      // cohocheck's -f has no rows for netbuild, whose own -f names its findings.
      {{"-f", "flags.dbf", "netbuild", "-l", "s.gpkg", "-t", "topo.dbf", "-g", "geo.dbf", "-o",
        "o.gpkg"},
       "-f writes a flags table for reachcap and spawnrun only: leave it out before netbuild"},
      {{"-f", "netbuild", "-l", "s.gpkg", "-t", "topo.dbf", "-g", "geo.dbf", "-o", "o.gpkg"},
       "-f writes a flags table for reachcap and spawnrun only: leave it out before netbuild"},
  };
  // The empty folder serves all entries, since a refused command line leaves nothing behind.
  for (const auto& [args, reason] : bad) {
    const RunResult r = run(COHOCHECK_PATH, args, dir.path());
    // 255 keeps a refused command line apart from the 0, 1 and 2 of a check that was carried out.
    EXPECT_EQ(r.status, 255);
    // The reason goes to standard error and the usage to standard output. The reason begins with
    // the plain name cohocheck, while the usage shows the path by which the program was started.
    EXPECT_EQ(r.err, "cohocheck: " + reason + "; see cohocheck --help\n");
    EXPECT_EQ(r.out, std::string("usage: ") + COHOCHECK_PATH +
                         " [-f <flags dbf>] reachcap|spawnrun <its arguments> | netbuild <its "
                         "arguments>\n"
                         "reachcap\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p "
                         "<habparams dbf> [...]\n"
                         "spawnrun\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-o <coho pop "
                         "dbf>\n\t-s <scalar coho pop dbf>\n\t-p <coho pop params dbf> [...]\n"
                         "netbuild\n\t-l <lines>\n\t-t <topology dbf>\n\t-g <geomorphology "
                         "dbf>\n\t-o <oriented lines gpkg>\n"
                         "optional:\n\t-y <layer name>\n\t-f <findings gpkg>\n\t-k <id "
                         "field>\n\t-d <snap metres>\n\t-a <outlet ARC_ID> [...]\n\t-x <X,Y> "
                         "[...]\n\t-e <dem>\n\t-A <area field>\n\t-L <local area field>\n\t-s "
                         "<slope field>\n\t-D <D50 field>\n\t-c <coefficients dbf>\n\t-u <metres "
                         "per unit>\n\t-z <no-channel filter>\n\t-w <left-out filter>"
                         "\n\t-n <no-data value> [...]\n\t-S <slope>\n");
  }
  // Checked once after all entries: no flags.dbf or a.dbf may have been made by the command lines
  // that named one.
  EXPECT_TRUE(folder_snapshot(dir.path()).empty());
}

}  // namespace
