// The fourteen population parameters that the life-cycle run reads, by name,
// in the order it reads them. One list for the model and for anything that
// checks a parameter table against what spawnrun will ask for.
#ifndef SPAWNRUN_POPULATION_PARAMETERS_H_
#define SPAWNRUN_POPULATION_PARAMETERS_H_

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

#endif  // SPAWNRUN_POPULATION_PARAMETERS_H_
