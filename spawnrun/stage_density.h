// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Per-arc life-stage values: a stage's densities with their network total,
// conversions between densities and fish counts, the running mean over
// cycles, and the two passes that pair every arc with its downstream arc.
#ifndef SPAWNRUN_STAGE_DENSITY_H_
#define SPAWNRUN_STAGE_DENSITY_H_

#include <cstddef>
#include <cstdint>

#include "spawnrun/arc_kernels.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/stream_network.h"

// One life stage over the network: fish per unit of LENGTH in each arc, and
// the number of fish in the whole network. A new stage is all zero.
struct StageDensity {
  explicit StageDensity(const StreamNetwork& network) : density(network, 0.0) {}

  const StreamNetwork& network() const { return density.network(); }

  // Sets total to the sum of LENGTH × density over the arcs, in network
  // order, starting from 0.
  void compute_total();

  ArcVector<double> density;
  double total = 0;
};

// Fish in each arc: LENGTH × density.
ArcVector<double> to_counts(const StageDensity& stage);

// The stage whose density is density_of(count, LENGTH) (arc_kernels.h) in
// each arc, with its total.
StageDensity to_densities(const ArcVector<double>& counts);

// Running mean of one stage's densities over the stages added so far.
class StageMean {
 public:
  // All means 0, nothing added.
  explicit StageMean(const StreamNetwork& network) : mean_(network, 0.0) {}

  // REQUIRES: stage belongs to the same network. With w = 1 / (n + 1), every
  // mean becomes mean × (1 − w) + density × w, then n grows by one.
  void add(const StageDensity& stage);

  const ArcVector<double>& mean() const { return mean_; }
  std::uint32_t count() const { return n_; }

 private:
  ArcVector<double> mean_;
  std::uint32_t n_ = 0;
};

// Calls visit(position, values[position], partner) once per arc from the
// last arc to the first, so that every arc comes before its downstream arc;
// partner is the element of the downstream arc, or sink for every arc
// without one.
template <class T, class Visit>
void downstream_pass(ArcVector<T>& values, T& sink, Visit&& visit) {
  const std::int32_t* offsets = values.network().downstream_offsets().data();
  T* v = values.data();
  for (std::size_t i = values.size(); i-- > 0;) {
    const std::int32_t d = offsets[i];
    visit(i, v[i], d != 0 ? v[i + d] : sink);
  }
}

// As downstream_pass, but from the first arc to the last, so that every arc
// comes after its downstream arc.
template <class T, class Visit>
void upstream_pass(ArcVector<T>& values, T& sink, Visit&& visit) {
  const std::int32_t* offsets = values.network().downstream_offsets().data();
  T* v = values.data();
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t d = offsets[i];
    visit(i, v[i], d != 0 ? v[i + d] : sink);
  }
}

#endif  // SPAWNRUN_STAGE_DENSITY_H_
