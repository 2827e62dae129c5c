#include "spawnrun/driver.h"

#include <future>
#include <iostream>
#include <utility>

#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "program/program.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"

namespace {

// Every row of the habitat table, in table order.
ArcArray<CapacityRecord> read_habitat_rows(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<CapacityRecord> rows(table);
  ArcArray<CapacityRecord> read(size_t(rows.size()));
  for (int32_t i = 0; i < rows.size(); ++i) rows.read(i, read[size_t(i)]);
  return read;
}

// Copies every habitat row into the element of the arc it names; a later row
// for the same arc replaces an earlier one. A row that names no arc of the
// network is skipped rather than handed to a neighbouring arc.
void attach_habitat(const ArcArray<CapacityRecord>& rows, const StreamNetwork& network,
                    ArcVector<CapacityRecord>& habitat) {
  for (const CapacityRecord& row : rows) {
    if (const Arc* arc = network.find(row.ARC_ID)) habitat.at(*arc) = row;
  }
}

// The per-arc result table's ARC_ID and LENGTH fields, fitted to the arcs,
// whose values the results carry.
PopulationKeyFields fit_keys(const StreamNetwork& network) {
  PopulationKeyFields keys;
  for (const Arc& arc : network.arcs()) {
    keys.arc_id.fit(arc.ARC_ID);
    keys.length.fit(arc.LENGTH);
  }
  return keys;
}

}  // namespace

int spawnrun_main(int argc, char** argv) {
  const ProgramInfo info{"spawnrun", kSpawnrunUsage, kSpawnrunHelp, false};
  return run_program<bad_parameter_exception>(argc, argv, info, [](const CommandLine& command_line) {
    std::vector<TablePath> inputs = {{"-t", command_line.first("-t")},
                                     {"-i", command_line.first("-i")}};
    for (const std::string& path : command_line.values("-p")) inputs.push_back({"-p", path});
    check_result_paths(inputs, {{"-o", command_line.first("-o")}, {"-s", command_line.first("-s")}});

    ParameterSet parameters;
    for (const std::string& path : command_line.values("-p")) parameters.load(path);

    // The habitat table is read on a second thread, when one can be had,
    // while this one builds the network. A failure of the topology table is
    // reported first, as when the tables are read one after the other; get()
    // raises the habitat table's own.
    std::future<ArcArray<CapacityRecord>> habitat_rows =
        std::async(std::launch::async | std::launch::deferred, read_habitat_rows,
                   command_line.first("-i"));
    const StreamNetwork network = read_network(command_line.first("-t"));
    ArcVector<CapacityRecord> habitat(network, CapacityRecord{});
    attach_habitat(habitat_rows.get(), network, habitat);

    // Both results are written aside and put in place only when both are
    // complete.
    StagedTable population_table(command_line.first("-o"));
    for (const DBFFieldDesc& field : population_layout(fit_keys(network)))
      population_table.table().add_field(field);
    TypedTable<PopulationRecord> population(population_table.table());

    StagedTable cycle_table(command_line.first("-s"));
    for (const DBFFieldDesc& field : cycle_layout()) cycle_table.table().add_field(field);
    TypedTable<CycleRecord> cycles(cycle_table.table());

    {
      const LifeCycleModel model(std::move(habitat), parameters);
      for (const PopulationRecord& result : model.results()) population.append(result);
      for (const CycleRecord& cycle : model.cycles()) cycles.append(cycle);
    }

    // Completed here, so that a table that cannot be (a full disk) is
    // reported instead of passing as success.
    cycles.flush();
    population.flush();
    commit_all({&cycle_table, &population_table});
    return 0;
  });
}
