/*
 * Holds two parallel tables, the text name and the value sense of each population parameter, both
 * indexed by PopulationParameter. Entries are matched by position alone, so inserting or moving an
 * enumerator means changing both tables at the same place.
 */
#include "spawnrun/population_parameters.h"

// An extra entry fails to compile, but a missing one leaves a null pointer at the end.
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

// Index 3, kSummerSpForm, must give kForm here and "summer_sp_form" above.
const ParameterSense kPopulationParameterSenses[kPopulationParameters] = {
    ParameterSense::kFraction,  // fraction_female
    ParameterSense::kPositive,  // eggs_per_female
    ParameterSense::kFraction,  // embryo_background_survival
    ParameterSense::kForm,      // summer_sp_form
    ParameterSense::kFraction,  // summer_background_survival
    ParameterSense::kFraction,  // summer_critical_survival
    ParameterSense::kPositive,  // summer_migration_L50
    ParameterSense::kForm,      // winter_sp_form
    ParameterSense::kFraction,  // winter_background_survival
    ParameterSense::kFraction,  // winter_critical_survival
    ParameterSense::kPositive,  // winter_migration_L50
    ParameterSense::kFraction,  // smolt_background_survival
    ParameterSense::kPositive,  // smolt_migration_L50
    ParameterSense::kFraction,  // ocean_survival
};
