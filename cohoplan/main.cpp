// cohoplan: planning on the life-cycle model. Its mode value writes, for
// every arc, the exact derivatives of a cycle-table total averaged over
// cycles 10 to 19 with respect to the arc's four habitat values.
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/table_options.h"
#include "cohoplan/help.h"
#include "dbf/block_append.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "plan/habitat_values.h"
#include "plan/value_records.h"
#include "program/program.h"
#include "spawnrun/habitat_table.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/topology_table.h"
#include "sweep/settling.h"

namespace {

const char kValueUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-p <coho pop params dbf> [...]"
    "\n\t-o <values dbf>";
const char kValueOptional[] = "\n\t-y <field>\n\t-s <summary dbf>";
// The usage line of a command line without its mode.
const std::string kModeUsage = std::string("value") + kValueUsage;

const TableOptions kValueTables = {{"-t", "-i", "-p"}, {"-o", "-s"}};

// What a value command line asks for.
struct ValueOptions {
  explicit ValueOptions(const CommandLine& line)
      : topology(line.first("-t")),
        habitat(line.first("-i")),
        parameters(line.values("-p")),
        values(line.first("-o")),
        summary(line.has("-s") ? line.first("-s") : "") {
    if (line.has("-y") && !objective_named(line.first("-y"), &objective))
      throw usage_mismatch{
          "-y names a total of the cycle table: REDD, FRY, JUVENILE, SMOLT, "
          "PRODUCTION or SPAWNER, not \"" +
          line.first("-y") + "\""};
  }
  std::string topology, habitat;
  std::vector<std::string> parameters;
  std::string values, summary;  // summary "" without -s
  Objective objective = Objective::kSpawner;
};

// The values table's ARC_ID and LENGTH fields, fitted to the arcs.
PopulationKeyFields fit_keys(const StreamNetwork& network) {
  PopulationKeyFields keys;
  for (const double arc_id : network.arc_ids()) keys.arc_id.fit(arc_id);
  for (const double length : network.lengths()) keys.length.fit(length);
  return keys;
}

int value(const CommandLine& line) {
  check_table_paths(line, kValueTables);
  const ValueOptions options(line);

  ParameterSet parameters;
  for (const std::string& path : options.parameters) parameters.load(path);
  // The tables are read as spawnrun reads them, with its messages.
  ArcArray<TopologyRecord> topology = read_topology(options.topology);
  HabitatReader habitat_reader(options.habitat);
  ArcArray<std::int32_t> row_positions;
  const StreamNetwork network = StreamNetwork::from_rows(std::move(topology), &row_positions);
  const HabitatColumns habitat = habitat_reader.place(network, row_positions);
  ArcArray<std::int32_t>().swap(row_positions);

  // Both results are written aside and put in place only when both are
  // complete.
  StagedTable values_table(options.values);
  for (const DBFFieldDesc& field : value_layout(fit_keys(network)))
    values_table.table().add_field(field);
  TypedTable<ValueRecord> values_rows(values_table.table());
  std::unique_ptr<StagedTable> summary_table;
  if (!options.summary.empty()) {
    summary_table = std::make_unique<StagedTable>(options.summary);
    for (const DBFFieldDesc& field : value_summary_layout())
      summary_table->table().add_field(field);
  }

  const HabitatValues values = habitat_values(network, habitat, parameters, options.objective);
  check_finite(network, values);
  append_in_blocks(values_rows, network.size(),
                   [&](std::size_t i) { return value_row(network, habitat, values, i); });
  values_rows.flush();
  std::vector<StagedTable*> tables{&values_table};
  if (summary_table) {
    TypedTable<ValueSummaryRecord> summary(summary_table->table());
    summary.append(value_summary(network, habitat, values, options.objective));
    summary.flush();
    tables.push_back(summary_table.get());
  }
  commit_all(tables);
  if (still_growing(values.cycles))
    std::cerr << "cohoplan: warning: " << growing_population_text(values.cycles) << '\n';
  return 0;
}

// Why the arguments after the mode value do not fit its usage; "" when
// they do.
std::string value_mismatch(int argc, char** argv) {
  return CommandLine(argc, argv).mismatch(kValueUsage, kValueOptional);
}

// A command line without a mode: names the mode.
std::string no_mode(int argc, char** argv) {
  if (argc < 2) return "name the mode: cohoplan value";
  if (argv[1][0] == '-') return std::string("unknown option ") + argv[1];
  return std::string("\"") + argv[1] + "\" is no mode of cohoplan; the mode is value";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "value") == 0) {
    // The mode's own command line: the arguments after the mode.
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    const ProgramInfo info{"cohoplan", kModeUsage.c_str(), kCohoplanHelp,
                           true,       kValueOptional,     value_mismatch};
    return run_program<bad_parameter_exception>(int(args.size()) - 1, args.data(), info, value);
  }
  const ProgramInfo info{"cohoplan", kModeUsage.c_str(), kCohoplanHelp,
                         true,       kValueOptional,     no_mode};
  return run_program(argc, argv, info, [](const CommandLine&) { return 0; });
}
