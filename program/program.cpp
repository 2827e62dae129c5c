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
  const std::string reason = info.mismatch != nullptr
                                ? info.mismatch(argc, argv)
                                : command_line.mismatch(info.usage, info.optional);
  if (reason.empty()) return -1;
  // argv[0] is null when there are no arguments at all.
  return report_mismatch(info, argc > 0 ? argv[0] : nullptr, reason);
}

int report_mismatch(const ProgramInfo& info, const char* program_path, const std::string& reason) {
  if (info.name_in_messages) std::cerr << info.name << ": ";
  std::cerr << mismatch_line(reason, info.name) << std::flush;
  std::cout << (info.optional != nullptr ? usage_line(program_path, info.usage, info.optional)
                                         : usage_line(program_path, info.usage))
            << std::flush;
  return kExitUsage;
}

}  // namespace program_internal
