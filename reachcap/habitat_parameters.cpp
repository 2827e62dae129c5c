#include "reachcap/habitat_parameters.h"

#include <string>

namespace {

const char* const kStageWords[HabitatParameters::kStages] = {
    "coho.spawner", "coho.summer0", "coho.winter0", "coho.summer1"};
const char* const kSlopeWords[HabitatParameters::kSlopeClasses] = {
    "slope1", "slope2", "slope3", "slope4", "slope5"};
const char* const kUnitWords[HabitatParameters::kUnits] = {"pool", "riffle",
                                                           "glide", "cascade"};

}  // namespace

HabitatParameters::HabitatParameters(const ParameterSet& parameters) {
  // The lookups run in the documented order so that the first missing name
  // is the one reported.
  auto get = [&](const std::string& name) { return parameters.get(name); };

  for (int c = 0; c < kSlopeClasses; ++c) {
    slope_break[c] = get(std::string(kSlopeWords[c]) + ".slope_break");
  }

  double area_frac[kUnits][kSlopeClasses];
  for (int u = 0; u < kUnits; ++u) {
    for (int c = 0; c < kSlopeClasses; ++c) {
      area_frac[u][c] =
          get(std::string(kUnitWords[u]) + "." + kSlopeWords[c] + ".area_frac");
    }
  }

  for (int s = 0; s < kStages; ++s) {
    for (int c = 0; c < kSlopeClasses; ++c) {
      const std::string prefix = std::string(kStageWords[s]) + "." + kSlopeWords[c];
      min_width[s][c] = get(prefix + ".min_width");
      max_width[s][c] = get(prefix + ".max_width");
    }
  }
  for (int s = 0; s < kStages; ++s) {
    for (int c = 0; c < kSlopeClasses; ++c) {
      const std::string prefix = std::string(kStageWords[s]) + "." + kSlopeWords[c];
      min_depth[s][c] = get(prefix + ".min_depth");
      max_depth[s][c] = get(prefix + ".max_depth");
    }
  }

  for (int s = 0; s < kStages; ++s) {
    for (int c = 0; c < kSlopeClasses; ++c) {
      double sum = 0;
      for (int u = 0; u < kUnits; ++u) {
        const std::string prefix = std::string(kStageWords[s]) + "." +
                                   kUnitWords[u] + "." + kSlopeWords[c];
        const double usable = get(prefix + ".usable_frac");
        const double density = get(prefix + ".density");
        sum += (area_frac[u][c] * usable) * density;
      }
      weighted_density[s][c] = sum;
    }
  }

  for (int s = 0; s < kStages; ++s) {
    min_d50[s] = get(std::string(kStageWords[s]) + ".min_d50");
    max_d50[s] = get(std::string(kStageWords[s]) + ".max_d50");
  }
}
