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

// With the unit of each value: a fraction is a share from 0 to 1, a
// distance is in units of LENGTH (the unit of the topology table's LENGTH,
// metres as netbuild writes it).
enum PopulationParameter {
  kFractionFemale,  // fraction_female: share of the spawners that are female, fraction
  kEggsPerFemale,   // eggs_per_female: eggs per female spawner
  kEmbryoSurvival,  // embryo_background_survival: share of eggs that hatch as fry, fraction
  kSummerSpForm,    // summer_sp_form: the summer's stock-production form, a code 0 to 3
  kSummerSurvival,  // summer_background_survival: density-independent survival, fraction
  kSummerCritical,  // summer_critical_survival: lowest survival per fish juveniles stay for
  kSummerL50,       // summer_migration_L50: distance half the emigrants survive, units of LENGTH
  kWinterSpForm,    // winter_sp_form: as summer_sp_form, for the winter
  kWinterSurvival,  // winter_background_survival: fraction
  kWinterCritical,  // winter_critical_survival: fraction
  kWinterL50,       // winter_migration_L50: units of LENGTH
  kSmoltSurvival,   // smolt_background_survival: share of winter juveniles leaving as smolts
  kSmoltL50,        // smolt_migration_L50: distance half the smolts survive, units of LENGTH
  kOceanSurvival,   // ocean_survival: share of the smolts at sea that return to spawn, fraction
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

  // Fractions but eggs_per_female (eggs per female) and the three L50s
  // (units of LENGTH), as listed above.
  double fraction_female, eggs_per_female, embryo_survival;
  std::unique_ptr<SPRelation> summer_relation;
  double summer_survival, summer_critical, summer_L50;
  std::unique_ptr<SPRelation> winter_relation;
  double winter_survival, winter_critical, winter_L50;
  double smolt_survival, smolt_L50, ocean_survival;
};

#endif  // SPAWNRUN_POPULATION_PARAMETERS_H_
