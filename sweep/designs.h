// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The built-in designs: scenario lists for the usual analyses, so that no
// one writes a scenario table by hand for them. Every value a design sets is
// as_written (scenario.h), so the scenario table it writes reruns it.
#ifndef SWEEP_DESIGNS_H_
#define SWEEP_DESIGNS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/basin.h"
#include "sweep/scenario.h"

// One parameter of a one-at-a-time design: its value in the tables and the
// lowered and raised values its two scenarios use.
struct Variation {
  std::string name;
  double base = 0, low = 0, high = 0;
};

// The factors of a one-at-a-time design.
constexpr double kLowFactor = 0.9;
constexpr double kHighFactor = 1.1;

// One at a time: every population parameter (and with habitat, every
// habitat parameter after them), in the order the models read them, except
// the stock-production forms and those whose value is 0, which a factor
// cannot move. Two scenarios per parameter, "<name>-10%" then "<name>+10%",
// appended to scenarios; the parameters, in that order, to variations.
// Raises missing_parameter_exception for a parameter the tables lack.
void one_at_a_time(const Basin& basin, bool habitat, std::vector<Scenario>& scenarios,
                   std::vector<Variation>& variations);

// One row of a ranges table.
struct RangeRecord {
  std::string NAME;
  double LOW = 0;
  double HIGH = 0;
};

// The rows of the ranges table at path. Raises the table errors, and
// program_failure for a name of neither model, a name given twice, a LOW
// above its HIGH, a bound that is not finite or a range whose width is not
// (-1e308 to 1e308: every draw would be lost).
std::vector<RangeRecord> read_ranges(const std::string& path);

// Monte Carlo: of the draws scenarios "draw1", "draw2", ..., "draw<draws>",
// appends those from number first to last (1-based, inclusive; none when
// first > last) to scenarios. Each sets every parameter of ranges, in table
// order, to a value uniform between LOW and HIGH. With latin, each
// parameter's draws fall one in each of draws equal strata of its range, the
// strata in random order (Latin hypercube). A draw's values depend only on
// ranges, draws, seed, latin and its number (splitmix64), not on which part
// is made. Holds the draws appended only (and with latin, while it is made,
// one permutation of draws 4-byte numbers).
// REQUIRES: draws <= UINT32_MAX; 1 <= first; last <= draws.
void monte_carlo(const std::vector<RangeRecord>& ranges, uint64_t draws, uint64_t seed, bool latin,
                 uint64_t first, uint64_t last, std::vector<Scenario>& scenarios);

// A stand-in for a Monte Carlo design's scenarios in scenario_fields: its
// name and parameter names are the longest of the design's.
Scenario monte_carlo_widest(const std::vector<RangeRecord>& ranges, uint64_t draws);

#endif  // SWEEP_DESIGNS_H_
