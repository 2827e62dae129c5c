/*
 * Turns winter densities into smolt counts and carries them down the network in one pass, summing
 * those that leave it.
 */
#include "spawnrun/smolt_migration.h"

#include <cmath>

double migrate_smolts(const StageDensity& winter, double smolt_background_survival,
                      double smolt_migration_L50) {
  ArcVector<double> smolts = to_counts(winter);
  for (double& count : smolts) count *= smolt_background_survival;
  const double k = -(std::log(0.5) / smolt_migration_L50);
  double production = 0;
  const double* length = winter.network().lengths().data();
  downstream_pass(smolts, production,
                  [k, length](std::size_t i, double& count, double& downstream) {
                    // count already includes arrivals from upstream, so they too pay for this
                    // arc's whole length.
                    downstream += count * std::exp(-(length[i] * k));
                  });
  return production;
}
