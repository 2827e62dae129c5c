// Part of program/, the entry skeleton every program and tool shares.
// A number typed on a command line, as the tools read option values such as
// an outlet ARC_ID or a snap tolerance.
#ifndef PROGRAM_NUMBER_ARGUMENT_H_
#define PROGRAM_NUMBER_ARGUMENT_H_

#include <string>

// The finite number that text spells out whole (strtod's grammar, nothing
// after it). Raises program_failure "<what> \"<text>\" is not a number"
// otherwise.
double number_argument(const std::string& text, const std::string& what);

#endif  // PROGRAM_NUMBER_ARGUMENT_H_
