// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// HabitatParameters: the habitat description that reachcap reads from its
// parameter tables, 273 numbers whose names are composed from a life stage,
// a slope class and a channel unit, kept as tables indexed by stage and slope
// class, with the density weighted over the channel units derived on reading.
//
// Names (words joined exactly as shown), with the unit of their values:
//   <slope>.slope_break                      5   gradient, m of drop per m
//   <unit>.<slope>.area_frac                 20  share of the channel area, 0-1
//   <stage>.<slope>.min_width / .max_width   40  m
//   <stage>.<slope>.min_depth / .max_depth   40  m
//   <stage>.<unit>.<slope>.usable_frac       80  share of the unit's area, 0-1
//   <stage>.<unit>.<slope>.density           80  fish per m² of usable area
//   <stage>.min_d50 / .max_d50               8   mm
// with <stage> "coho.spawner", "coho.summer0", "coho.winter0" or
// "coho.summer1"; <slope> "slope1" to "slope5"; <unit> "pool", "riffle",
// "glide" or "cascade". Area fractions, usable fractions and densities are read only to
// derive weighted_density and are not kept. The units are those of the
// geomorphology table (GeomorphologyRecord): the code takes the values as
// they are, so a window is only right in the unit of the field it bounds.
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

  double slope_break[kSlopeClasses] = {};         // m/m
  double min_width[kStages][kSlopeClasses] = {};  // m
  double max_width[kStages][kSlopeClasses] = {};  // m
  double min_depth[kStages][kSlopeClasses] = {};  // m
  double max_depth[kStages][kSlopeClasses] = {};  // m
  // Sum over the units, pool to cascade, of
  // (area fraction × usable fraction) × density: fish per m² of channel
  // area, so a capacity, weighted_density × width (m), is fish per m of
  // stream.
  double weighted_density[kStages][kSlopeClasses] = {};
  double min_d50[kStages] = {};  // mm
  double max_d50[kStages] = {};  // mm
};

#endif  // REACHCAP_HABITAT_PARAMETERS_H_
