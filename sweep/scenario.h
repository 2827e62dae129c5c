// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// Scenarios: named sets of parameter overrides, and the scenario table that
// holds them (SCENARIO C, NAME C, VALUE N or F; the rows that share a
// SCENARIO are that scenario's overrides, in table order).
#ifndef SWEEP_SCENARIO_H_
#define SWEEP_SCENARIO_H_

#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "params/parameter_set.h"
#include "sweep/records.h"

// One row of a scenario table.
struct ScenarioRecord {
  std::string SCENARIO;
  std::string NAME;
  double VALUE = 0;
};

// A run of both models with these overrides before every parameter table,
// so that the first of them wins over the tables.
struct Scenario {
  std::string name;
  std::vector<ParameterRecord> overrides;
};

// The scenarios of the table at path, in the order their names first
// appear. Raises the table errors, and program_failure for a row without a
// SCENARIO, one named like the baseline, or a VALUE beyond the sense of the
// parameter it names (params/parameter_sense.h: a survival of -0.5).
std::vector<Scenario> read_scenarios(const std::string& path);

// The fields of a scenario table that holds these scenarios: SCENARIO and
// NAME as wide as the longest of all (at least 10), VALUE F 20. Depends on
// every scenario, so that the parts of a split run get the same fields.
std::vector<DBFFieldDesc> scenario_fields(const std::vector<Scenario>& all);

// The value that the VALUE field of a written scenario table gives back for
// value: designs run with these, so that a scenario rerun from the table
// they write gives the same result.
double as_written(double value);

// Appends one row per override of scenarios[begin, end) to table, which has
// scenario_fields and no records yet.
void write_scenarios(DBFTable& table, const std::vector<Scenario>& scenarios, size_t begin,
                     size_t end);

#endif  // SWEEP_SCENARIO_H_
