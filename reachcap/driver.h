// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// The entry function of reachcap.
#ifndef REACHCAP_DRIVER_H_
#define REACHCAP_DRIVER_H_

#include "reachcap/usage.h"

// The text that --help prints, made from man/reachcap.1 when building.
extern const char kReachcapHelp[];

// Runs reachcap on argv (argv[0] the program path) under the shared entry
// conventions (program/program.h): 0 on success, 255 when the command line
// does not fit the usage text (the usage line went to standard output), 1
// after any other failure (its message went to standard error).
int reachcap_main(int argc, char** argv);

#endif  // REACHCAP_DRIVER_H_
