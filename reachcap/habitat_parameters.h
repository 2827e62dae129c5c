// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// HabitatParameters: the habitat description that reachcap reads from its
// parameter tables, 273 numbers whose names are composed from a life stage,
// a slope class and a channel unit, kept as tables indexed by stage and slope
// class, with the density weighted over the channel units derived on reading.
//
// Names (words joined exactly as shown):
//   <slope>.slope_break                      5
//   <unit>.<slope>.area_frac                 20
//   <stage>.<slope>.min_width / .max_width   40
//   <stage>.<slope>.min_depth / .max_depth   40
//   <stage>.<unit>.<slope>.usable_frac       80
//   <stage>.<unit>.<slope>.density           80
//   <stage>.min_d50 / .max_d50               8
// with <stage> "coho.spawner", "coho.summer0", "coho.winter0" or
// "coho.summer1"; <slope> "slope1" to "slope5"; <unit> "pool", "riffle",
// "glide" or "cascade". Area fractions, usable fractions and densities are read only to
// derive weighted_density and are not kept.
#ifndef REACHCAP_HABITAT_PARAMETERS_H_
#define REACHCAP_HABITAT_PARAMETERS_H_

#include "params/parameter_set.h"

struct HabitatParameters {
  // Index orders of the three dimensions.
  enum Stage { kSpawner, kSummer0, kWinter0, kSummer1, kStages };
  enum Unit { kPool, kRiffle, kGlide, kCascade, kUnits };
  static constexpr int kSlopeClasses = 5;

  // All zero; tests fill the members directly.
  HabitatParameters() = default;

  // Reads the 273 names from parameters in this order: slope breaks; area
  // fractions unit by unit, class by class; min/max widths stage by stage,
  // class by class; min/max depths likewise; usable fraction and density
  // stage by stage, class by class, unit by unit; min/max D50 stage by stage.
  // Raises missing_parameter_exception for the first name that is absent.
  // No value is validated.
  explicit HabitatParameters(const ParameterSet& parameters);

  double slope_break[kSlopeClasses] = {};
  double min_width[kStages][kSlopeClasses] = {};
  double max_width[kStages][kSlopeClasses] = {};
  double min_depth[kStages][kSlopeClasses] = {};
  double max_depth[kStages][kSlopeClasses] = {};
  // Sum over the units, pool to cascade, of
  // (area fraction × usable fraction) × density: fish per unit of channel
  // area, so a capacity is weighted_density × width.
  double weighted_density[kStages][kSlopeClasses] = {};
  double min_d50[kStages] = {};
  double max_d50[kStages] = {};
};

#endif  // REACHCAP_HABITAT_PARAMETERS_H_
