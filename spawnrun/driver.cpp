#include "spawnrun/driver.h"

#include <iostream>
#include <utility>

#include "cmdline/command_line.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"

const char kSpawnrunUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-o <coho pop dbf>"
    "\n\t-s <scalar coho pop dbf>\n\t-p <coho pop params dbf> [...]";

namespace {

const DBFFieldDesc kPopulationFields[] = {
    {"ARC_ID", 'N', 9, 0},    {"LENGTH", 'N', 9, 3},    {"REDD", 'N', 13, 5},
    {"FRY", 'N', 13, 5},      {"JUVENILE", 'N', 13, 5}, {"SMOLT", 'N', 13, 5},
};

const DBFFieldDesc kCycleFields[] = {
    {"CYCLE", 'N', 9, 0},       {"REDD", 'N', 16, 2},  {"FRY", 'N', 16, 2},
    {"JUVENILE", 'N', 16, 2},   {"SMOLT", 'N', 16, 2}, {"PRODUCTION", 'N', 16, 2},
    {"SPAWNER", 'N', 16, 2},
};

StreamNetwork read_network(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<TopologyRecord> rows(table);
  TopologyRecord row;
  int32_t next = 0;
  return StreamNetwork::build(size_t(rows.size()), [&]() -> const TopologyRecord& {
    rows.read(next++, row);
    return row;
  });
}

// Copies every habitat row into the element of the arc it names; a later row
// for the same arc replaces an earlier one. A row that names no arc of the
// network is skipped rather than handed to a neighbouring arc.
void read_habitat(const std::string& path, const StreamNetwork& network,
                  ArcVector<CapacityRecord>& habitat) {
  DBFTable table(path, read_only);
  TypedTable<CapacityRecord> rows(table);
  CapacityRecord row;
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, row);
    if (const Arc* arc = network.find(row.ARC_ID)) habitat.at(*arc) = row;
  }
}

int fail(const std::string& message) {
  std::cerr << message << '\n' << std::flush;
  return 1;
}

}  // namespace

int spawnrun_main(int argc, char** argv) {
  try {
    const CommandLine command_line(argc, argv);
    // argv[0] is null when there are no arguments at all.
    if (!matches_or_show_usage(command_line, argv[0], kSpawnrunUsage, std::cout)) return -1;

    ParameterSet parameters;
    for (const std::string& path : command_line.values("-p")) parameters.load(path);

    const StreamNetwork network = read_network(command_line.first("-t"));
    ArcVector<CapacityRecord> habitat(network, CapacityRecord{});
    read_habitat(command_line.first("-i"), network, habitat);

    DBFTable population_table(command_line.first("-o"), create_new);
    for (const DBFFieldDesc& field : kPopulationFields) population_table.add_field(field);
    TypedTable<PopulationRecord> population(population_table);

    DBFTable cycle_table(command_line.first("-s"), create_new);
    for (const DBFFieldDesc& field : kCycleFields) cycle_table.add_field(field);
    TypedTable<CycleRecord> cycles(cycle_table);

    {
      const LifeCycleModel model(std::move(habitat), parameters);
      for (const PopulationRecord& result : model.results()) population.append(result);
      for (const CycleRecord& cycle : model.cycles()) cycles.append(cycle);
    }

    // Closed here rather than by the destructors, so that a table that cannot
    // be completed (a full disk) is reported instead of passing as success.
    cycles.flush();
    cycle_table.close();
    population.flush();
    population_table.close();
    return 0;
  } catch (const command_line_exception& e) {
    return fail(e.report());
  } catch (const DBFException& e) {
    return fail(e.message());
  } catch (const missing_parameter_exception& e) {
    return fail(e.message());
  } catch (const bad_parameter_exception& e) {
    return fail(e.message());
  }
}
