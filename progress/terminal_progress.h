// Part of progress/, the progress of the tools: machine-readable lines and the terminal's line.
// The progress line a tool shows on a terminal while it works: "<program>:
// <done> of <total> <things>, <rate>/s, h:mm:ss left", rewritten in place at
// most five times a second (the first and the last count always shown),
// and cleared when the work ends. The caller decides whether standard error
// is a terminal.
#ifndef PROGRESS_TERMINAL_PROGRESS_H_
#define PROGRESS_TERMINAL_PROGRESS_H_

#include <chrono>
#include <cstdint>

class TerminalProgress {
 public:
  // program and things (a plural noun: "scenarios") must outlive the line.
  TerminalProgress(const char* program, const char* things);

  // Shows done of total things, with the rate since construction and the
  // time left at that rate.
  void operator()(uint64_t done, uint64_t total);

  // Clears the line, if one was shown.
  void clear();

 private:
  const char* program_;
  const char* things_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
};

#endif  // PROGRESS_TERMINAL_PROGRESS_H_
