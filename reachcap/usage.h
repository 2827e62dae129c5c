// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// The command line of reachcap: its usage text and the options of it that
// name tables, the one home of both, for reachcap's entry code and for the
// checks that match a reachcap command line (cohocheck).
#ifndef REACHCAP_USAGE_H_
#define REACHCAP_USAGE_H_

#include "cmdline/table_options.h"

// The command line that reachcap accepts; also printed in its usage line.
extern const char kReachcapUsage[];

// The options of its usage text that name the tables it reads and the
// results it writes.
extern const TableOptions kReachcapTables;

#endif  // REACHCAP_USAGE_H_
