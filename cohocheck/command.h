// cohocheck's command line: its own options, then the command line of the
// program it checks, matched against that program's own usage text.
//
//   cohocheck [-f <flags dbf>] reachcap <reachcap's arguments>
//   cohocheck [-f <flags dbf>] spawnrun <spawnrun's arguments>
#ifndef COHOCHECK_COMMAND_H_
#define COHOCHECK_COMMAND_H_

#include <string>

#include "cmdline/command_line.h"

// The usage text that cohocheck's usage line shows: its own part, then the
// usage text of each program it checks.
const char* cohocheck_usage();

// Whether argv fits: an optional "-f" with one path, then "reachcap" or
// "spawnrun", then arguments that fit that program's usage text.
bool cohocheck_fits(int argc, char** argv);

// A command line that fits, taken apart.
struct CheckedCommand {
  std::string flags_path;  // empty without -f
  std::string program;     // "reachcap" or "spawnrun"
  CommandLine line;        // the program's own arguments
};

// REQUIRES: cohocheck_fits(argc, argv).
CheckedCommand split_command(int argc, char** argv);

#endif  // COHOCHECK_COMMAND_H_
