#include "program/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "dbf/result_file.h"

std::string version_line(const ProgramInfo& info) {
  return std::string(info.name) + " " + COHO_VERSION + "\n";
}

int report_failure(const ProgramInfo& info, const std::string& message) {
  if (info.name_in_messages) std::cerr << info.name << ": ";
  std::cerr << message << '\n' << std::flush;
  return kExitFailure;
}

namespace {

extern "C" void stop_run(int signal) {
  remove_unfinished_results();
  _exit(128 + signal);
}

}  // namespace

namespace program_internal {

void install_stop_handlers() {
  struct sigaction action = {};
  action.sa_handler = stop_run;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) {
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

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
