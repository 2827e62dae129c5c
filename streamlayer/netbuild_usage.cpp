#include "streamlayer/netbuild_usage.h"

const char kNetbuildUsage[] =
    "\n\t-l <lines>\n\t-t <topology dbf>\n\t-g <geomorphology dbf>\n\t-o <oriented lines gpkg>";
const char kNetbuildOptional[] =
    "\n\t-y <layer name>\n\t-f <findings gpkg>\n\t-k <id field>\n\t-d <snap metres>"
    "\n\t-a <outlet ARC_ID> [...]\n\t-x <X,Y> [...]\n\t-e <dem>\n\t-A <area field>"
    "\n\t-L <local area field>\n\t-s <slope field>\n\t-D <D50 field>"
    "\n\t-c <coefficients dbf>\n\t-u <metres per unit>"
    "\n\t-z <no-channel filter>\n\t-w <left-out filter>";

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
  return with_optional(line, {{"-l", line.first("-l")}}, {"-e", "-c"});
}

std::vector<TablePath> netbuild_results(const CommandLine& line) {
  return with_optional(
      line, {{"-t", line.first("-t")}, {"-g", line.first("-g")}, {"-o", line.first("-o")}}, {"-f"});
}
