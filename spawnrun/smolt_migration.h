// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Smolt migration: after the winter every juvenile leaves as a smolt and
// travels down the network to the sea, losing a share on every arc it leaves.
//
// These are the model's steps one at a time, written to be read. spawnrun
// runs them fused, every step of a cycle in a pass over the arcs
// (life_cycle_model.h), and its tests check the fused run bit for bit
// against these steps.
#ifndef SPAWNRUN_SMOLT_MIGRATION_H_
#define SPAWNRUN_SMOLT_MIGRATION_H_

#include "spawnrun/stage_density.h"

// The number of smolts that reach the sea from the winter stage (fish per
// unit of LENGTH): each arc's fish (LENGTH × density) times
// smolt_background_survival (a fraction), then carried down arc by arc,
// keeping exp(−(LENGTH × k)) of them on each arc they leave, with k =
// −(ln 0.5 / smolt_migration_L50) per unit of LENGTH and
// smolt_migration_L50 in units of LENGTH, the distance over which half of
// the smolts die (arc_kernels.h). Arcs without a downstream arc deliver to
// the sea.
double migrate_smolts(const StageDensity& winter, double smolt_background_survival,
                      double smolt_migration_L50);

#endif  // SPAWNRUN_SMOLT_MIGRATION_H_
