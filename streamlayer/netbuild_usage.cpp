/*
 * Turns a parsed netbuild command line into checked values and lists of files. Faults travel as
 * text: an empty string means success, and anything else is the message to print.
 * read_netbuild_options runs read_netbuild_settings first and copies names, filters and path lists
 * only once that finds no fault. Both fill a local struct and hand it over at the end, so a
 * refused line leaves the caller's struct as it was.
 */
#include "streamlayer/netbuild_usage.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

const char kNetbuildUsage[] =
    "\n\t-l <lines>\n\t-t <topology dbf>\n\t-g <geomorphology dbf>\n\t-o <oriented lines gpkg>";
const char kNetbuildOptional[] =
    "\n\t-y <layer name>\n\t-f <findings gpkg>\n\t-k <id field>\n\t-d <snap metres>"
    "\n\t-a <outlet ARC_ID> [...]\n\t-x <X,Y> [...]\n\t-e <dem>\n\t-A <area field>"
    "\n\t-L <local area field>\n\t-s <slope field>\n\t-D <D50 field>"
    "\n\t-c <coefficients dbf>\n\t-u <metres per unit>"
    "\n\t-z <no-channel filter>\n\t-w <left-out filter>"
    "\n\t-n <no-data value> [...]"
    "\n\t-S <slope>";

std::string netbuild_option(const CommandLine& line, const char* option) {
  return line.has(option) ? line.first(option) : std::string();
}

namespace {

// paths, then each of optional that line gives a path.
std::vector<TablePath> with_optional(const CommandLine& line, std::vector<TablePath> paths,
                                     const std::vector<const char*>& optional) {
  for (const char* option : optional) {
    const std::string path = netbuild_option(line, option);
    if (!path.empty()) paths.push_back({option, path});
  }
  return paths;
}

}  // namespace

std::vector<TablePath> netbuild_inputs(const CommandLine& line) {
  // Reads -l without asking has first, so it relies on the line carrying that option; -e and -c
  // drop out when absent or empty.
  return with_optional(line, {{"-l", line.first("-l")}}, {"-e", "-c"});
}

std::vector<TablePath> netbuild_results(const CommandLine& line) {
  return with_optional(
      line, {{"-t", line.first("-t")}, {"-g", line.first("-g")}, {"-o", line.first("-o")}}, {"-f"});
}

namespace {

// The finite number text spells out whole, as netbuild reads option values;
// false otherwise, with *fault "<what> \"<text>\" is not a number".
bool read_number(const std::string& text, const std::string& what, double* value,
                 std::string* fault) {
  const char* begin = text.c_str();
  char* end = nullptr;
  *value = std::strtod(begin, &end);
  // strtod stops at the first character it cannot use, so "12m" ends after 2 of 3 characters and
  // is refused. Empty text needs its own test, since there end equals begin + 0. The isfinite test
  // turns away "inf", "nan" and overflow such as "1e999".
  if (text.empty() || end != begin + text.size() || !std::isfinite(*value)) {
    *fault = what + " \"" + text + "\" is not a number";
    return false;
  }
  return true;
}

}  // namespace

std::string read_netbuild_settings(const CommandLine& line, NetbuildSettings* settings) {
  NetbuildSettings s;
  std::string fault;
  // Every path netbuild names: an empty one is no file.
  for (const char* option : {"-l", "-t", "-g", "-o"}) {
    // Only an option that is present is tested here; a missing one passes without a fault.
    if (line.has(option) && line.first(option).empty()) {
      return std::string(option) + " names no file: give a path";
    }
  }
  // Presence counts, not content: -A with an empty value beside -L is refused too.
  if (line.has("-A") && line.has("-L")) {
    return "give the drainage area with -A or the local area with -L, not both";
  }
  if (line.has("-d")) {
    if (!read_number(line.first("-d"), "snap tolerance", &s.tolerance, &fault)) return fault;
    if (s.tolerance < 0) return "snap tolerance " + line.first("-d") + " is below 0";
  }
  if (line.has("-u")) {
    if (!read_number(line.first("-u"), "metres per unit", &s.metres_per_unit, &fault)) {
      return fault;
    }
    // Zero is refused because the field's default of 0 means the option was not given.
    if (!(s.metres_per_unit > 0)) return "metres per unit " + line.first("-u") + " is not above 0";
  }
  if (line.has("-S")) {
    if (!read_number(line.first("-S"), "slope -S", &s.slope, &fault)) return fault;
    if (s.slope < 0) return "slope -S " + line.first("-S") + " is below 0";
  }
  if (line.has("-n")) {
    for (const std::string& text : line.values("-n")) {
      double value = 0;
      if (!read_number(text, "no-data value -n", &value, &fault)) return fault;
      s.no_data.push_back(value);
    }
  }
  // A null settings lets a caller check the line without keeping the values.
  if (settings != nullptr) *settings = s;
  return "";
}

std::string read_netbuild_options(const CommandLine& line, NetbuildOptions* options) {
  // Unlike settings above, options must not be null.
  NetbuildOptions o;
  const std::string fault = read_netbuild_settings(line, &o.settings);
  if (!fault.empty()) return fault;
  o.lines = line.first("-l");
  o.topology = line.first("-t");
  o.geomorphology = line.first("-g");
  o.oriented = line.first("-o");
  o.findings = netbuild_option(line, "-f");
  o.dem = netbuild_option(line, "-e");
  o.coefficients = netbuild_option(line, "-c");
  o.layer = netbuild_option(line, "-y");
  o.id_field = netbuild_option(line, "-k");
  o.no_channel = netbuild_option(line, "-z");
  o.left_out = netbuild_option(line, "-w");
  // At most one of the two is present by now, as read_netbuild_settings refuses both together. An
  // empty field name leaves area_option and area_field both "".
  for (const char* option : {"-A", "-L"}) {
    const std::string field = netbuild_option(line, option);
    if (field.empty()) continue;
    o.area_option = option;
    o.area_field = field;
  }
  o.slope_field = netbuild_option(line, "-s");
  o.d50_field = netbuild_option(line, "-D");
  if (line.has("-a")) o.outlet_ids = line.values("-a");
  if (line.has("-x")) o.outlet_points = line.values("-x");
  o.inputs = netbuild_inputs(line);
  o.results = netbuild_results(line);
  *options = std::move(o);
  return "";
}
