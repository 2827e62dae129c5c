// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// The parameter tables of a command line, checked against the names the
// program reads: names missing, unknown (with the closest known name),
// defined more than once, and values outside their sense.
#ifndef CHECKS_PARAMETER_CHECK_H_
#define CHECKS_PARAMETER_CHECK_H_

#include <string>
#include <vector>

#include "checks/input_table.h"
#include "checks/report.h"
#include "params/parameter_set.h"

// The names one program reads, in its reading order, and those of the other
// program (which it ignores without a word).
struct ParameterNames {
  std::vector<std::string> read;
  std::vector<std::string> other;
  std::string other_program;
};

ParameterNames population_parameter_names();  // spawnrun's
ParameterNames habitat_parameter_list();      // reachcap's

// How findings name row index of a parameter table, whichever field they
// concern: its NAME quoted, or the record ("record 3") when NAME is empty.
std::string parameter_label(int32_t index, const ParameterRecord& row, const std::string& field);

// Loads every -p table in order, as the program will, into the returned set
// (the first definition of a name wins), reporting what cannot be read,
// unknown names, names defined more than once and missing names.
// complete tells whether every name the program reads is defined.
ParameterSet check_parameter_tables(const std::vector<InputTable>& tables,
                                    const ParameterNames& names, Report& report, bool& complete);

// Values of spawnrun's parameters outside their sense: survivals and the
// female fraction outside 0 to 1, fecundity and migration L50 not above 0,
// a stock-production form that selects no form. Names absent are skipped.
void check_population_values(const ParameterSet& set, Report& report);

// Values of reachcap's parameters outside their sense: slope breaks not
// increasing, fractions outside 0 to 1, negative densities, windows whose
// minimum is above their maximum, area fractions of a slope class adding up
// to more than 1. REQUIRES: every habitat name defined.
void check_habitat_values(const ParameterSet& set, Report& report);

#endif  // CHECKS_PARAMETER_CHECK_H_
