// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The command line of spawnrun: its usage text and the options of it that
// name tables, the one home of both, for spawnrun's entry code and for the
// checks that match a spawnrun command line (cohocheck).
#ifndef SPAWNRUN_USAGE_H_
#define SPAWNRUN_USAGE_H_

#include "cmdline/table_options.h"

// The command line that spawnrun accepts; also printed in its usage line.
extern const char kSpawnrunUsage[];

// The options of its usage text that name the tables it reads and the
// results it writes.
extern const TableOptions kSpawnrunTables;

#endif  // SPAWNRUN_USAGE_H_
