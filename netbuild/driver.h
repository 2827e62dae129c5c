// Part of netbuild/, a tool folder: the entry code of netbuild.
// The entry function of netbuild.
#ifndef NETBUILD_DRIVER_H_
#define NETBUILD_DRIVER_H_

// The text that --help prints, made from the manual page man/netbuild.1.
extern const char kNetbuildHelp[];

// Runs netbuild on argv (argv[0] the program path) under the shared entry
// conventions (program/program.h): 0 on success, with the report on
// standard output; 255 when the command line does not fit; 1 after any
// other failure (its message went to standard error and no result was
// written).
int netbuild_main(int argc, char** argv);

#endif  // NETBUILD_DRIVER_H_
