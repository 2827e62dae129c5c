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

PopulationValues::PopulationValues(const ParameterSet& set) {
  auto get = [&](PopulationParameter p) { return set.get(kPopulationParameterNames[p]); };
  fraction_female = get(kFractionFemale);
  eggs_per_female = get(kEggsPerFemale);
  embryo_survival = get(kEmbryoSurvival);
  summer_relation = read_sp_relation(set, kPopulationParameterNames[kSummerSpForm]);
  summer_survival = get(kSummerSurvival);
  summer_critical = get(kSummerCritical);
  summer_L50 = get(kSummerL50);
  winter_relation = read_sp_relation(set, kPopulationParameterNames[kWinterSpForm]);
  winter_survival = get(kWinterSurvival);
  winter_critical = get(kWinterCritical);
  winter_L50 = get(kWinterL50);
  smolt_survival = get(kSmoltSurvival);
  smolt_L50 = get(kSmoltL50);
  ocean_survival = get(kOceanSurvival);
}
