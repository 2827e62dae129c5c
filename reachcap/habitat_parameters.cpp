#include "reachcap/habitat_parameters.h"

#include "reachcap/habitat_parameter_names.h"

HabitatParameters::HabitatParameters(const ParameterSet& parameters) {
  // The names are looked up in list order, so that the first missing name is
  // the one reported.
  using N = HabitatParameterName;
  double area_frac[kUnits][kSlopeClasses] = {};
  double usable = 0;  // of the unit whose density comes next
  for (const N& p : habitat_parameter_names()) {
    const double value = parameters.get(p.name);
    const int s = p.stage, u = p.unit, c = p.slope_class;
    switch (p.kind) {
      case N::kSlopeBreak:
        slope_break[c] = value;
        break;
      case N::kAreaFrac:
        area_frac[u][c] = value;
        break;
      case N::kMinWidth:
        min_width[s][c] = value;
        break;
      case N::kMaxWidth:
        max_width[s][c] = value;
        break;
      case N::kMinDepth:
        min_depth[s][c] = value;
        break;
      case N::kMaxDepth:
        max_depth[s][c] = value;
        break;
      case N::kUsableFrac:
        usable = value;
        break;
      // Each unit's term is added as soon as its two values are read, pool
      // to cascade, to a sum that starts at 0.
      case N::kDensity:
        weighted_density[s][c] += (area_frac[u][c] * usable) * value;
        break;
      case N::kMinD50:
        min_d50[s] = value;
        break;
      case N::kMaxD50:
        max_d50[s] = value;
        break;
    }
  }
}
