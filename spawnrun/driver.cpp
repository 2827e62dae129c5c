#include "spawnrun/driver.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <utility>

#include "dbf/block_append.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "program/program.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/habitat_table.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"

namespace {

// The per-arc result table's ARC_ID and LENGTH fields, fitted to the arcs,
// whose values the results carry.
PopulationKeyFields fit_keys(const StreamNetwork& network) {
  PopulationKeyFields keys;
  for (const double arc_id : network.arc_ids()) keys.arc_id.fit(arc_id);
  for (const double length : network.lengths()) keys.length.fit(length);
  return keys;
}

// What spawnrun holds per arc at its peak, about: the network, the
// capacities and the model's stage arrays (measured with bench/scale.sh).
constexpr double kBytesPerArc = 117;

// The message for a run that ran out of memory, with the arcs the topology
// table at path holds and the memory they need, when its header can say.
std::string not_enough_memory(const std::string& path) {
  try {
    const DBFTable topology(path, read_only);
    const double megabytes = std::ceil(topology.record_count() * kBytesPerArc / 1e6);
    return "not enough memory for " + std::to_string(topology.record_count()) + " arcs (about " +
           std::to_string(int64_t(megabytes)) + " MB needed)";
  } catch (...) {
    return "not enough memory";
  }
}

void run(const CommandLine& command_line) {
  check_table_paths(command_line, kSpawnrunTables);

  ParameterSet parameters;
  for (const std::string& path : command_line.values("-p")) parameters.load(path);

  // The habitat table is read while the network is built, once the
  // topology table has been read: a failure of the topology table is
  // reported first, as when the tables are read one after the other.
  ArcArray<TopologyRecord> topology = read_topology(command_line.first("-t"));
  HabitatReader habitat_reader(command_line.first("-i"));
  ArcArray<std::int32_t> row_positions;
  const StreamNetwork network = StreamNetwork::from_rows(std::move(topology), &row_positions);
  HabitatColumns habitat = habitat_reader.place(network, row_positions);
  ArcArray<std::int32_t>().swap(row_positions);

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
    const LifeCycleModel model(network, std::move(habitat), parameters);
    // The cycles' working arrays are kept for arrays that are no longer
    // made; the results' file pages can take them instead of fresh ones.
    arc_blocks::release();
    append_in_blocks(population, model.size(), [&](std::size_t i) { return model.result(i); });
    for (const CycleRecord& cycle : model.cycles()) cycles.append(cycle);
  }

  // Completed here, so that a table that cannot be (a full disk) is
  // reported instead of passing as success.
  cycles.flush();
  population.flush();
  commit_all({&cycle_table, &population_table});
}

}  // namespace

int spawnrun_main(int argc, char** argv) {
  const ProgramInfo info{"spawnrun", kSpawnrunUsage, kSpawnrunHelp, false};
  return run_program<bad_parameter_exception>(
      argc, argv, info, [](const CommandLine& command_line) {
        // The results being written are removed as the failure unwinds, before
        // the message is made.
        try {
          run(command_line);
        } catch (const std::bad_alloc&) {
          throw program_failure{not_enough_memory(command_line.first("-t"))};
        }
        return 0;
      });
}
