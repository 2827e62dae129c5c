// Part of netorient/, a tool folder: the entry code of netorient.
// The entry function of netorient.
#ifndef NETORIENT_DRIVER_H_
#define NETORIENT_DRIVER_H_

// The command lines netorient accepts: outlets named by ARC_ID, by node, by
// both, or orientation by elevation. The option that a command line carries
// (-e, -n) chooses the form it must fit, and whose usage line it is shown.
extern const char kNetorientArcUsage[];
extern const char kNetorientNodeUsage[];
extern const char kNetorientArcNodeUsage[];
extern const char kNetorientElevationUsage[];

// The text that --help prints, made from the manual page man/netorient.1.
extern const char kNetorientHelp[];

// Runs netorient on argv (argv[0] the program path) under the shared entry
// conventions (program/program.h): 0 on success, with the report on
// standard output; 255 when the command line does not fit (the usage line
// went to standard output); 1 after any other failure (its message went to
// standard error and no result was written).
int netorient_main(int argc, char** argv);

#endif  // NETORIENT_DRIVER_H_
