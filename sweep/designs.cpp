/*
 * Builds the scenario lists a sweep runs: a baseline followed by the rows of a table, by
 * parameters lowered and raised one at a time, or by random draws from ranges. The table and Monte
 * Carlo designs take a DesignPart and keep only its scenarios, while the field layout still comes
 * from the whole design. read_ranges does the checking of bounds and names; monte_carlo repeats
 * none of it. Draws repeat across parts because the random numbers are used in a fixed order: all
 * permutations first, then the values.
 */
#include "sweep/designs.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <set>

#include "dbf/record_schema.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "random/splitmix64.h"
#include "sweep/model_parameters.h"
#include "sweep/records.h"

namespace {

// A bound as a message shows it: 1.5, 0.25, 100.
std::string bound_text(double value) { return number_in_message(value); }

const SchemaRegistration<RangeRecord> kRangeRecord{
    {"NAME", &RangeRecord::NAME},
    {"LOW", &RangeRecord::LOW},
    {"HIGH", &RangeRecord::HIGH},
};

void vary(const std::string& name, const ParameterSet& tables, std::vector<Scenario>& scenarios,
          std::vector<Variation>& variations) {
  const double base = tables.get(name);
  if (base == 0) return;
  // The rounded values are kept in v and reused for the overrides, so the reported variation is
  // exactly what the two scenarios run: a base of 2 gives about 1.8 and 2.2.
  const Variation v{name, base, as_written(base * kLowFactor), as_written(base * kHighFactor)};
  scenarios.push_back(Scenario{name + "-10%", {ParameterRecord{name, v.low}}});
  scenarios.push_back(Scenario{name + "+10%", {ParameterRecord{name, v.high}}});
  variations.push_back(v);
}

// The draws' random numbers.
class Random : public SplitMix64 {
 public:
  using SplitMix64::SplitMix64;
  // Uniform in [0, n), without the bias of a plain remainder.
  uint64_t below(uint64_t n) {
    // limit is a multiple of n, so the numbers below it fall equally on every remainder. For n =
    // 10, UINT64_MAX ends in 5 and limit in 0; the six numbers from limit up are drawn again. n
    // must not be 0.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = next();
    while (x >= limit);
    return x % n;
  }
};

}  // namespace

void one_at_a_time(const Basin& basin, bool habitat, std::vector<Scenario>& scenarios,
                   std::vector<Variation>& variations) {
  const ModelParameters& names = model_parameters();
  const ParameterSet population = basin.population_parameters({});
  for (const std::string& name : names.population)
    if (!names.is_form(name)) vary(name, population, scenarios, variations);
  // Habitat parameters are looked up only on request, so one that is absent cannot stop a
  // population-only design.
  if (!habitat) return;
  const ParameterSet habitat_set = basin.habitat_parameters({});
  for (const std::string& name : names.habitat) vary(name, habitat_set, scenarios, variations);
}

std::vector<RangeRecord> read_ranges(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<RangeRecord> rows(table);
  const ModelParameters& names = model_parameters();
  std::vector<RangeRecord> ranges;
  std::set<std::string> seen;
  for (int32_t i = 0; i < rows.size(); ++i) {
    RangeRecord r = rows.read(i);
    const std::string where = "ranges table \"" + path + "\", row " + std::to_string(i + 1);
    if (!names.is_habitat(r.NAME) && !names.is_population(r.NAME))
      throw program_failure{where + ": \"" + r.NAME + "\" is a parameter of neither model" +
                            names.did_you_mean(r.NAME)};
    if (names.is_form(r.NAME))
      throw program_failure{where + ": \"" + r.NAME +
                            "\" selects a stock-production form and cannot be drawn"};
    if (!seen.insert(r.NAME).second)
      throw program_failure{where + ": \"" + r.NAME + "\" has a range already"};
    // NaN compares false with everything, so LOW > HIGH alone would let it through. Equal bounds
    // pass and fix the parameter.
    if (!std::isfinite(r.LOW) || !std::isfinite(r.HIGH) || r.LOW > r.HIGH)
      throw program_failure{where + ": LOW must be a number no greater than HIGH"};
    // Two finite bounds can still differ by infinity, which would spoil LOW + u * (HIGH - LOW).
    if (!std::isfinite(r.HIGH - r.LOW))
      throw program_failure{where +
                            ": the range from LOW to HIGH is wider than a number "
                            "holds; narrow it"};
    const ParameterSense sense = names.sense(r.NAME);
    if (!within_sense(sense, r.LOW) || !within_sense(sense, r.HIGH))
      throw program_failure{where + ": \"" + r.NAME + "\" is " + sense_text(sense) + "; LOW " +
                            bound_text(r.LOW) + " to HIGH " + bound_text(r.HIGH) +
                            " goes beyond it"};
    ranges.push_back(std::move(r));
  }
  return ranges;
}

void monte_carlo(const std::vector<RangeRecord>& ranges, uint64_t draws, uint64_t seed, bool latin,
                 uint64_t first, uint64_t last, std::vector<Scenario>& scenarios) {
  if (first > last) return;
  const uint64_t count = last - first + 1;
  Random random(seed);
  // Per parameter, the stratum of each draw made: of a random permutation
  // of all draws, one parameter after the other, which come first in the
  // sequence of random numbers.
  std::vector<std::vector<uint32_t>> strata;
  if (latin) {
    std::vector<uint32_t> order;
    for (size_t p = 0; p < ranges.size(); ++p) {
      order.resize(draws);
      for (uint64_t d = 0; d < draws; ++d) order[d] = uint32_t(d);
      // Shuffles from the end down. Every part shuffles all draws, since below() may use extra
      // numbers and the values that follow must start at the same place in the sequence.
      for (uint64_t d = draws; d > 1; --d) std::swap(order[d - 1], order[random.below(d)]);
      // Keeps this part's slice: draws 13 to 29 copy order[12] to order[28], so strata[p][0]
      // belongs to draw 13.
      strata.emplace_back(order.begin() + std::ptrdiff_t(first - 1),
                          order.begin() + std::ptrdiff_t(last));
    }
  }
  // Then one number per parameter per draw, in draw order.
  random.skip((first - 1) * ranges.size());
  scenarios.reserve(scenarios.size() + count);
  for (uint64_t k = 0; k < count; ++k) {
    Scenario s{kDrawPrefix + std::to_string(first + k), {}};
    s.overrides.reserve(ranges.size());
    for (size_t p = 0; p < ranges.size(); ++p) {
      // Taken even when LOW equals HIGH, so that each draw uses ranges.size() numbers, as the skip
      // above counts on.
      double u = random.uniform();
      // With 40 draws, stratum 39 and u = 0.5 give 0.9875, which in a range of 10 to 50 is 49.5.
      if (latin) u = (double(strata[p][k]) + u) / double(draws);
      const RangeRecord& r = ranges[p];
      s.overrides.push_back(ParameterRecord{r.NAME, as_written(r.LOW + u * (r.HIGH - r.LOW))});
    }
    scenarios.push_back(std::move(s));
  }
}

Scenario monte_carlo_widest(const std::vector<RangeRecord>& ranges, uint64_t draws) {
  Scenario widest{kDrawPrefix + std::to_string(draws), {}};
  for (const RangeRecord& r : ranges) widest.overrides.push_back(ParameterRecord{r.NAME, 0});
  return widest;
}

DesignPart design_part(size_t designed, uint64_t k, uint64_t n) {
  const size_t total = designed + 1;
  // Multiplies before dividing, and one part's end is the same expression as the next one's begin,
  // leaving no gap or overlap: 10 scenarios in 3 parts split at 3 and 6.
  return DesignPart{size_t((k - 1) * total / n), size_t(k * total / n)};
}

DesignRun table_design(std::vector<Scenario> table, const DesignPart& part) {
  DesignRun run;
  if (part.has_baseline()) run.scenarios.push_back(Scenario{kBaselineName, {}});
  const size_t first = part.first(), last = part.last();
  if (first <= last)
    run.scenarios.insert(run.scenarios.end(), table.begin() + std::ptrdiff_t(first - 1),
                         table.begin() + std::ptrdiff_t(last));
  // Must follow the copying above, because the inserted baseline shifts every row by one.
  table.insert(table.begin(), Scenario{kBaselineName, {}});
  run.scenario_layout = scenario_fields(table);
  return run;
}

DesignRun one_at_a_time_design(const Basin& basin, bool habitat) {
  DesignRun run;
  run.scenarios.push_back(Scenario{kBaselineName, {}});
  one_at_a_time(basin, habitat, run.scenarios, run.variations);
  run.scenario_layout = scenario_fields(run.scenarios);
  return run;
}

DesignRun monte_carlo_design(const std::vector<RangeRecord>& ranges, uint64_t draws, uint64_t seed,
                             bool latin, const DesignPart& part) {
  DesignRun run;
  if (part.has_baseline()) run.scenarios.push_back(Scenario{kBaselineName, {}});
  monte_carlo(ranges, draws, seed, latin, part.first(), part.last(), run.scenarios);
  // A part holding only draw1 to draw9 of 50 still gets fields sized for draw50, without making
  // the other draws.
  run.scenario_layout =
      scenario_fields({Scenario{kBaselineName, {}}, monte_carlo_widest(ranges, draws)});
  return run;
}
