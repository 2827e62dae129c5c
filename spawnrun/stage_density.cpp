#include "spawnrun/stage_density.h"

void StageDensity::compute_total() {
  const Arc* arcs = network().arcs().data();
  double sum = 0;
  for (std::size_t i = 0; i < density.size(); ++i) sum += arcs[i].LENGTH * density[i];
  total = sum;
}

ArcVector<double> to_counts(const StageDensity& stage) {
  ArcVector<double> counts(stage.network(), 0.0);
  const Arc* arcs = stage.network().arcs().data();
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = arcs[i].LENGTH * stage.density[i];
  return counts;
}

StageDensity to_densities(const ArcVector<double>& counts) {
  StageDensity stage(counts.network());
  const Arc* arcs = counts.network().arcs().data();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    stage.density[i] = density_of(counts[i], arcs[i].LENGTH);
  }
  stage.compute_total();
  return stage;
}

void StageMean::add(const StageDensity& stage) {
  const double w = 1.0 / (static_cast<double>(n_) + 1.0);
  for (std::size_t i = 0; i < mean_.size(); ++i) mean_[i] = mean_[i] * (1 - w) + stage.density[i] * w;
  ++n_;
}
