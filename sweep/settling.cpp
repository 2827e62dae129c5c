/*
 * Judges growth from the SPAWNER values of the last two cycle records and words the finding for a
 * message. The overload for a table only picks the two values; the one for numbers decides.
 * growing_population_text does not repeat that test, so callers ask still_growing first.
 */
#include "sweep/settling.h"

#include <cmath>
#include <cstdio>

#include "failure/number_in_message.h"

bool still_growing(double previous, double last) {
  // In this form exact for the whole and two-decimal values of a cycle
  // table: 1000 to 1010 is 1 %, not above it.
  return (last - previous) * 100 > kSettledGrowthPercent * previous;
}

std::string growth_text(double previous, double last) {
  // Handled first because previous is the divisor below.
  if (previous == 0) return "from 0";
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f %%", (last - previous) / std::fabs(previous) * 100);
  return text;
}

bool still_growing(const std::vector<CycleRecord>& cycles) {
  if (cycles.size() < 2) return false;
  return still_growing(cycles[cycles.size() - 2].SPAWNER, cycles.back().SPAWNER);
}

std::string growing_population_text(const std::vector<CycleRecord>& cycles) {
  // With fewer than two records the unsigned index wraps round to a huge value, and at() throws
  // instead of reading outside the table.
  const CycleRecord& previous = cycles.at(cycles.size() - 2);
  const CycleRecord& last = cycles.back();
  return "the population is still growing at cycle " + number_in_message(last.CYCLE) +
         ": SPAWNER " + number_in_message(previous.SPAWNER) + " in cycle " +
         number_in_message(previous.CYCLE) + ", " + number_in_message(last.SPAWNER) + " in cycle " +
         number_in_message(last.CYCLE) + " (" + growth_text(previous.SPAWNER, last.SPAWNER) +
         ", above " + number_in_message(kSettledGrowthPercent) +
         " % a cycle); the per-arc means over cycles 10 to 19 are not those of a settled "
         "population";
}
