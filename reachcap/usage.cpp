// The usage text of reachcap, apart from its entry function, for the programs
// whose command lines embed reachcap's.
#include "reachcap/driver.h"

const char kReachcapUsage[] =
    "\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p <habparams dbf> [...]";
