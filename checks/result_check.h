// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// The result paths of a command line, checked before the program runs:
// what it will refuse (a result that is also an input or the other result),
// what will make it fail (a folder that is missing or may not be written, a
// result that is a folder or may not be written), and what it will replace.
#ifndef CHECKS_RESULT_CHECK_H_
#define CHECKS_RESULT_CHECK_H_

#include <string>
#include <vector>

#include "checks/report.h"
#include "dbf/dbf_error.h"
#include "dbf/result_paths.h"

// inputs and results in the order the program checks them. Touches no file.
void check_results(const std::string& program, const std::vector<TablePath>& inputs,
                   const std::vector<TablePath>& results, Report& report);

// Whether cohocheck may write its -f table at path: a path that names an
// input or a result of the checked command line is refused with an error.
bool flags_path_allowed(const std::string& path, const std::vector<TablePath>& inputs,
                        const std::vector<TablePath>& results, Report& report);

// Runs write, which writes the -f table at path; a table error becomes an
// error finding.
template <class Write>
void write_flags_table(const std::string& path, Write&& write, Report& report) {
  try {
    write();
  } catch (const DBFException& e) {
    report.add(Finding{Level::kError,
                       "-f " + path + ": the flags table cannot be written: " + e.message()});
  }
}

#endif  // CHECKS_RESULT_CHECK_H_
