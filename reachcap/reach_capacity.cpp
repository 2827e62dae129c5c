#include "reachcap/reach_capacity.h"

namespace {

// Class index 0..4 of slope, or -1 when no break lies strictly above it. The
// breaks are taken in class order, sorted or not; a NaN slope compares false
// with every break.
int slope_class(const HabitatParameters& p, double slope) {
  for (int c = 0; c < HabitatParameters::kSlopeClasses; ++c) {
    if (p.slope_break[c] > slope) return c;
  }
  return -1;
}

// Whether lo <= x <= hi; false when any of them is NaN.
bool within(double lo, double x, double hi) { return lo <= x && x <= hi; }

double stage_capacity(const HabitatParameters& p, int s, int c, double width,
                      double depth, double d50) {
  const bool admitted = within(p.min_width[s][c], width, p.max_width[s][c]) &&
                        within(p.min_depth[s][c], depth, p.max_depth[s][c]) &&
                        within(p.min_d50[s], d50, p.max_d50[s]);
  return admitted ? p.weighted_density[s][c] * width : 0.0;
}

}  // namespace

HabitatRecord reach_capacity(const HabitatParameters& parameters,
                             const GeomorphologyRecord& reach) {
  HabitatRecord out;
  out.ARC_ID = reach.ARC_ID;
  out.LENGTH = reach.LENGTH;
  out.EGG_GRAV_R = 1.0;

  const int c = slope_class(parameters, reach.SLOPE);
  if (c < 0) return out;

  using P = HabitatParameters;
  out.SPAWNER_KL = stage_capacity(parameters, P::kSpawner, c, reach.WB_WIDTH,
                                  reach.WB_DEPTH, reach.D50);
  out.SUMMER0_KL = stage_capacity(parameters, P::kSummer0, c, reach.SL_WIDTH,
                                  reach.SL_DEPTH, reach.D50);
  out.WINTER0_KL = stage_capacity(parameters, P::kWinter0, c, reach.WB_WIDTH,
                                  reach.WB_DEPTH, reach.D50);
  out.SUMMER1_KL = stage_capacity(parameters, P::kSummer1, c, reach.SL_WIDTH,
                                  reach.SL_DEPTH, reach.D50);
  return out;
}
