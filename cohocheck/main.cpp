// cohocheck: checks the inputs of a reachcap, spawnrun or netbuild command
// line and reports what the program will do with them.
#include <iostream>

#include "checks/checks.h"
#include "checks/command.h"
#include "cohocheck/help.h"
#include "program/program.h"

int main(int argc, char** argv) {
  const ProgramInfo info{
      "cohocheck", cohocheck_usage(), kCohocheckHelp, true, nullptr, cohocheck_mismatch, true};
  // The command line the body splits is the one after --progress.
  program_internal::take_progress_option(info, argc, argv);
  return run_program(argc, argv, info, [&](const CommandLine&) {
    const CheckedCommand command = split_command(argc, argv);
    const Report report = command.program == "netbuild" ? check_netbuild(command.line)
                          : command.program == "reachcap"
                              ? check_reachcap(command.line, command.flags_path)
                              : check_spawnrun(command.line, command.flags_path);
    report.print(std::cout);
    std::cout.flush();
    if (!std::cout) {
      report_failure(info, "cannot write standard output");
      return 2;
    }
    return report.status();
  });
}
