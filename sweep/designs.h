// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The built-in designs: scenario lists for the usual analyses, so that no
// one writes a scenario table by hand for them. Every value a design sets is
// as_written (scenario.h), so the scenario table it writes reruns it.
#ifndef SWEEP_DESIGNS_H_
#define SWEEP_DESIGNS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "sweep/basin.h"
#include "sweep/scenario.h"

// The part of a design that one run makes: the scenarios [begin, end) of
// the whole design, numbered as the summary numbers them, 0 for the baseline
// and 1, 2, ... for the design's own.
struct DesignPart {
  std::size_t begin = 0, end = 0;
  // Whether the part runs the baseline: the one part that holds scenario 0.
  // When a split has more parts than scenarios, parts before it are empty
  // [0, 0) and run nothing (part 1 of 5 of a design of 3 scenarios), so
  // that the parts joined hold the baseline once.
  bool has_baseline() const { return begin == 0 && end > 0; }
  // The part's first and last scenario after the baseline, counted from 1;
  // first() > last() when it has none.
  std::size_t first() const { return std::max<std::size_t>(begin, 1); }
  std::size_t last() const { return std::max<std::size_t>(end, 1) - 1; }
};

// Part k of n (-k K/N) of a design of the baseline and designed scenarios
// after it: [(k - 1)·total/n, k·total/n) of its total = designed + 1,
// rounded down, so that the n parts in order make the whole; part 1 of 1
// is the whole design.
// REQUIRES: 1 <= k <= n <= UINT32_MAX; designed < 2^32, so that no product overflows.
DesignPart design_part(std::size_t designed, uint64_t k, uint64_t n);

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

// What a run of a design makes: the scenarios of its part, the baseline
// first when the part has it; the fields of the scenario table (-w), from
// the whole design, so that every part writes alike; and the parameters a
// one-at-a-time design varies (empty for the others).
struct DesignRun {
  std::vector<Scenario> scenarios;
  std::vector<DBFFieldDesc> scenario_layout;
  std::vector<Variation> variations;
};

// The design of a scenario table (-x): the baseline, then table's
// scenarios in their order; of them, those of part.
DesignRun table_design(std::vector<Scenario> table, const DesignPart& part);

// The one-at-a-time design (-a, with habitat -H): the baseline and
// one_at_a_time's scenarios, never split. Raises as one_at_a_time.
DesignRun one_at_a_time_design(const Basin& basin, bool habitat);

// The Monte Carlo design (-m): the baseline and the draws of monte_carlo;
// of them, those of part, each drawn as the whole design draws it.
// REQUIRES: as monte_carlo; part.end <= draws + 1.
DesignRun monte_carlo_design(const std::vector<RangeRecord>& ranges, uint64_t draws, uint64_t seed,
                             bool latin, const DesignPart& part);

#endif  // SWEEP_DESIGNS_H_
