// The checks of one command line of each model program: every input it
// names read as the program will read it, and a report of what the program
// will do with them.
#ifndef COHOCHECK_CHECKS_H_
#define COHOCHECK_CHECKS_H_

#include <string>

#include "cmdline/command_line.h"
#include "cohocheck/report.h"

// Checks a spawnrun command line (matched against spawnrun's usage text).
// With flags_path not empty, writes the -f table there: one row per
// topology record, in table order. Raises the table errors of the -f table
// only; creates or changes no other file.
Report check_spawnrun(const CommandLine& command_line, const std::string& flags_path);

// Checks a reachcap command line; the -f table has one row per
// geomorphology record, in table order.
Report check_reachcap(const CommandLine& command_line, const std::string& flags_path);

// The largest LENGTH that looks like a reach in metres: 100 km.
constexpr double kLongestReach = 100000;

#endif  // COHOCHECK_CHECKS_H_
