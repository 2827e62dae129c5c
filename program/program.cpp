#include "program/program.h"

#include <cstring>
#include <iostream>

std::string version_line(const ProgramInfo& info) {
  return std::string(info.name) + " " + COHO_VERSION + "\n";
}

int report_failure(const ProgramInfo& info, const std::string& message) {
  if (info.name_in_messages) std::cerr << info.name << ": ";
  std::cerr << message << '\n' << std::flush;
  return kExitFailure;
}

namespace program_internal {

int preamble(int argc, char** argv, const CommandLine& command_line, const ProgramInfo& info) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << info.help << std::flush;
    return kExitSuccess;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << version_line(info) << std::flush;
    return kExitSuccess;
  }
  if (info.fits != nullptr) {
    if (info.fits(argc, argv)) return -1;
    std::cout << usage_line(argv[0], info.usage) << std::flush;
    return kExitUsage;
  }
  // argv[0] is null when there are no arguments at all.
  if (!matches_or_show_usage(command_line, argv[0], info.usage, info.optional, std::cout)) return kExitUsage;
  return -1;
}

}  // namespace program_internal
