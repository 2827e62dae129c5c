// Part of cohorisk/, a tool folder: the entry code of cohorisk.
// The entry function of cohorisk.
#ifndef COHORISK_DRIVER_H_
#define COHORISK_DRIVER_H_

// The options cohorisk requires, and those it takes as needed; both also
// printed in its usage line.
extern const char kCohoriskUsage[];
extern const char kCohoriskOptional[];

// The text that --help prints, made from man/cohorisk.1 when building.
extern const char kCohoriskHelp[];

// Runs cohorisk on argv under the shared entry conventions
// (program/program.h): 0 when every scenario ran and its tables were
// written, 1 after a failure (its message went to standard error; no table
// was replaced), 255 when the command line does not fit.
int cohorisk_main(int argc, char** argv);

#endif  // COHORISK_DRIVER_H_
