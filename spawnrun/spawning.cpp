#include "spawnrun/spawning.h"

namespace {
// Spawning capacity and female spawners of an arc (with what lies upstream
// of it while they are handed out), or of the outlet pool.
struct Pool {
  double capacity = 0;
  double fish = 0;
};
}  // namespace

StageDensity spawn(double spawners, const ArcVector<CapacityRecord>& habitat, double fraction_female) {
  const StreamNetwork& network = habitat.network();
  ArcVector<Pool> pools(network, Pool{});
  for (const Arc& arc : network.arcs()) pools.at(arc).capacity = habitat.at(arc).SPAWNER_KL * arc.LENGTH;
  Pool outlets{0.0, spawners * fraction_female};

  downstream_pass(pools, outlets, [](const Arc&, Pool& arc, Pool& down) {
    down.capacity += arc.capacity;
  });
  upstream_pass(pools, outlets, [](const Arc&, Pool& arc, Pool& source) {
    arc.fish = take_share(arc.capacity, source.capacity, source.fish);
  });

  ArcVector<double> fish(network, 0.0);
  for (const Arc& arc : network.arcs()) fish.at(arc) = pools.at(arc).fish;
  return to_densities(fish);
}

StageDensity incubate(const StageDensity& redds, const ArcVector<CapacityRecord>& habitat,
                      double eggs_per_female, double embryo_background_survival) {
  const double e = eggs_per_female * embryo_background_survival;
  StageDensity fry(habitat.network());
  for (const Arc& arc : habitat.network().arcs()) {
    const CapacityRecord& row = habitat.at(arc);
    fry.density.at(arc) = fry_density(redds.density.at(arc), row.SPAWNER_KL, row.EGG_GRAV_R * e);
  }
  fry.compute_total();
  return fry;
}
