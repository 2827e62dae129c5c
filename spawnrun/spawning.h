// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Spawning and incubation, the first two steps of a cycle: returning
// spawners spread over the network in proportion to spawning capacity and
// make redds, and each arc's redds give fry.
//
// These are the model's steps one at a time, written to be read. spawnrun
// runs them fused, every step of a cycle in a pass over the arcs
// (life_cycle_model.h), and its tests check the fused run bit for bit
// against these steps.
#ifndef SPAWNRUN_SPAWNING_H_
#define SPAWNRUN_SPAWNING_H_

#include <cstdint>

#include "spawnrun/arc_kernels.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/records.h"
#include "spawnrun/stage_density.h"

// The redds made when spawners × fraction_female (a fraction) females enter
// at the outlets and climb, splitting at every arc in proportion to the
// spawning capacity (SPAWNER_KL, redds per unit of LENGTH, × LENGTH) of the
// arc itself and of each branch above it; one female makes one redd. Redds
// per unit of LENGTH. With no positive capacity in the network every
// density is 0.
StageDensity spawn(double spawners, const ArcVector<CapacityRecord>& habitat,
                   double fraction_female);

// The fry from redds: fry_density of each arc's redd density with K =
// SPAWNER_KL and egg_factor = EGG_GRAV_R × eggs_per_female ×
// embryo_background_survival; densities and SPAWNER_KL per unit of LENGTH,
// EGG_GRAV_R a factor without unit (reachcap writes 1), eggs_per_female eggs per female
// and embryo_background_survival a fraction.
StageDensity incubate(const StageDensity& redds, const ArcVector<CapacityRecord>& habitat,
                      double eggs_per_female, double embryo_background_survival);

// One arc's turn in spawning: the arc, whose capacity (its own and all
// upstream) is arc_capacity, takes its share of the fish that its source (the
// downstream arc or the outlet pool) still holds, divided first and then
// multiplied (take_divided_share, arc_kernels.h, through which the fused
// and batched runs hand out with the division made beforehand); the source
// keeps the running remainders. Returns the share.
inline double take_share(double arc_capacity, double& source_capacity, double& source_fish) {
  const bool takes_share = source_capacity > 0;
  const double share = take_divided_share(
      takes_share, takes_share ? arc_capacity / source_capacity : 0.0, source_fish);
  source_capacity -= arc_capacity;
  return share;
}

// What take_share divides, made once for any number of hand-outs: with
// capacity the spawning capacity of each arc alone (SPAWNER_KL × LENGTH) and
// offset the network's downstream offsets, takes_share[i] is 1 where the
// arc's source still holds capacity when the arc's turn comes, and share[i]
// is then the arc's capacity (its own and all upstream) over the source's
// remaining capacity; elsewhere both are 0 and the arc takes no fish. An arc
// takes share[i] × the fish its source still holds.
void spawning_shares(const ArcArray<std::int32_t>& offset, ArcArray<double> capacity,
                     ArcArray<double>& share, ArcArray<std::uint8_t>& takes_share);

// Fry per unit of LENGTH from r redds per unit of LENGTH in an arc holding K
// redds per unit of LENGTH: fry_of_redds (arc_kernels.h), 0 where K is not
// positive.
inline double fry_density(double r, double K, double egg_factor) {
  return K > 0 ? fry_of_redds(r, K, egg_factor) : 0.0;
}

#endif  // SPAWNRUN_SPAWNING_H_
