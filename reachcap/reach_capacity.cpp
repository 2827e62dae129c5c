/*
 * Turns one geomorphology record into one habitat record. The slope selects a class, stage_rule
 * then tests width, depth and D50 for each stage, and an admitted stage gets its weighted density
 * times its width. Which fields a stage reads and writes comes from kStageFields.
 */
#include "reachcap/reach_capacity.h"

#include "reachcap/habitat_fields.h"

// Rows must follow the Stage enum, as the same index also selects the parameters.
const StageFields kStageFields[HabitatParameters::kStages] = {
    {&HabitatRecord::SPAWNER_KL, &GeomorphologyRecord::WB_WIDTH, &GeomorphologyRecord::WB_DEPTH,
     habitat_fields::kSpawnerKl.name, "WB_WIDTH", "WB_DEPTH"},
    {&HabitatRecord::SUMMER0_KL, &GeomorphologyRecord::SL_WIDTH, &GeomorphologyRecord::SL_DEPTH,
     habitat_fields::kSummer0Kl.name, "SL_WIDTH", "SL_DEPTH"},
    {&HabitatRecord::WINTER0_KL, &GeomorphologyRecord::WB_WIDTH, &GeomorphologyRecord::WB_DEPTH,
     habitat_fields::kWinter0Kl.name, "WB_WIDTH", "WB_DEPTH"},
    {&HabitatRecord::SUMMER1_KL, &GeomorphologyRecord::SL_WIDTH, &GeomorphologyRecord::SL_DEPTH,
     habitat_fields::kSummer1Kl.name, "SL_WIDTH", "SL_DEPTH"},
};

namespace {

// Whether lo <= x <= hi; false when any of them is NaN.
bool within(double lo, double x, double hi) { return lo <= x && x <= hi; }

}  // namespace

int slope_class(const HabitatParameters& p, double slope) {
  // The breaks are taken in class order, sorted or not; a NaN slope compares
  // false with every break.
  for (int c = 0; c < HabitatParameters::kSlopeClasses; ++c) {
    // The comparison is strict: with breaks 1, 2, 4, 8, 16 a slope of 2 falls in class 2, and 16
    // in none.
    if (p.slope_break[c] > slope) return c;
  }
  return -1;
}

StageRule stage_rule(const HabitatParameters& p, const GeomorphologyRecord& reach, int s, int c) {
  // Must come first, since a negative class would index outside the tables below. Of several
  // failed rules, the first tested is returned.
  if (c < 0) return StageRule::kNoSlopeClass;
  const StageFields& f = kStageFields[s];
  if (!within(p.min_width[s][c], reach.*f.width, p.max_width[s][c])) return StageRule::kWidth;
  if (!within(p.min_depth[s][c], reach.*f.depth, p.max_depth[s][c])) return StageRule::kDepth;
  if (!within(p.min_d50[s], reach.D50, p.max_d50[s])) return StageRule::kD50;
  return StageRule::kAdmitted;
}

HabitatRecord reach_capacity(const HabitatParameters& parameters,
                             const GeomorphologyRecord& reach) {
  HabitatRecord out;
  out.ARC_ID = reach.ARC_ID;
  out.LENGTH = reach.LENGTH;
  // Set before the early return, so a reach without a slope class has it too.
  out.EGG_GRAV_R = 1.0;

  const int c = slope_class(parameters, reach.SLOPE);
  if (c < 0) return out;
  for (int s = 0; s < HabitatParameters::kStages; ++s) {
    const StageFields& f = kStageFields[s];
    if (stage_rule(parameters, reach, s, c) == StageRule::kAdmitted) {
      out.*f.capacity = parameters.weighted_density[s][c] * (reach.*f.width);
    }
  }
  return out;
}
