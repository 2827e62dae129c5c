// Part of program/, the entry skeleton every program and tool shares.
// A number typed on a command line, as the tools read option values such as
// an outlet ARC_ID or a snap tolerance.
#ifndef PROGRAM_NUMBER_ARGUMENT_H_
#define PROGRAM_NUMBER_ARGUMENT_H_

#include <cstdint>
#include <string>

// The finite number that text spells out whole (strtod's grammar, nothing
// after it). Raises program_failure "<what> \"<text>\" is not a number"
// otherwise.
double number_argument(const std::string& text, const std::string& what);

// The whole number text spells out in decimal digits alone, from low to
// high. Raises program_failure "<option> \"<text>\": give a whole number
// from <low> to <high>" otherwise.
uint64_t whole_number_argument(const std::string& text, const char* option, uint64_t low,
                               uint64_t high);

// A part "K/N" of a run split in N (cohosweep -k, cohorisk -k): K and N,
// 1 <= K <= N <= 2^32 - 1. Raises program_failure "<option> \"<text>\": give
// the part as K/N, 1 <= K <= N, e.g. 2/8" otherwise.
struct PartArgument {
  uint64_t k = 1, n = 1;
};
PartArgument part_argument(const std::string& text, const char* option);

#endif  // PROGRAM_NUMBER_ARGUMENT_H_
