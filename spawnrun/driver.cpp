#include "spawnrun/driver.h"

#include <iostream>

#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "program/program.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"

namespace {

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

}  // namespace

int spawnrun_main(int argc, char** argv) {
  const ProgramInfo info{"spawnrun", kSpawnrunUsage, kSpawnrunHelp, false};
  return run_program<bad_parameter_exception>(argc, argv, info, [](const CommandLine& command_line) {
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
      const LifeCycleModel model(habitat, parameters);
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
  });
}
