// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// reach_capacity: the habitat capacities of one stream reach, from its
// gradient, channel widths and depths and grain size; and the rules it
// applies, one by one, for anything that explains a capacity of zero.
#ifndef REACHCAP_REACH_CAPACITY_H_
#define REACHCAP_REACH_CAPACITY_H_

#include <cstdint>

#include "reachcap/habitat_parameters.h"
#include "reachcap/records.h"

// What a stage's capacity is written to, and the fields that measure it:
// spawner and winter0 by WB_WIDTH and WB_DEPTH, summer0 and summer1 by
// SL_WIDTH and SL_DEPTH. Indexed by HabitatParameters::Stage.
struct StageFields {
  double HabitatRecord::*capacity;
  double GeomorphologyRecord::*width;
  double GeomorphologyRecord::*depth;
  const char* capacity_name;  // the field names, for messages
  const char* width_name;
  const char* depth_name;
};
extern const StageFields kStageFields[HabitatParameters::kStages];

// The slope class (0 to 4) of slope: the first, in class order, whose break
// is strictly greater than slope; -1 when there is none (slope at or above
// every break, or NaN).
int slope_class(const HabitatParameters& parameters, double slope);

// The first rule, in the order reach_capacity tests them, that rules a
// reach out of a stage; kAdmitted when none does.
enum class StageRule : std::uint8_t {
  kAdmitted,
  kNoSlopeClass,  // SLOPE at or above every break
  kWidth,         // width outside the stage's window of the slope class
  kDepth,         // depth outside that window
  kD50,           // D50 outside the stage's window
};

// REQUIRES: slope_class == slope_class(parameters, reach.SLOPE). Bounds are
// inclusive; a NaN value fails its window.
StageRule stage_rule(const HabitatParameters& parameters, const GeomorphologyRecord& reach,
                     int stage, int slope_class);

// The habitat record of reach: ARC_ID and LENGTH copied, EGG_GRAV_R 1.0, and
// for each stage weighted_density (fish per m² of channel) × width (m) of
// its slope class, fish per m of stream, when stage_rule admits the reach,
// else 0. Pure; no allocation.
HabitatRecord reach_capacity(const HabitatParameters& parameters, const GeomorphologyRecord& reach);

#endif  // REACHCAP_REACH_CAPACITY_H_
