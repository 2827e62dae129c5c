// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// What every reach's habitat is worth: the exact derivatives of one network
// total of the life-cycle run, averaged over cycles 10 to 19, with respect to
// each arc's four habitat values, by reverse-mode differentiation of the
// whole twenty-cycle run.
#ifndef PLAN_HABITAT_VALUES_H_
#define PLAN_HABITAT_VALUES_H_

#include <string>
#include <vector>

#include "params/parameter_set.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// The network total of the cycle table whose mean over cycles 10 to 19 is
// the objective J.
enum class Objective { kRedd, kFry, kJuvenile, kSmolt, kProduction, kSpawner };

// The objective named by a field of the cycle table ("REDD", "FRY",
// "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER"); false for any other name.
bool objective_named(const std::string& name, Objective* objective);

// The field of the cycle table that objective is: "SPAWNER" for kSpawner.
const char* objective_name(Objective objective);

// The value of objective in one cycle record.
double objective_of(const CycleRecord& cycle, Objective objective);

// The run and the derivatives of J.
struct HabitatValues {
  // The twenty cycle records, bit for bit those of the life-cycle run on the
  // same inputs (LifeCycleModel::cycles).
  std::vector<CycleRecord> cycles;
  // J: the sum of the objective over cycles 10 to 19, in cycle order,
  // divided by 10 (fish, or redds for REDD).
  double J = 0;
  // Per arc, in network order: ∂J/∂x for x the arc's SPAWNER_KL, EGG_GRAV_R,
  // SUMMER0_KL and WINTER0_KL as the habitat table holds them, so fish of J
  // per (redd or fish) per unit of LENGTH for the capacities and fish per
  // unit of EGG_GRAV_R.
  //
  // Where the run is smooth these are the derivatives of J. Where a value is
  // 0 they are the one-sided derivatives for an increase. Where the run sits
  // on any other kink (a count exactly at the crowding threshold, the
  // hockey stick's corner) they are the derivatives of the branch the run
  // takes. A network without spawning capacity has J = 0 and D_SPAWNER 0
  // everywhere: the first capacity anywhere would make a jump, not a slope;
  // and under the linear form a season's capacity only decides whether a
  // reach keeps its fish at all, a jump at 0 that no derivative shows.
  ArcArray<double> d_spawner, d_egg, d_summer, d_winter;
  // With passage, ∂J/∂PASSAGE per arc (fish of J per unit of passage; at
  // a passage of 1 the derivative for a decrease); empty without.
  ArcArray<double> d_passage;
};

// J of twenty cycle records: the mean of the objective over cycles 10 to
// 19, summed in cycle order.
double objective_mean(const std::vector<CycleRecord>& cycles, Objective objective);

// The life-cycle run with barriers to the adults climbing to spawn.
// passage, when given and not empty, holds per arc in network order the
// fraction (0 to 1) of the adults arriving at the arc's downstream end from
// below that pass into it: the share heading for the arc and everything
// above it is computed from the capacities as without barriers; that
// share × passage goes up into the arc, the rest stays with the arc below
// and spawns there (it joins what that arc keeps), or is lost at an outlet.
// Juveniles and smolts move as without barriers. Without passage, or with
// every passage 1, the cycles and means are bit for bit those of the
// life-cycle run (LifeCycleModel). With means, also the four per-arc mean
// densities over cycles 10 to 19 as the life-cycle run's result gives them.
//
// spawned_females is one spawning pass of that run alone: the females each
// arc keeps (one redd each) when females enter at the outlets, with
// spawner_kl each arc's SPAWNER_KL.
ArcArray<double> spawned_females(const StreamNetwork& network, const ArcArray<double>& spawner_kl,
                                 const ArcArray<double>* passage, double females);
struct PassageRun {
  std::vector<CycleRecord> cycles;
  ArcArray<double> redd_mean, fry_mean, summer_mean, winter_mean;  // with means only
};
PassageRun passage_run(const StreamNetwork& network, const HabitatColumns& habitat,
                       const ParameterSet& parameters, const ArcArray<double>* passage, bool means);

// Runs the twenty cycles on network with habitat and the fourteen population
// parameters, as the life-cycle run does, then the reverse sweep. Raises
// missing_parameter_exception and bad_parameter_exception as the life-cycle
// run does, before any cycle. Keeps one cycle's per-arc values at a time:
// about 75 bytes per arc beyond the network and habitat.
// With passage (as passage_run takes it), the run and the sweep are those
// with barriers, and d_passage is filled.
HabitatValues habitat_values(const StreamNetwork& network, const HabitatColumns& habitat,
                             const ParameterSet& parameters, Objective objective,
                             const ArcArray<double>* passage = nullptr);

#endif  // PLAN_HABITAT_VALUES_H_
