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

// Gives table, new and without fields, the habitat table's fields with the
// ARC_ID and LENGTH fields of keys, and appends one habitat record per
// geomorphology record, fitting keys to each. Returns whether those fields
// held every value; when not, keys has grown to hold them all.
bool write_habitat(TypedTable<GeomorphologyRecord>& geomorphology,
                   const HabitatParameters& parameters, HabitatKeyFields& keys, DBFTable& table) {
  const std::vector<DBFFieldDesc> layout = habitat_layout(keys);
  for (const DBFFieldDesc& field : layout) table.add_field(field);
  TypedTable<HabitatRecord> habitat(table);
  GeomorphologyRecord reach;
  for (int32_t i = 0; i < geomorphology.size(); ++i) {
    geomorphology.read(i, reach);
    keys.arc_id.fit(reach.ARC_ID);
    keys.length.fit(reach.LENGTH);
    habitat.append(reach_capacity(parameters, reach));
  }
  habitat.flush();
  return keys.arc_id.field().width == layout[0].width &&
         keys.length.field().width == layout[1].width;
}

}  // namespace

int reachcap_main(int argc, char** argv) {
  const ProgramInfo info{"reachcap", kReachcapUsage, kReachcapHelp, false};
  return run_program(argc, argv, info, [](const CommandLine& command_line) {
    check_table_paths(command_line, kReachcapTables);

    ParameterSet parameters;
    for (const std::string& path : command_line.values("-p")) parameters.load(path);

    DBFTable geomorphology_table(command_line.first("-i"), read_only);
    TypedTable<GeomorphologyRecord> geomorphology(geomorphology_table);

    // Written aside and put in place only when complete.
    StagedTable habitat_table(command_line.first("-o"));
    const HabitatParameters habitat_parameters(parameters);

    // The usual ARC_ID and LENGTH fields hold the values of nearly every
    // table, which is so read only once. A wider value has the table written
    // again, with fields that hold every value.
    HabitatKeyFields keys;
    if (!write_habitat(geomorphology, habitat_parameters, keys, habitat_table.table())) {
      habitat_table.restart();
      write_habitat(geomorphology, habitat_parameters, keys, habitat_table.table());
    }

    // Completed here, so that a table that cannot be (a full disk) is
    // reported instead of passing as success.
    habitat_table.commit();
    return 0;
  });
}
