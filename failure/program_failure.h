// Part of failure/, a library the tools share: how library code fails and quotes input.
// The failure that library code raises for a case with no failure family of
// its own. The program skeleton (program/program.h) prints its message as one
// line on standard error, exit status 1; library code throws it from here
// without depending on the skeleton.
#ifndef FAILURE_PROGRAM_FAILURE_H_
#define FAILURE_PROGRAM_FAILURE_H_

#include <string>

// A failure that a program reports as one line on standard error, exit
// status 1. For failures that have no family of their own.
struct program_failure {
  std::string text;
  std::string message() const { return text; }
};

#endif  // FAILURE_PROGRAM_FAILURE_H_
