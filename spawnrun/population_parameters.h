// The fourteen population parameters that the life-cycle run reads, by name,
// in the order it reads them. One list for the model and for anything that
// checks a parameter table against what spawnrun will ask for.
#ifndef SPAWNRUN_POPULATION_PARAMETERS_H_
#define SPAWNRUN_POPULATION_PARAMETERS_H_

#include "params/parameter_sense.h"

enum PopulationParameter {
  kFractionFemale,
  kEggsPerFemale,
  kEmbryoSurvival,
  kSummerSpForm,
  kSummerSurvival,
  kSummerCritical,
  kSummerL50,
  kWinterSpForm,
  kWinterSurvival,
  kWinterCritical,
  kWinterL50,
  kSmoltSurvival,
  kSmoltL50,
  kOceanSurvival,
  kPopulationParameters
};

// kPopulationParameterNames[kOceanSurvival] is "ocean_survival". The order
// decides which parameter a missing-parameter failure names.
extern const char* const kPopulationParameterNames[kPopulationParameters];

// What the parameter's value means: survivals and the female fraction are
// fractions, fecundity and the migration L50s are above 0, the two sp_form
// parameters select a stock-production form. The run uses values as they are;
// this is for the programs that point out or refuse one outside its sense.
ParameterSense population_parameter_sense(PopulationParameter parameter);

#endif  // SPAWNRUN_POPULATION_PARAMETERS_H_
