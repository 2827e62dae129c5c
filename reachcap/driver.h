// The entry function of reachcap.
#ifndef REACHCAP_DRIVER_H_
#define REACHCAP_DRIVER_H_

// The command line that reachcap accepts; also printed in its usage line. Here
// rather than in the program, so that the tests of the command-line parser
// check the text the program uses.
inline constexpr char kReachcapUsage[] =
    "\n\t-i <geomorphology dbf>\n\t-o <coho habitat dbf>\n\t-p <habparams dbf> [...]";

// The text that --help prints, made from man/reachcap.1 when building.
extern const char kReachcapHelp[];

// Runs reachcap on argv (argv[0] the program path) under the shared entry
// conventions (program/program.h): 0 on success, 255 when the command line
// does not fit the usage text (the usage line went to standard output), 1
// after any other failure (its message went to standard error).
int reachcap_main(int argc, char** argv);

#endif  // REACHCAP_DRIVER_H_
