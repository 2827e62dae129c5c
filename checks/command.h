// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// cohocheck's command line: its own options, then the command line of the
// program it checks, matched against that program's own usage text.
//
//   cohocheck [-f <flags dbf>] reachcap <reachcap's arguments>
//   cohocheck [-f <flags dbf>] spawnrun <spawnrun's arguments>
//   cohocheck netbuild <netbuild's arguments>
#ifndef CHECKS_COMMAND_H_
#define CHECKS_COMMAND_H_

#include <string>

#include "cmdline/command_line.h"

// The usage text that cohocheck's usage line shows: its own part, then the
// usage text of each program it checks.
const char* cohocheck_usage();

// Why argv does not fit, or "" when it does: an optional "-f" with one path,
// then "reachcap" or "spawnrun", then arguments that fit that program's
// usage text; or "netbuild" without "-f" before it, then arguments that fit
// netbuild's usage text and its optional options. A -f among reachcap's or
// spawnrun's arguments is named as misplaced; among netbuild's it is
// netbuild's own.
std::string cohocheck_mismatch(int argc, char** argv);

// A command line that fits, taken apart.
struct CheckedCommand {
  std::string flags_path;  // empty without -f
  std::string program;     // "reachcap", "spawnrun" or "netbuild"
  CommandLine line;        // the program's own arguments
};

// REQUIRES: cohocheck_mismatch(argc, argv) is empty.
CheckedCommand split_command(int argc, char** argv);

#endif  // CHECKS_COMMAND_H_
