// The usage text and table options of reachcap, apart from its entry function, for the programs
// whose command lines embed reachcap's.
#include "reachcap/usage.h"

const char kReachcapUsage[] =
    "\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p <habparams dbf> [...]";

const TableOptions kReachcapTables = {{"-i", "-p"}, {"-o"}};
