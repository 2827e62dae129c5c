/*
 * Applies background survival once to each arc's fish, then carries them downstream, gathering
 * what leaves the outlets.
 */
#include "spawnrun/smolt_migration.h"

double migrate_smolts(const StageDensity& winter, double smolt_background_survival,
                      double smolt_migration_L50) {
  ArcVector<double> smolts = to_counts(winter);
  for (double& count : smolts) count = surviving(count, smolt_background_survival);
  const double k = decay_rate_of(smolt_migration_L50);
  double production = 0;
  const double* length = winter.network().lengths().data();
  downstream_pass(smolts, production,
                  [k, length](std::size_t i, double& count, double& downstream) {
                    // By its turn count includes the arrivals from upstream, so they too pay for
                    // this arc's whole length.
                    downstream += surviving(count, passage_of(length[i], k));
                  });
  return production;
}
