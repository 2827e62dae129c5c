// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The formulas of the life cycle, each written once: what one arc does with
// its fish in a step, and the constants of the run. The stage steps
// (spawning.h, rearing.h, smolt_migration.h), the fused run
// (life_cycle_model.h) and the batched run (life_cycle_batch.h) all call
// these, so that they agree bit for bit by construction: each kernel is a
// template over the number type, a double for one run or Lanes (lanes.h)
// for runs side by side, with its operations in one order for both.
//
// The model is this system's own. One cycle is one generation on the
// network: spawners return at the outlets and climb, spreading by spawning
// capacity; each arc's redds give fry, saturating with the arc's redd
// capacity; juveniles rear through summer and winter, each season's
// survivors given by a stock-production relation (sp_relation.h) scaled by
// the arc's capacity, the fish above the crowding threshold leaving
// downstream and surviving the way with exp(−distance × k); smolts then
// travel down to the sea with the same kind of passage, and the ocean gives
// back the next cycle's spawners.
//
// Units: LENGTH, the migration L50s and every distance are in the network's
// units of length, the ones its LENGTH field is in (netbuild writes metres);
// densities are fish (or redds) per unit of LENGTH; capacities K of an arc
// are fish per unit of LENGTH or, where a kernel says so, fish in the arc
// (the capacity × LENGTH); survivals, shares and passages are fractions.
//
// Where a kernel holds only where a condition does (K > 0), the caller
// chooses: a double run skips the kernel elsewhere, a lane run computes it
// in every lane and keeps it where the condition holds (choose, select).
#ifndef SPAWNRUN_ARC_KERNELS_H_
#define SPAWNRUN_ARC_KERNELS_H_

#include <cmath>
#include <cstdint>

// Each kernel is a few operations inside a pass over the arcs: inlined
// always, so that the compiler sees the whole loop (lanes.h).
#if defined(__GNUC__)
#define SPAWNRUN_KERNEL inline __attribute__((always_inline))
#else
#define SPAWNRUN_KERNEL inline
#endif

// The cycles of a run: kLifeCycles generations from kFirstSpawners spawners
// at the outlets; the per-arc means are over cycles kFirstAveragedCycle to
// kLifeCycles − 1.
constexpr int kLifeCycles = 20;
constexpr int kFirstAveragedCycle = 10;
constexpr double kFirstSpawners = 2.0;

// cond ? a : b, for one run; lanes.h has the lane form.
SPAWNRUN_KERNEL double choose(bool cond, double a, double b) { return cond ? a : b; }

// std::exp of v, for one run; lanes.h has the lane form.
SPAWNRUN_KERNEL double exp_of(double v) { return std::exp(v); }

// The decay rate k per unit of LENGTH at which half of the migrating fish
// survive a distance of L50 (units of LENGTH): −(ln 0.5 / L50).
SPAWNRUN_KERNEL double decay_rate_of(double L50) { return -(std::log(0.5) / L50); }

// The share of the fish that survive leaving an arc of this length (units
// of LENGTH) at decay rate k: exp(−(length × k)).
SPAWNRUN_KERNEL double passage_of(double length, double k) { return std::exp(-(length * k)); }

// Of fish facing a survival or a passage (a fraction), those that survive
// it: fish × share.
template <class T>
SPAWNRUN_KERNEL T surviving(const T& fish, const T& share) {
  return fish * share;
}

// Fish in an arc of this length holding density fish per unit of LENGTH:
// length × density.
template <class T>
SPAWNRUN_KERNEL T fish_of(const T& length, const T& density) {
  return length * density;
}

// The capacity of a whole arc, in fish (or redds), from its capacity per
// unit of LENGTH: capacity × length.
template <class T>
SPAWNRUN_KERNEL T capacity_in_arc(const T& capacity, const T& length) {
  return capacity * length;
}

// The density of count fish in an arc of this length: count / length where
// length > 0, else 0 (NaN length included). length is a double (one arc)
// or lanes (arcs side by side); count is of its type or lanes.
template <class T, class Length>
SPAWNRUN_KERNEL T density_of(const T& count, const Length& length) {
  return choose(length > Length(0.0), count / T(length), T(0.0));
}

// The female spawners of spawners returning: spawners × fraction_female.
template <class T>
SPAWNRUN_KERNEL T females_of(const T& spawners, const T& fraction_female) {
  return spawners * fraction_female;
}

// The weight of the stage added to a running mean of n stages: 1 / (n + 1).
SPAWNRUN_KERNEL double mean_weight(std::uint32_t n) { return 1.0 / (static_cast<double>(n) + 1.0); }

// A running mean with one more stage of weight w: mean × (1 − w) + density × w.
template <class T>
SPAWNRUN_KERNEL T running_mean(const T& mean, const T& density, const T& w) {
  return mean * (T(1.0) - w) + density * w;
}

// The hand-out of spawners by a share divided beforehand: where takes, the
// arc takes share × the fish its source still holds, and the source keeps
// the rest. Returns the arc's fish. Mask is bool for one run, a lane mask
// for several.
template <class T, class Mask>
SPAWNRUN_KERNEL T take_divided_share(const Mask& takes, const T& share, T& source_fish) {
  const T fish = choose(takes, share * source_fish, T(0.0));
  source_fish = source_fish - fish;
  return fish;
}

// Fry a redd gives at most, per unit of EGG_GRAV_R:
// eggs_per_female × embryo_background_survival.
SPAWNRUN_KERNEL double fry_per_redd(double eggs_per_female, double embryo_survival) {
  return eggs_per_female * embryo_survival;
}

// The egg factor of an arc: EGG_GRAV_R × fry_per_redd.
template <class T>
SPAWNRUN_KERNEL T egg_factor_of(const T& egg_grav, const T& fry_per_redd) {
  return egg_grav * fry_per_redd;
}

// Fry per unit of LENGTH from r redds per unit of LENGTH in an arc holding
// K > 0 redds per unit of LENGTH (SPAWNER_KL): (egg_factor × K) ×
// (1 − exp(−r / K)), made of the two kernels below. Where K is not positive
// the arc has no fry (0).
template <class T>
SPAWNRUN_KERNEL T hatch_exponent(const T& r, const T& K) {
  return -r / K;
}
// fry_of_redds with e = exp_of(hatch_exponent(r, K)) given: (egg_factor × K)
// × (1 − e).
template <class T>
SPAWNRUN_KERNEL T fry_of_hatching(const T& K, const T& egg_factor, const T& e) {
  return (egg_factor * K) * (T(1.0) - e);
}
template <class T>
SPAWNRUN_KERNEL T fry_of_redds(const T& r, const T& K, const T& egg_factor) {
  return fry_of_hatching(K, egg_factor, exp_of(hatch_exponent(r, K)));
}

// The count above which juveniles leave an arc of capacity K fish (capacity
// × LENGTH), with q the crowding stock (RearingRule::crowding_stock) and s
// the background survival: q × (K / s).
template <class T>
SPAWNRUN_KERNEL T crowding_threshold(const T& q, const T& K, const T& s) {
  return q * (K / s);
}

// The juveniles arriving downstream when x fish are in an arc of this
// threshold and passage: (x − threshold) × passage, for x above threshold.
template <class T>
SPAWNRUN_KERNEL T emigrants(const T& x, const T& threshold, const T& passage) {
  return surviving(x - threshold, passage);
}

// The fish that stay in an arc of this threshold when x are there: the
// threshold where x is above it, else x.
template <class T>
SPAWNRUN_KERNEL T staying(const T& x, const T& threshold) {
  return choose(x > threshold, threshold, x);
}

// The survivors of a season of x fish (at most the threshold) in an arc of
// K > 0 fish with background survival s: K × production((x × s) / K), with
// production the normalised production of the season's relation. Where K is
// not positive no fish survive (0).
template <class T, class Production>
SPAWNRUN_KERNEL T survivors(const T& x, const T& s, const T& K, Production&& production) {
  return K * production((x * s) / K);
}

#endif  // SPAWNRUN_ARC_KERNELS_H_
