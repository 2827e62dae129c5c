#include "spawnrun/spawning.h"

namespace {
// Spawning capacity and female spawners of an arc (with what lies upstream
// of it while they are handed out), or of the outlet pool.
struct Pool {
  double capacity = 0;
  double fish = 0;
};
}  // namespace

StageDensity spawn(double spawners, const ArcVector<CapacityRecord>& habitat,
                   double fraction_female) {
  const StreamNetwork& network = habitat.network();
  ArcVector<Pool> pools(network, Pool{});
  for (std::size_t i = 0; i < network.size(); ++i)
    pools[i].capacity = capacity_in_arc(habitat[i].SPAWNER_KL, network.lengths()[i]);
  Pool outlets{0.0, females_of(spawners, fraction_female)};

  downstream_pass(pools, outlets,
                  [](std::size_t, Pool& arc, Pool& down) { down.capacity += arc.capacity; });
  upstream_pass(pools, outlets, [](std::size_t, Pool& arc, Pool& source) {
    arc.fish = take_share(arc.capacity, source.capacity, source.fish);
  });

  ArcVector<double> fish(network, 0.0);
  for (std::size_t i = 0; i < network.size(); ++i) fish[i] = pools[i].fish;
  return to_densities(fish);
}

StageDensity incubate(const StageDensity& redds, const ArcVector<CapacityRecord>& habitat,
                      double eggs_per_female, double embryo_background_survival) {
  const double e = fry_per_redd(eggs_per_female, embryo_background_survival);
  StageDensity fry(habitat.network());
  for (std::size_t i = 0; i < habitat.size(); ++i) {
    const CapacityRecord& row = habitat[i];
    fry.density[i] =
        fry_density(redds.density[i], row.SPAWNER_KL, egg_factor_of(row.EGG_GRAV_R, e));
  }
  fry.compute_total();
  return fry;
}

void spawning_shares(const ArcArray<std::int32_t>& offset, ArcArray<double> capacity,
                     ArcArray<double>& share, ArcArray<std::uint8_t>& takes_share) {
  const std::size_t size = offset.size();
  ArcArray<double>& gathered = capacity;  // arc and all upstream
  double pool = 0;                        // as the outlet pool gathers it
  for (std::size_t i = size; i-- > 0;) {
    const std::int32_t d = offset[i];
    (d != 0 ? gathered[i + d] : pool) += gathered[i];
  }
  // take_share's division, with the remaining capacity of the source as the
  // hand-out leaves it: it depends on the capacities alone.
  share.resize(size);
  takes_share.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::int32_t d = offset[i];
    double& source = d != 0 ? gathered[i + d] : pool;
    takes_share[i] = source > 0;
    share[i] = takes_share[i] ? gathered[i] / source : 0.0;
    source -= gathered[i];
  }
}
