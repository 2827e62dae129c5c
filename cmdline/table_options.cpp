/*
 * Collects the paths given to a program's table options and passes inputs and results to the clash
 * check.
 */
#include "cmdline/table_options.h"

std::vector<TablePath> table_paths(const CommandLine& command_line,
                                   const std::vector<const char*>& options) {
  std::vector<TablePath> paths;
  for (const char* option : options) {
    // Optional tables may be left out, and values() throws for an absent option.
    if (!command_line.has(option)) continue;
    for (const std::string& path : command_line.values(option)) paths.push_back({option, path});
  }
  return paths;
}

void check_table_paths(const CommandLine& command_line, const TableOptions& tables) {
  check_result_paths(table_paths(command_line, tables.inputs),
                     table_paths(command_line, tables.results));
}
