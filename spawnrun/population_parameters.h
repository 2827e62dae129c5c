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

// What the value of a parameter means, and so which values make sense.
enum class ParameterSense {
  kFraction,  // a survival or fraction: 0 to 1
  kPositive,  // a count or distance: above 0
  kForm,      // the code of a stock-production form, not a measure
};

// kPopulationParameterSenses[kOceanSurvival] is ParameterSense::kFraction.
extern const ParameterSense kPopulationParameterSenses[kPopulationParameters];

#endif  // SPAWNRUN_POPULATION_PARAMETERS_H_
