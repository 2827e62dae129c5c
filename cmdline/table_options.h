// Part of cmdline/, the subsystem that checks command lines against a program's usage text.
// A program's table options, declared once beside its usage text: which
// options name the tables it reads and which the results it writes. The
// program's driver, the same-file guard (dbf/result_paths.h) and cohocheck
// all read them from there.
#ifndef CMDLINE_TABLE_OPTIONS_H_
#define CMDLINE_TABLE_OPTIONS_H_

#include <vector>

#include "cmdline/command_line.h"
#include "dbf/result_paths.h"

struct TableOptions {
  // The options of the input tables, in the order the program reads them:
  // {"-t", "-i", "-p"}.
  std::vector<const char*> inputs;
  // The options of the result tables, in the order the program creates
  // them: {"-o", "-s"}.
  std::vector<const char*> results;
};

// Every value of each option of options on command_line, option by option
// and in command-line order within one, with the option that named it.
std::vector<TablePath> table_paths(const CommandLine& command_line,
                                   const std::vector<const char*>& options);

// check_result_paths for the input and result tables that command_line
// gives to tables' options: raises result_path_clash for a result that
// names an input or an earlier result.
void check_table_paths(const CommandLine& command_line, const TableOptions& tables);

#endif  // CMDLINE_TABLE_OPTIONS_H_
