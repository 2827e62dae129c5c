// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The entry function of spawnrun.
#ifndef SPAWNRUN_DRIVER_H_
#define SPAWNRUN_DRIVER_H_

#include "spawnrun/usage.h"

// The text that --help prints, made from man/spawnrun.1 when building.
extern const char kSpawnrunHelp[];

// Runs spawnrun on argv (argv[0] the program path) under the shared entry
// conventions (program/program.h): 0 on success, 255 when the command line
// does not fit the usage text (the usage line went to standard output), 1
// after any other failure (its message went to standard error).
int spawnrun_main(int argc, char** argv);

#endif  // SPAWNRUN_DRIVER_H_
