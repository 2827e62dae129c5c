/*
 * Redraws one progress line in place on standard error, from the counts passed in and the time
 * since construction.
 */
#include "progress/terminal_progress.h"

#include <cstdio>
#include <iostream>

TerminalProgress::TerminalProgress(const char* program, const char* things)
    : program_(program), things_(things), start_(std::chrono::steady_clock::now()) {}

void TerminalProgress::operator()(uint64_t done, uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  // The first call and a call with done at total skip the 200 ms limit, so even a short run shows
  // its final count.
  if (shown_ && now - last_ < std::chrono::milliseconds(200) && done < total) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  const auto d = static_cast<unsigned long long>(done);
  const auto t = static_cast<unsigned long long>(total);
  char line[160];
  if (rate > 0) {
    // 100 of 400 done in 50 s is 2 per second, so 150 s remain, shown as 0:02:30.
    const long left = long(double(total - done) / rate + 0.5);
    std::snprintf(line, sizeof line, "\r%s: %llu of %llu %s, %.1f/s, %ld:%02ld:%02ld left ",
                  program_, d, t, things_, rate, left / 3600, left / 60 % 60, left % 60);
  } else {
    std::snprintf(line, sizeof line, "\r%s: %llu of %llu %s ", program_, d, t, things_);
  }
  std::cerr << line << std::flush;
  shown_ = true;
}

void TerminalProgress::clear() {
  if (shown_) std::cerr << "\r\033[K" << std::flush;
}
