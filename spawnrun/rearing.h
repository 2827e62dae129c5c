// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Juvenile rearing through one season: survival by the season's
// stock-production relation scaled by each arc's capacity, and emigration
// downstream of the surplus that would survive below the critical rate.
//
// These are the model's steps one at a time, written to be read. spawnrun
// runs them fused, every step of a cycle in a pass over the arcs
// (life_cycle_model.h), and its tests check the fused run bit for bit
// against these steps.
#ifndef SPAWNRUN_REARING_H_
#define SPAWNRUN_REARING_H_

#include "spawnrun/arc_kernels.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/records.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stage_density.h"

// The constants of one season.
struct RearingRule {
  // decay_rate = decay_rate_of(migration_L50) (arc_kernels.h), with
  // migration_L50 in units of LENGTH, the distance over which half of the
  // emigrants die; the survivals are fractions. relation is used, not owned,
  // and must outlive the rule.
  RearingRule(const SPRelation& relation, double background_survival, double critical_survival,
              double migration_L50);

  // The normalised stock up to which each fish survives with at least the
  // critical survival: relation.stock_at_rate(c / s).
  double crowding_stock() const;

  const SPRelation* relation;
  double background_survival;  // s, density-independent survival, fraction
  double critical_survival;    // c, the lowest survival per fish juveniles accept, fraction
  double decay_rate;  // k, per unit of LENGTH: emigrants survive a distance d with exp(−d × k)
};

// The survivors of a season that starts from input (fish per unit of
// LENGTH), where capacity (&CapacityRecord::SUMMER0_KL or WINTER0_KL, fish
// per unit of LENGTH) gives each arc's K = capacity × LENGTH fish. Arcs are visited downstream,
// each by rear_arc, so a surplus can cascade through several arcs; surplus leaving an outlet is
// lost.
StageDensity rear(const StageDensity& input, const ArcVector<CapacityRecord>& habitat,
                  const RearingRule& rule, double CapacityRecord::*capacity);

// One arc's turn in rearing: x fish in an arc of capacity K fish and this
// length (units of LENGTH), with q = rule.crowding_stock(). Fish above T = q × (K / s) leave,
// adding (x − T) × exp(−(length × k)) to downstream; the rest survive as
// K × production((x × s) / K), or 0 where K is not positive. Returns the
// survivors. Form is SPRelation or one of its concrete forms.
// The emigration of rear_arc: of x fish in an arc of this crowding
// threshold (crowding_threshold, arc_kernels.h) and length (units of
// LENGTH), those above the threshold leave, adding (x − threshold) ×
// exp(−(length × decay_rate)) to downstream; staying (arc_kernels.h) gives
// the fish that stay. The fused run sends the emigrants arc by arc, in
// network order, and works out the fish that stay and survive for several
// arcs at once.
inline void send_emigrants(double x, double threshold, double length, double decay_rate,
                           double& downstream) {
  if (x > threshold) downstream += emigrants(x, threshold, passage_of(length, decay_rate));
}

// The normalised production of form at u, a double or lanes (lanes.h): a
// concrete form's own kernel (production_of), any other relation one value
// at a time.
template <class Form, class T>
SPAWNRUN_KERNEL T production_at(const Form& form, const T& u) {
  return form.production_of(u);
}
template <class T>
SPAWNRUN_KERNEL T production_at(const SPRelation& form, const T& u) {
  return T::each(u, [&](double v) { return form.production(v); });
}
SPAWNRUN_KERNEL double production_at(const SPRelation& form, double u) {
  return form.production(u);
}

template <class Form>
double rear_arc(const Form& form, const RearingRule& rule, double q, double x, double K,
                double length, double& downstream) {
  const double s = rule.background_survival;
  const double threshold = crowding_threshold(q, K, s);
  send_emigrants(x, threshold, length, rule.decay_rate, downstream);
  x = staying(x, threshold);
  return K > 0 ? survivors(x, s, K, [&](double u) { return form.production(u); }) : 0.0;
}

#endif  // SPAWNRUN_REARING_H_
