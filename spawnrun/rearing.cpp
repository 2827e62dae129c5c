/*
 * Turns densities into fish counts, then visits the arcs downstream so that each sheds its surplus
 * before the next is reckoned, and turns the survivors back into densities.
 */
#include "spawnrun/rearing.h"

RearingRule::RearingRule(const SPRelation& relation, double background_survival,
                         double critical_survival, double migration_L50)
    : relation(&relation),
      background_survival(background_survival),
      critical_survival(critical_survival),
      decay_rate(decay_rate_of(migration_L50)) {}

double RearingRule::crowding_stock() const {
  // Critical 0.25 over background 0.5 asks for rate 0.5, which Beverton-Holt meets at stock 1; a
  // rate of 0 gives +∞, so nobody leaves.
  return relation->stock_at_rate(critical_survival / background_survival);
}

StageDensity rear(const StageDensity& input, const ArcVector<CapacityRecord>& habitat,
                  const RearingRule& rule, double CapacityRecord::*capacity) {
  ArcVector<double> counts = to_counts(input);
  const double q = rule.crowding_stock();
  double lost = 0;  // emigrants leaving through an outlet
  const double* length = habitat.network().lengths().data();
  downstream_pass(counts, lost, [&](std::size_t i, double& count, double& downstream) {
    const double K = capacity_in_arc(habitat[i].*capacity, length[i]);
    count = rear_arc(*rule.relation, rule, q, count, K, length[i], downstream);
  });
  return to_densities(counts);
}
