// Building the stream network and running the life-cycle model on synthetic
// dendritic networks of 100,000 to 3,000,000 arcs. Not run by ctest; use
// --benchmark_filter=Whole/1000000 under /usr/bin/time -v for the peak memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "params/parameter_set.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/test_parameters.h"

namespace {

// Produces the topology rows of a coastal region one at a time: river
// systems of 1 to 2,000 arcs, each a random, mostly binary tree listed from
// its outlet up (an arc after the arc it drains into). A new arc joins a
// random arc of its system that has fewer than two tributaries, or, one time
// in three, the newest such arc, which makes longer main stems.
class SyntheticTopology {
 public:
  explicit SyntheticTopology(std::uint32_t seed) : random_(seed) {}

  TopologyRecord next() {
    const std::uint32_t arc = arcs_++;
    double tnode;
    if (left_in_system_ == 0) {
      left_in_system_ = 1 + static_cast<std::uint32_t>(2000 * uniform_(random_));
      open_.clear();
      tnode = 4e9 + systems_++;  // the sea, one mouth per system
    } else {
      const std::size_t slot = uniform_(random_) < 1.0 / 3
                                   ? open_.size() - 1
                                   : static_cast<std::size_t>(uniform_(random_) * open_.size());
      tnode = open_[slot].arc + 1.0;
      if (++open_[slot].tributaries == 2) {
        open_[slot] = open_.back();
        open_.pop_back();
      }
    }
    --left_in_system_;
    open_.push_back({arc, 0});
    return TopologyRecord{arc_id(arc), tnode, arc + 1.0, 50 + 1450 * uniform_(random_)};
  }

  // Identifiers numbered in table order from 1, as GIS exports and basingen
  // give them.
  static double arc_id(std::uint32_t arc) { return arc + 1.0; }

 private:
  struct Open {
    std::uint32_t arc;
    std::uint32_t tributaries;
  };

  std::mt19937_64 random_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::uint32_t arcs_ = 0, systems_ = 0, left_in_system_ = 0;
  std::vector<Open> open_;  // arcs of the current system taking tributaries
};

StreamNetwork synthetic_network(std::size_t arcs) {
  SyntheticTopology topology(7);
  return StreamNetwork::build(arcs, [&] { return topology.next(); });
}

// Habitat rows as the driver reads them: looked up by ARC_ID, copied in.
HabitatColumns synthetic_habitat(const StreamNetwork& network) {
  HabitatColumns habitat(network.size());
  const ArcIdIndex index(network);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (std::uint32_t i = 0; i < network.size(); ++i) {
    CapacityRecord row;
    row.ARC_ID = SyntheticTopology::arc_id(i);
    row.SPAWNER_KL = uniform(random) < 0.3 ? 0.0 : 0.05 * uniform(random);
    row.EGG_GRAV_R = 1.0;
    row.SUMMER0_KL = 0.1 + 0.9 * uniform(random);
    row.WINTER0_KL = 0.05 + 0.45 * uniform(random);
    row.SUMMER1_KL = 0.05;
    const std::size_t position = index.find(row.ARC_ID);
    if (position != ArcIdIndex::kNoArc) habitat.set(position, row);
  }
  return habitat;
}

ParameterSet coho_parameters() {
  ParameterSet parameters;
  for (const auto& [name, value] : coho_population_values()) parameters.insert({name, value});
  return parameters;
}

void Build(benchmark::State& state) {
  for (auto _ : state) {
    StreamNetwork network = synthetic_network(static_cast<std::size_t>(state.range(0)));
    benchmark::DoNotOptimize(network.arc_ids().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every arc looked up by ARC_ID, in table order (as the driver attaches
// habitat rows) or, the worst case, in scrambled order.
void Find(benchmark::State& state) {
  const std::uint64_t n = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t stride = state.range(1) ? 2654435761ull : 1;  // a prime
  const StreamNetwork network = synthetic_network(n);
  const ArcIdIndex index(network);
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::uint64_t i = 0; i < n; ++i)
      found += index.find(i * stride % n + 1.0) != ArcIdIndex::kNoArc;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Run(benchmark::State& state) {
  const StreamNetwork network = synthetic_network(static_cast<std::size_t>(state.range(0)));
  const HabitatColumns habitat = synthetic_habitat(network);
  const ParameterSet parameters = coho_parameters();
  double spawners = 0;
  for (auto _ : state) {
    LifeCycleModel model(network, habitat, parameters);
    spawners = model.cycles().back().SPAWNER;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["spawners_per_arc"] = spawners / static_cast<double>(state.range(0));
}

// What the program does between reading and writing tables.
void Whole(benchmark::State& state) {
  const ParameterSet parameters = coho_parameters();
  for (auto _ : state) {
    const StreamNetwork network = synthetic_network(static_cast<std::size_t>(state.range(0)));
    LifeCycleModel model(network, synthetic_habitat(network), parameters);
    benchmark::DoNotOptimize(model.cycles().back().SPAWNER);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(Build)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Find)
    ->ArgsProduct({{100000, 1000000, 3000000}, {0, 1}})
    ->ArgNames({"arcs", "scrambled"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Run)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Whole)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
