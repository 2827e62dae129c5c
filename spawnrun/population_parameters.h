// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The fourteen population parameters that the life-cycle run reads, by name,
// in the order it reads them. One list for the model and for anything that
// checks a parameter table against what spawnrun will ask for.
#ifndef SPAWNRUN_POPULATION_PARAMETERS_H_
#define SPAWNRUN_POPULATION_PARAMETERS_H_

#include <memory>

#include "params/parameter_sense.h"
#include "params/parameter_set.h"
#include "spawnrun/sp_relation.h"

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

// The values of the fourteen parameters of one run, the two forms as their
// relations.
struct PopulationValues {
  // Reads every parameter from set in the order above. Raises
  // missing_parameter_exception for the first absent one and
  // bad_parameter_exception for a form value that selects no form.
  explicit PopulationValues(const ParameterSet& set);

  double fraction_female, eggs_per_female, embryo_survival;
  std::unique_ptr<SPRelation> summer_relation;
  double summer_survival, summer_critical, summer_L50;
  std::unique_ptr<SPRelation> winter_relation;
  double winter_survival, winter_critical, winter_L50;
  double smolt_survival, smolt_L50, ocean_survival;
};

#endif  // SPAWNRUN_POPULATION_PARAMETERS_H_
