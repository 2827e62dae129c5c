#include "reachcap/driver.h"

#include <iostream>

#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "program/program.h"
#include "reachcap/habitat_parameters.h"
#include "reachcap/reach_capacity.h"
#include "reachcap/records.h"

namespace {

// The habitat table's ARC_ID and LENGTH fields, fitted to every record the
// geomorphology table holds. A record that cannot be read is left to the
// main pass, which reports it at the point of the run where it always has.
HabitatKeyFields fit_keys(DBFTable& geomorphology) {
  HabitatKeyFields keys;
  try {
    TypedTable<ArcKeyRecord> rows(geomorphology);
    ArcKeyRecord row;
    for (int32_t i = 0; i < rows.size(); ++i) {
      rows.read(i, row);
      keys.arc_id.fit(row.ARC_ID);
      keys.length.fit(row.LENGTH);
    }
  } catch (const DBFException&) {
  }
  return keys;
}

}  // namespace

int reachcap_main(int argc, char** argv) {
  const ProgramInfo info{"reachcap", kReachcapUsage, kReachcapHelp, false};
  return run_program(argc, argv, info, [](const CommandLine& command_line) {
    std::vector<TablePath> inputs = {{"-i", command_line.first("-i")}};
    for (const std::string& path : command_line.values("-p")) inputs.push_back({"-p", path});
    check_result_paths(inputs, {{"-o", command_line.first("-o")}});

    ParameterSet parameters;
    for (const std::string& path : command_line.values("-p")) parameters.load(path);

    DBFTable geomorphology_table(command_line.first("-i"), read_only);
    TypedTable<GeomorphologyRecord> geomorphology(geomorphology_table);

    const HabitatKeyFields keys = fit_keys(geomorphology_table);

    // Written aside and put in place only when complete.
    StagedTable habitat_table(command_line.first("-o"));
    for (const DBFFieldDesc& field : habitat_layout(keys)) habitat_table.table().add_field(field);
    TypedTable<HabitatRecord> habitat(habitat_table.table());

    const HabitatParameters habitat_parameters(parameters);

    GeomorphologyRecord reach;
    for (int32_t i = 0; i < geomorphology.size(); ++i) {
      geomorphology.read(i, reach);
      habitat.append(reach_capacity(habitat_parameters, reach));
    }

    // Completed here, so that a table that cannot be (a full disk) is
    // reported instead of passing as success.
    habitat.flush();
    habitat_table.commit();
    return 0;
  });
}
