// Part of cohosweep/, a tool folder: the entry code of cohosweep.
// The entry function of cohosweep.
#ifndef COHOSWEEP_DRIVER_H_
#define COHOSWEEP_DRIVER_H_

// The options cohosweep requires, and those it takes as needed; both also
// printed in its usage line.
extern const char kCohosweepUsage[];
extern const char kCohosweepOptional[];

// The text that --help prints, made from man/cohosweep.1 when building.
extern const char kCohosweepHelp[];

// Runs cohosweep on argv under the shared entry conventions
// (program/program.h): 0 when every scenario ran, 1 after a failure (its
// message went to standard error; failed scenarios are left out of the
// summary, the others are written), 255 when the command line does not fit.
int cohosweep_main(int argc, char** argv);

#endif  // COHOSWEEP_DRIVER_H_
