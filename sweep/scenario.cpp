/*
 * Turns a scenario table into named lists of overrides, and such lists back into table rows.
 * Reading checks each row before adding it and throws at the first bad one, so a caller gets the
 * complete list or none. For writing, scenario_fields derives one layout from all the scenarios,
 * and write_scenarios then appends a range of them to a table with that layout. The layout and
 * as_written share one VALUE descriptor, so a change to it reaches both.
 */
#include "sweep/scenario.h"

#include <algorithm>
#include <map>

#include "dbf/number_text.h"
#include "dbf/record_schema.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "sweep/model_parameters.h"

namespace {

const SchemaRegistration<ScenarioRecord> kScenarioRecord{
    {"SCENARIO", &ScenarioRecord::SCENARIO},
    {"NAME", &ScenarioRecord::NAME},
    {"VALUE", &ScenarioRecord::VALUE},
};

// Exponent form keeps 14 significant digits whatever the magnitude.
const DBFFieldDesc kValueField{"VALUE", 'F', 20, 13};
constexpr size_t kMinimumNameWidth = 10;
constexpr size_t kMaximumTextWidth = 254;

}  // namespace

std::vector<Scenario> read_scenarios(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<ScenarioRecord> rows(table);
  std::vector<Scenario> scenarios;
  // Index into scenarios by name, so the rows of one scenario need not be adjacent: A, B, A gives
  // A two overrides and B one, with A first.
  std::map<std::string, size_t> position;
  ScenarioRecord row;
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, row);
    const std::string where = "scenario table \"" + path + "\", row " + std::to_string(i + 1);
    if (row.SCENARIO.empty()) throw program_failure{where + ": SCENARIO is blank"};
    if (row.SCENARIO == kBaselineName)
      throw program_failure{where + ": \"" + kBaselineName +
                            "\" names the run without overrides; call the scenario otherwise"};
    // As a ranges table (designs.h): a value beyond its parameter's sense is
    // refused before anything runs. A name of neither model fails its
    // scenario alone, when it runs (sweep.h).
    const ModelParameters& names = model_parameters();
    if ((names.is_habitat(row.NAME) || names.is_population(row.NAME)) &&
        !within_sense(names.sense(row.NAME), row.VALUE))
      throw program_failure{where + ": \"" + row.NAME + "\" is " +
                            sense_text(names.sense(row.NAME)) + "; VALUE " +
                            number_in_message(row.VALUE) + " goes beyond it"};
    // emplace leaves an existing entry alone, so the current size is stored only for a new name;
    // the push_back must follow at once to make that index valid.
    auto [it, added] = position.emplace(row.SCENARIO, scenarios.size());
    if (added) scenarios.push_back(Scenario{row.SCENARIO, {}});
    scenarios[it->second].overrides.push_back(ParameterRecord{row.NAME, row.VALUE});
  }
  return scenarios;
}

std::vector<DBFFieldDesc> scenario_fields(const std::vector<Scenario>& all) {
  size_t scenario_width = kMinimumNameWidth, name_width = kMinimumNameWidth;
  for (const Scenario& s : all) {
    scenario_width = std::max(scenario_width, s.name.size());
    for (const ParameterRecord& o : s.overrides) name_width = std::max(name_width, o.NAME.size());
  }
  // Checked before the widths are narrowed to int32_t below; 254 passes and 255 throws.
  if (scenario_width > kMaximumTextWidth || name_width > kMaximumTextWidth)
    throw program_failure{"a scenario or parameter name is longer than a table field holds (" +
                          std::to_string(kMaximumTextWidth) + " characters)"};
  return {{"SCENARIO", 'C', int32_t(scenario_width), 0},
          {"NAME", 'C', int32_t(name_width), 0},
          kValueField};
}

double as_written(double value) {
  char text[64];
  // Formats and parses again, so digits beyond the field's 14 are lost here: 1.0 / 3 comes back as
  // 0.33333333333333.
  format_number(value, kValueField.type, kValueField.width, kValueField.decimals, text);
  return read_number(text, size_t(kValueField.width));
}

void write_scenarios(DBFTable& table, const std::vector<Scenario>& scenarios, size_t begin,
                     size_t end) {
  TypedTable<ScenarioRecord> rows(table);
  ScenarioRecord row;
  for (size_t i = begin; i < end; ++i) {
    row.SCENARIO = scenarios[i].name;
    // A scenario without overrides adds no row, so reading the table back does not find it.
    for (const ParameterRecord& o : scenarios[i].overrides) {
      row.NAME = o.NAME;
      row.VALUE = o.VALUE;
      rows.append(row);
    }
  }
  rows.flush();
}
