// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The command line netbuild accepts and the tables it names, apart from
// netbuild's entry code, for the programs whose command lines embed
// netbuild's (cohocheck netbuild).
#ifndef STREAMLAYER_NETBUILD_USAGE_H_
#define STREAMLAYER_NETBUILD_USAGE_H_

#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "dbf/result_paths.h"

// The options netbuild requires, and those it may leave out; its usage
// line shows both.
extern const char kNetbuildUsage[];
extern const char kNetbuildOptional[];

// The value of an option netbuild takes once, or "" when it is not given:
// netbuild takes an empty value as the option left out.
std::string netbuild_option(const CommandLine& line, const char* option);

// The files netbuild reads on line, in the order its same-file guard takes
// them: -l, then -e and -c when given (netbuild_option not empty).
std::vector<TablePath> netbuild_inputs(const CommandLine& line);

// The files it writes: -t, -g, -o, then -f when given.
std::vector<TablePath> netbuild_results(const CommandLine& line);

#endif  // STREAMLAYER_NETBUILD_USAGE_H_
