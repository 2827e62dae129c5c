#include "reachcap/driver.h"

#include <iostream>

#include "cmdline/command_line.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "reachcap/habitat_parameters.h"
#include "reachcap/reach_capacity.h"
#include "reachcap/records.h"

const char kReachcapUsage[] =
    "\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p <habparams dbf> [...]";

namespace {

const DBFFieldDesc kHabitatFields[] = {
    {"ARC_ID", 'N', 9, 0},      {"LENGTH", 'N', 9, 3},      {"SPAWNER_KL", 'N', 13, 5},
    {"EGG_GRAV_R", 'N', 13, 5}, {"SUMMER0_KL", 'N', 13, 5}, {"WINTER0_KL", 'N', 13, 5},
    {"SUMMER1_KL", 'N', 13, 5},
};

int fail(const std::string& message) {
  std::cerr << message << '\n' << std::flush;
  return 1;
}

}  // namespace

int reachcap_main(int argc, char** argv) {
  try {
    const CommandLine command_line(argc, argv);
    // argv[0] is null when there are no arguments at all.
    if (!matches_or_show_usage(command_line, argv[0], kReachcapUsage, std::cout)) return -1;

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
  } catch (const command_line_exception& e) {
    return fail(e.report());
  } catch (const DBFException& e) {
    return fail(e.message());
  } catch (const missing_parameter_exception& e) {
    return fail(e.message());
  }
}
