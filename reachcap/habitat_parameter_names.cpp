/*
 * Builds the ordered list of parameter names, each with the indices of its value, by nested loops
 * over stages, units and slope classes. The HabitatParameters constructor walks this list, so the
 * order of the loops is the order of lookup and decides which missing name is reported first.
 */
#include "reachcap/habitat_parameter_names.h"

#include "reachcap/habitat_parameters.h"

namespace {

using P = HabitatParameters;
using N = HabitatParameterName;

// Indexed by HabitatParameters::Stage, so the words must keep the order of that enum: entry 1 is
// kSummer0.
const char* const kStageWords[P::kStages] = {"coho.spawner", "coho.summer0", "coho.winter0",
                                             "coho.summer1"};
const char* const kSlopeWords[P::kSlopeClasses] = {"slope1", "slope2", "slope3", "slope4",
                                                   "slope5"};
const char* const kUnitWords[P::kUnits] = {"pool", "riffle", "glide", "cascade"};

std::vector<N> make_names() {
  std::vector<N> names;
  auto add = [&](N::Kind kind, int s, int u, int c, std::string name) {
    names.push_back(N{kind, s, u, c, std::move(name)});
  };
  for (int c = 0; c < P::kSlopeClasses; ++c) {
    add(N::kSlopeBreak, -1, -1, c, std::string(kSlopeWords[c]) + ".slope_break");
  }
  for (int u = 0; u < P::kUnits; ++u) {
    for (int c = 0; c < P::kSlopeClasses; ++c) {
      add(N::kAreaFrac, -1, u, c, std::string(kUnitWords[u]) + "." + kSlopeWords[c] + ".area_frac");
    }
  }
  for (N::Kind min : {N::kMinWidth, N::kMinDepth}) {
    const bool width = min == N::kMinWidth;
    for (int s = 0; s < P::kStages; ++s) {
      for (int c = 0; c < P::kSlopeClasses; ++c) {
        const std::string prefix = std::string(kStageWords[s]) + "." + kSlopeWords[c];
        add(min, s, -1, c, prefix + (width ? ".min_width" : ".min_depth"));
        // Relies on each max kind directly following its min kind in the enum.
        add(N::Kind(min + 1), s, -1, c, prefix + (width ? ".max_width" : ".max_depth"));
      }
    }
  }
  for (int s = 0; s < P::kStages; ++s) {
    for (int c = 0; c < P::kSlopeClasses; ++c) {
      for (int u = 0; u < P::kUnits; ++u) {
        const std::string prefix =
            std::string(kStageWords[s]) + "." + kUnitWords[u] + "." + kSlopeWords[c];
        // Usable fraction must come right before the density of the same unit, since the
        // constructor holds just one usable fraction at a time. The area fractions must already
        // have been read by then.
        add(N::kUsableFrac, s, u, c, prefix + ".usable_frac");
        add(N::kDensity, s, u, c, prefix + ".density");
      }
    }
  }
  for (int s = 0; s < P::kStages; ++s) {
    add(N::kMinD50, s, -1, -1, std::string(kStageWords[s]) + ".min_d50");
    add(N::kMaxD50, s, -1, -1, std::string(kStageWords[s]) + ".max_d50");
  }
  return names;
}

}  // namespace

const std::vector<HabitatParameterName>& habitat_parameter_names() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<HabitatParameterName> names = make_names();
  return names;
}

// The stage must be 0 to 3; it is not checked.
const char* habitat_stage_word(int stage) { return kStageWords[stage]; }

ParameterSense habitat_parameter_sense(HabitatParameterName::Kind kind) {
  switch (kind) {
    case HabitatParameterName::kAreaFrac:
    case HabitatParameterName::kUsableFrac:
      return ParameterSense::kFraction;
    case HabitatParameterName::kDensity:
      return ParameterSense::kNonNegative;
    default:  // slope breaks and window bounds
      return ParameterSense::kAny;
  }
}
