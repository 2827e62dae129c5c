#include "reachcap/driver.h"

#include <iostream>

#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "program/program.h"
#include "reachcap/habitat_parameters.h"
#include "reachcap/reach_capacity.h"
#include "reachcap/records.h"

int reachcap_main(int argc, char** argv) {
  const ProgramInfo info{"reachcap", kReachcapUsage, kReachcapHelp, false};
  return run_program(argc, argv, info, [](const CommandLine& command_line) {
    ParameterSet parameters;
    for (const std::string& path : command_line.values("-p")) parameters.load(path);

    DBFTable geomorphology_table(command_line.first("-i"), read_only);
    TypedTable<GeomorphologyRecord> geomorphology(geomorphology_table);

    DBFTable habitat_table(command_line.first("-o"), create_new);
    for (const DBFFieldDesc& field : kHabitatFields) habitat_table.add_field(field);
    TypedTable<HabitatRecord> habitat(habitat_table);

    const HabitatParameters habitat_parameters(parameters);

    GeomorphologyRecord reach;
    for (int32_t i = 0; i < geomorphology.size(); ++i) {
      geomorphology.read(i, reach);
      habitat.append(reach_capacity(habitat_parameters, reach));
    }

    // Closed here rather than by the destructor, so that a table that cannot
    // be completed (a full disk) is reported instead of passing as success.
    habitat.flush();
    habitat_table.close();
    return 0;
  });
}
