/*
 * Prints the progress of a run as lines on standard error, keeping the request and the last
 * fraction shown in file-wide state, so successive calls with an unchanged fraction print once.
 */
#include "progress/progress_lines.h"

#include <cstdio>

namespace {

bool asked = false;
long last_shown = -1;  // in thousandths

}  // namespace

void ask_progress_lines() { asked = true; }

bool progress_lines_asked() { return asked; }

void progress_line(int64_t done, int64_t total) {
  if (!asked) return;
  if (done < 0) done = 0;
  // 1 of 3 gives 333, printed as 0.333.
  const long thousandths = total <= 0 || done >= total ? 1000 : long(done * 1000 / total);
  if (thousandths == last_shown) return;
  last_shown = thousandths;
  std::fprintf(stderr, "PROGRESS %ld.%03ld\n", thousandths / 1000, thousandths % 1000);
  std::fflush(stderr);
}
