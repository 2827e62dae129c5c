// Part of params/, the subsystem of the NAME/VALUE parameter tables both models read.
// ParameterSense: the values a parameter's meaning admits (a fraction from 0
// to 1, a count above 0), for the programs that refuse or point out a value
// outside it. Each model says the sense of its own parameters beside their
// names (reachcap/habitat_parameter_names.h, spawnrun/population_parameters.h);
// the models themselves use values as they are.
#ifndef PARAMS_PARAMETER_SENSE_H_
#define PARAMS_PARAMETER_SENSE_H_

#include <string>

enum class ParameterSense {
  kAny,          // a slope break, a window bound: any number
  kFraction,     // a survival or a fraction: 0 to 1
  kNonNegative,  // a density: 0 or more
  kPositive,     // a fecundity, a migration L50: above 0
  kForm,         // selects a stock-production form: a form's number
};

// Whether value lies within sense. kAny and kForm admit every number (a
// form's number is checked by the model that reads it); NaN lies in none.
bool within_sense(ParameterSense sense, double value);

// "a fraction from 0 to 1", "0 or more", "above 0", "any number",
// "a stock-production form": the sense as a message states it.
std::string sense_text(ParameterSense sense);

#endif  // PARAMS_PARAMETER_SENSE_H_
