/*
 * Converts a stage between densities and fish counts and folds stages into a running mean, pairing
 * LENGTH with values by network position.
 */
#include "spawnrun/stage_density.h"

void StageDensity::compute_total() {
  const double* length = network().lengths().data();
  double sum = 0;
  for (std::size_t i = 0; i < density.size(); ++i) sum += fish_of(length[i], density[i]);
  total = sum;
}

ArcVector<double> to_counts(const StageDensity& stage) {
  ArcVector<double> counts(stage.network(), 0.0);
  const double* length = stage.network().lengths().data();
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = fish_of(length[i], stage.density[i]);
  return counts;
}

StageDensity to_densities(const ArcVector<double>& counts) {
  StageDensity stage(counts.network());
  const double* length = counts.network().lengths().data();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    stage.density[i] = density_of(counts[i], length[i]);
  }
  // Writing density leaves total untouched, so it is summed once every arc is filled.
  stage.compute_total();
  return stage;
}

void StageMean::add(const StageDensity& stage) {
  // Taken before n_ grows: densities 4 then 2 get weights 1 and 1/2, giving means 4 and 3.
  const double w = mean_weight(n_);
  for (std::size_t i = 0; i < mean_.size(); ++i)
    mean_[i] = running_mean(mean_[i], stage.density[i], w);
  ++n_;
}
