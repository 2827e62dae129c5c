// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The command line netbuild accepts and the tables it names, apart from
// netbuild's entry code, for the programs whose command lines embed
// netbuild's (cohocheck netbuild).
#ifndef STREAMLAYER_NETBUILD_USAGE_H_
#define STREAMLAYER_NETBUILD_USAGE_H_

#include <limits>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "dbf/result_paths.h"

// The options netbuild requires, and those it may leave out; its usage
// line shows both.
extern const char kNetbuildUsage[];
extern const char kNetbuildOptional[];

// The value of an option netbuild takes once, or "" when it is not given:
// netbuild takes an empty value as the option left out.
std::string netbuild_option(const CommandLine& line, const char* option);

// The files netbuild reads on line, in the order its same-file guard takes
// them: -l, then -e and -c when given (netbuild_option not empty).
std::vector<TablePath> netbuild_inputs(const CommandLine& line);

// The files it writes: -t, -g, -o, then -f when given.
std::vector<TablePath> netbuild_results(const CommandLine& line);

// The settings netbuild takes from its command line beside the files.
struct NetbuildSettings {
  double tolerance = 0;        // -d, metres, 0 or more
  double metres_per_unit = 0;  // -u, metres per unit of the layer, above 0; 0 when not given
  // -S: the slope of each reach that no other source gives one, m of drop
  // per m of channel; NaN when not given.
  double slope = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> no_data;  // -n: the values that stand for no value in a field
};

// Reads the settings of line as netbuild does, into *settings (when not
// null). Returns the first fault netbuild refuses the command line for, as
// the one line it prints ("snap tolerance -5 is below 0", "give the
// drainage area with -A or the local area with -L, not both", "-t names no
// file: give a path"), or "" when there is none. The one definition that
// netbuild and cohocheck netbuild share.
std::string read_netbuild_settings(const CommandLine& line, NetbuildSettings* settings);

// The whole command line of netbuild, read once. An optional value that
// is not given, or given empty, is "" (netbuild_option).
struct NetbuildOptions {
  NetbuildSettings settings;
  std::string lines, topology, geomorphology, oriented;  // -l, -t, -g, -o
  std::string findings, dem, coefficients;               // -f, -e, -c
  std::string layer, id_field;                           // -y, -k
  std::string no_channel, left_out;                      // -z, -w: attribute filters
  std::string area_option;              // "-A" (drainage area) or "-L" (local area), "" for neither
  std::string area_field;               // the field area_option names
  std::string slope_field, d50_field;   // -s, -D
  std::vector<std::string> outlet_ids;  // -a, as typed (outlet ARC_IDs)
  std::vector<std::string> outlet_points;  // -x, as typed ("X,Y")
  std::vector<TablePath> inputs;           // netbuild_inputs
  std::vector<TablePath> results;          // netbuild_results
};

// Reads line into *options: the first fault read_netbuild_settings finds,
// or "" with *options set.
std::string read_netbuild_options(const CommandLine& line, NetbuildOptions* options);

#endif  // STREAMLAYER_NETBUILD_USAGE_H_
