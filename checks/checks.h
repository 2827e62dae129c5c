// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// The checks of one command line of each program cohocheck checks (the two
// models and netbuild): every input it names read as the program will read
// it, and a report of what the program will do with them.
#ifndef CHECKS_CHECKS_H_
#define CHECKS_CHECKS_H_

#include <cstddef>
#include <string>

#include "checks/report.h"
#include "cmdline/command_line.h"

// Checks a spawnrun command line (matched against spawnrun's usage text).
// With flags_path not empty, writes the -f table there: one row per
// topology record, in table order. Raises the table errors of the -f table
// only; creates or changes no other file.
Report check_spawnrun(const CommandLine& command_line, const std::string& flags_path);

// Checks a reachcap command line; the -f table has one row per
// geomorphology record, in table order.
Report check_reachcap(const CommandLine& command_line, const std::string& flags_path);

// Checks a netbuild command line (matched against netbuild's usage text):
// the -c coefficient table as netbuild will read it, what netbuild will
// estimate of the channel with it, and the result paths. Reads neither the
// line layer nor the elevation model, which netbuild checks itself;
// creates or changes no file.
Report check_netbuild(const CommandLine& command_line);

// The largest LENGTH that looks like a reach in metres: 100 km.
constexpr double kLongestReach = 100000;

// The shortest longest flow path that looks like a basin in metres, 1 km,
// in a network of at least kBasinArcs arcs. Shorter, LENGTH is more likely
// in degrees or kilometres.
constexpr double kShortestBasin = 1000;
constexpr std::size_t kBasinArcs = 10;

#endif  // CHECKS_CHECKS_H_
