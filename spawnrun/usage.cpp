// The usage text and table options of spawnrun, apart from its entry function, for the programs
// whose command lines embed spawnrun's.
#include "spawnrun/usage.h"

const char kSpawnrunUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-o <coho pop dbf>"
    "\n\t-s <scalar coho pop dbf>\n\t-p <coho pop params dbf> [...]";

const TableOptions kSpawnrunTables = {{"-t", "-i", "-p"}, {"-o", "-s"}};
