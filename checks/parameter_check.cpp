/*
 * Loads a program's parameter tables into one ParameterSet and compares the names, then the
 * values, with what that program reads, turning what does not fit into findings of a Report.
 * check_parameter_tables comes first: it fills the set and tells through complete whether the
 * value checks can count on every name. check_habitat_values needs a complete set, because it gets
 * names without catching the exception for a missing one; check_population_values goes through
 * defined() and skips absent names. The value checks take the set as const and only report.
 */
#include "checks/parameter_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "failure/number_in_message.h"
#include "failure/quoted.h"
#include "params/name_suggestion.h"
#include "reachcap/habitat_parameter_names.h"
#include "reachcap/habitat_parameters.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/sp_relation.h"

namespace {

std::vector<std::string> population_list() {
  return std::vector<std::string>(kPopulationParameterNames,
                                  kPopulationParameterNames + kPopulationParameters);
}

std::vector<std::string> habitat_list() {
  std::vector<std::string> names;
  for (const HabitatParameterName& p : habitat_parameter_names()) names.push_back(p.name);
  return names;
}

// Where one definition of a name stands.
struct Definition {
  // Index into the tables argument of check_parameter_tables; record counts from 0 within that
  // table. Definitions are compared by this index to tell a repeat inside one table from a repeat
  // across tables.
  std::size_t table;
  int32_t record;
  double value;
};

// Turns the exception of ParameterSet::get into a false result. On false, value is left as the
// caller had it, possibly uninitialized, so it must not be read then.
bool defined(const ParameterSet& set, const std::string& name, double& value) {
  try {
    value = set.get(name);
    return true;
  } catch (const missing_parameter_exception&) {
    return false;
  }
}

// "slope1.slope_break 0.5"
std::string named_value(const std::string& name, double value) {
  return name + " " + number_in_message(value);
}

}  // namespace

std::string parameter_label(int32_t index, const ParameterRecord& row, const std::string&) {
  return row.NAME.empty() ? record_label(index) : quoted_bytes(row.NAME);
}

// This list and habitat_parameter_list hold the same two name lists with the roles swapped. Names
// in other are only counted in a note, where a name in neither list is reported as unknown.
ParameterNames population_parameter_names() {
  return ParameterNames{population_list(), habitat_list(), "reachcap"};
}

ParameterNames habitat_parameter_list() {
  return ParameterNames{habitat_list(), population_list(), "spawnrun"};
}

// Works in three steps: load the tables and sort their names into read, other and unknown; report
// names defined more than once; report names that no table defines. The last step is skipped when
// a table failed to load.
ParameterSet check_parameter_tables(const std::vector<InputTable>& tables,
                                    const ParameterNames& names, Report& report, bool& complete) {
  ParameterSet set;
  const std::set<std::string> read(names.read.begin(), names.read.end());
  const std::set<std::string> other(names.other.begin(), names.other.end());
  std::map<std::string, std::vector<Definition>> definitions;
  // The conditional yields a temporary string, whose life the reference extends to the end of the
  // function; it does not point into tables.
  const std::string& program = tables.empty() ? std::string() : tables.front().program;
  bool all_loaded = true;

  for (std::size_t t = 0; t < tables.size(); ++t) {
    const InputTable& input = tables[t];
    std::unique_ptr<DBFTable> table = open_input(input, report);
    // The null test must stay first, since check_fields dereferences the table. A table that fails
    // is passed over so that the later ones still get their findings.
    if (!table || !check_fields(input, *table, RecordSchema::of<ParameterRecord>(), report)) {
      all_loaded = false;
      continue;
    }
    report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
    std::size_t others = 0;
    // Each unknown name on a line of its own, up to a screenful; the rest
    // together.
    constexpr std::size_t kUnknownLines = 10;
    // Counts records, not distinct names, so an unknown name that stands twice counts twice. With
    // 12 such records, the first 10 get a line each and more_unknown collects the other 2.
    std::size_t unknown = 0;
    Examples more_unknown;
    RecordReader<ParameterRecord> reader(input, *table);
    ParameterRecord r;
    for (int32_t i = 0; i < reader.size(); ++i) {
      reader.read(i, r, parameter_label);
      // Rows go in by table, then by record, whatever their name. This order decides which of
      // several definitions wins, so it must match the order in which the program loads them.
      set.insert(r);
      // The read list is asked first, so a name that both programs read is treated as a parameter
      // of this one and never counted among the others.
      if (read.count(r.NAME)) {
        definitions[r.NAME].push_back(Definition{t, i, r.VALUE});
      } else if (other.count(r.NAME)) {
        ++others;
      } else if (++unknown > kUnknownLines) {
        more_unknown.add([&] { return quoted_bytes(r.NAME); });
      } else {
        report.add(Finding{Level::kWarning, input.name() + " " + record_label(i) + ": " +
                                                quoted_bytes(r.NAME) + " is no parameter of " +
                                                program + ", which ignores it" +
                                                did_you_mean(r.NAME, names.read)});
      }
    }
    reader.report(report);
    // Needs no guard, because adding from empty Examples does nothing. The note on others below
    // adds a Finding directly, so it tests its count itself.
    report.add(Level::kWarning,
               input.name() + ": further names that are no parameters of " + program +
                   ", which ignores them",
               more_unknown, "names");
    if (others > 0) {
      report.add(Finding{Level::kNote, input.name() + ": " + std::to_string(others) +
                                           " names are parameters of " + names.other_program +
                                           "; " + program + " ignores them"});
    }
  }

  // Names defined more than once: the first definition wins.
  for (const std::string& name : names.read) {
    auto it = definitions.find(name);
    if (it == definitions.end() || it->second.size() < 2) continue;
    const std::vector<Definition>& defs = it->second;
    std::string where;
    // Decides between warning and note. The values 0.5 and 0.7 for one name in the same table give
    // a warning; 0.5 in one table and 0.7 in another give only a note, as do equal values repeated
    // within a table.
    bool differ_within = false;
    for (std::size_t k = 0; k < defs.size(); ++k) {
      where += (k == 0 ? "" : ", ") + tables[defs[k].table].name() + " " +
               record_label(defs[k].record) + " (" + number_in_message(defs[k].value) + ")";
      for (std::size_t j = 0; j < k; ++j) {
        // Each definition is compared with all earlier ones. Two NaN values count as different,
        // since NaN equals nothing.
        differ_within |= defs[j].table == defs[k].table && !(defs[j].value == defs[k].value);
      }
    }
    // defs is in load order, so front() is the definition that the finding names as the one in
    // use.
    report.add(Finding{differ_within ? Level::kWarning : Level::kNote,
                       quoted(name) + " is defined " + std::to_string(defs.size()) + " times, in " +
                           where + "; " + program + " uses the first, " +
                           number_in_message(defs.front().value)});
  }

  // Names no table defines. When a table could not be read, the program
  // stops there, and what it lacks is unknown.
  complete = all_loaded;
  if (!all_loaded) return set;
  std::vector<std::string> missing;
  for (const std::string& name : names.read) {
    double value;
    if (!defined(set, name, value)) missing.push_back(name);
  }
  if (missing.empty()) return set;
  complete = false;
  // names.read is in reading order, so missing.front() is the first name the program would ask for
  // and fail on. The exception is built only for its message, and every finding below ends with
  // this same text.
  const std::string stops =
      program + " stops with " + quoted(missing_parameter_exception{missing.front()}.message());
  // Up to 20 missing names get an error each; from 21 on there is a single error with the count
  // and the first kExamples names, which asks whether the wrong program's table was given.
  if (missing.size() <= 20) {
    for (const std::string& name : missing) {
      report.add(
          Finding{Level::kError, "parameter " + quoted(name) + " is in no -p table; " + stops});
    }
  } else {
    Examples examples;
    for (const std::string& name : missing) examples.add([&] { return name; });
    report.add(Level::kError,
               std::to_string(missing.size()) + " of the " + std::to_string(names.read.size()) +
                   " parameters of " + program +
                   " are in no -p table (is it the parameter table of " + names.other_program +
                   "?); " + stops,
               examples, "names");
  }
  return set;
}

void check_population_values(const ParameterSet& set, Report& report) {
  Examples fractions, positive;
  for (int p = 0; p < kPopulationParameters; ++p) {
    const std::string name = kPopulationParameterNames[p];
    double v;
    if (!defined(set, name, v)) continue;
    switch (const ParameterSense sense = population_parameter_sense(PopulationParameter(p))) {
      case ParameterSense::kForm:
        try {
          // Called only to see whether it throws; the relation it returns is dropped. A
          // bad_parameter_exception becomes an error finding instead of ending the check.
          read_sp_relation(set, name);
          // Whole values need no note. A value of 2.4 is shown as rounded to 2, the floor of 2.9,
          // and 2.5 as rounded to 3.
          if (v != std::floor(v)) {
            report.add(Finding{Level::kNote, "parameter " + quoted(name) + " is " +
                                                 number_in_message(v) +
                                                 "; spawnrun rounds it to the form " +
                                                 number_in_message(std::floor(v + 0.5))});
          }
        } catch (const bad_parameter_exception& e) {
          report.add(Finding{Level::kError, "parameter " + quoted(name) + " is " +
                                                number_in_message(v) +
                                                ", which selects no form; spawnrun stops with " +
                                                quoted(e.message())});
        }
        break;
      // Every sense but kForm lands here, and whatever is not kFraction is reported as "not above
      // 0". A sense added with another range needs its own list and text.
      default:
        if (within_sense(sense, v)) break;
        (sense == ParameterSense::kFraction ? fractions : positive).add([&] {
          return named_value(name, v);
        });
    }
  }
  report.add(Level::kError, "survivals or fractions outside 0 to 1; spawnrun uses them as they are",
             fractions, "parameters");
  report.add(Level::kError,
             "fecundity or migration L50 not above 0; spawnrun uses them as they are, and "
             "the population dies or grows without sense",
             positive, "parameters");
}

// One pass over habitat_parameter_names(), which relies on the order of that list: slope breaks
// from the first class up, and each minimum before its maximum.
void check_habitat_values(const ParameterSet& set, Report& report) {
  using N = HabitatParameterName;
  using P = HabitatParameters;
  Examples fractions, densities, windows, breaks;
  double area_sum[P::kSlopeClasses] = {};
  // Lets the first break pass whatever finite value it has.
  double previous_break = -INFINITY;
  std::map<std::string, double> window_min;  // by the name of the bound's pair
  for (const N& p : habitat_parameter_names()) {
    const double v = set.get(p.name);
    switch (p.kind) {
      case N::kSlopeBreak:
        // Equal breaks are reported too, and so is NaN, for which the comparison is false. Each
        // break is compared with the one just before it, even a reported one: 0.05, 0.02, 0.03
        // reports only 0.02.
        if (!(v > previous_break)) breaks.add([&] { return named_value(p.name, v); });
        previous_break = v;
        break;
      case N::kAreaFrac:
        // Summed here for the check per slope class after the loop, then falls through so that
        // each fraction is also checked by itself.
        area_sum[p.slope_class] += v;
        [[fallthrough]];
      case N::kUsableFrac:
      case N::kDensity:
        if (!within_sense(habitat_parameter_sense(p.kind), v)) {
          (p.kind == N::kDensity ? densities : fractions).add([&] {
            return named_value(p.name, v);
          });
        }
        break;
      case N::kMinWidth:
      case N::kMinDepth:
      case N::kMinD50:
        // The key is the name up to ".min_", without the measure after it, so bounds with the same
        // prefix share one slot. A maximum must therefore come before the next minimum of that
        // prefix overwrites the slot.
        window_min[p.name.substr(0, p.name.rfind(".min_"))] = v;
        break;
      case N::kMaxWidth:
      case N::kMaxDepth:
      case N::kMaxD50: {
        const std::string window = p.name.substr(0, p.name.rfind(".max_"));
        const double min = window_min[window];
        // Equal bounds pass. The 5 below is the length of ".max_": for a name "a.max_x" with
        // minimum 3 and maximum 2 the example reads "a x 3 to 2".
        if (min > v) {
          windows.add([&] {
            return window + " " + p.name.substr(p.name.rfind(".max_") + 5) + " " +
                   number_in_message(min) + " to " + number_in_message(v);
          });
        }
        break;
      }
    }
  }
  report.add(Level::kError,
             "area or usable fractions outside 0 to 1; reachcap uses them as they are", fractions,
             "parameters");
  report.add(Level::kError, "negative densities; reachcap gives negative capacities", densities,
             "parameters");
  report.add(Level::kWarning,
             "slope class breaks that do not increase; reachcap takes the first break above a "
             "reach's SLOPE, so a later class gets fewer reaches or none",
             breaks, "parameters");
  report.add(Level::kWarning,
             "windows whose minimum is above their maximum; reachcap admits no reach through them",
             windows, "windows");
  Examples over;
  for (int c = 0; c < P::kSlopeClasses; ++c) {
    // Decimal fractions that add up to 1 on paper can come to slightly more in binary; the margin
    // lets those pass, while 1.001 is reported.
    if (area_sum[c] > 1 + 1e-9) {
      over.add(
          [&] { return "slope" + std::to_string(c + 1) + " " + number_in_message(area_sum[c]); });
    }
  }
  report.add(Level::kWarning,
             "area fractions of a slope class (pool, riffle, glide, cascade) that add up to more "
             "than 1; reachcap weighs densities by them as they are",
             over, "slope classes");
}
