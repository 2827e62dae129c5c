#include "spawnrun/population_parameters.h"

const char* const kPopulationParameterNames[kPopulationParameters] = {
    "fraction_female",
    "eggs_per_female",
    "embryo_background_survival",
    "summer_sp_form",
    "summer_background_survival",
    "summer_critical_survival",
    "summer_migration_L50",
    "winter_sp_form",
    "winter_background_survival",
    "winter_critical_survival",
    "winter_migration_L50",
    "smolt_background_survival",
    "smolt_migration_L50",
    "ocean_survival",
};

ParameterSense population_parameter_sense(PopulationParameter parameter) {
  switch (parameter) {
    case kEggsPerFemale:
    case kSummerL50:
    case kWinterL50:
    case kSmoltL50:
      return ParameterSense::kPositive;
    case kSummerSpForm:
    case kWinterSpForm:
      return ParameterSense::kForm;
    default:  // survivals and the female fraction
      return ParameterSense::kFraction;
  }
}
