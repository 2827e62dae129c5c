// Part of progress/, the progress of the tools: machine-readable lines and the terminal's line.
// Progress for a program that drives a tool (a QGIS dialog, a workflow
// runner): with --progress, given as a tool's first argument (program/
// takes it off the command line), the tool prints lines
// "PROGRESS <fraction>" on standard error, fraction from 0 to 1 with three
// decimals, as its work advances. Without it nothing is printed: every other
// output stays as it is, and the terminal's own progress line is shown only
// on a terminal, as before.
#ifndef PROGRESS_PROGRESS_LINES_H_
#define PROGRESS_PROGRESS_LINES_H_

#include <cstdint>

// The option that asks for progress lines.
constexpr const char kProgressOption[] = "--progress";

// Asks for progress lines for the rest of the run.
void ask_progress_lines();

// Whether progress lines were asked for.
bool progress_lines_asked();

// Prints "PROGRESS <done / total>" when asked for and the fraction (to three
// decimals) differs from the last one printed. total <= 0 counts as done.
void progress_line(int64_t done, int64_t total);

#endif  // PROGRESS_PROGRESS_LINES_H_
