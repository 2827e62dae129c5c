// reach_capacity: the habitat capacities of one stream reach, from its
// gradient, channel widths and depths and grain size.
#ifndef REACHCAP_REACH_CAPACITY_H_
#define REACHCAP_REACH_CAPACITY_H_

#include "reachcap/habitat_parameters.h"
#include "reachcap/records.h"

// The habitat record of reach: ARC_ID and LENGTH copied, EGG_GRAV_R 1.0, and
// for each stage weighted_density × width when the reach lies in the stage's
// width, depth and D50 windows (bounds inclusive) of its slope class, else 0.
// The slope class is the first, in class order, whose break is strictly
// greater than SLOPE; without one (SLOPE at or above every break, or NaN)
// every capacity is 0. Spawner and winter0 are measured by WB_WIDTH and
// WB_DEPTH, summer0 and summer1 by SL_WIDTH and SL_DEPTH. A NaN measure
// rejects the stage. Pure; no allocation.
HabitatRecord reach_capacity(const HabitatParameters& parameters,
                             const GeomorphologyRecord& reach);

#endif  // REACHCAP_REACH_CAPACITY_H_
