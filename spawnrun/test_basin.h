// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// TestBasin: a small stream network with its habitat rows, for the model's
// unit tests. Arcs are named by ARC_ID throughout.
#ifndef SPAWNRUN_TEST_BASIN_H_
#define SPAWNRUN_TEST_BASIN_H_

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "spawnrun/arc_id_index.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stage_density.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/test_parameters.h"

class TestBasin {
 public:
  // An arc that water enters at node `from` and leaves at node `to`.
  struct Row {
    double id, from, to, length;
  };

  // The network of rows (in this table order) with all-zero habitat rows.
  explicit TestBasin(const std::vector<Row>& rows)
      : network(build(rows)), index(network), habitat(network, CapacityRecord{}) {
    for (const Row& r : rows) ids.push_back(r.id);
  }
  // habitat refers to network.
  TestBasin(const TestBasin&) = delete;
  TestBasin& operator=(const TestBasin&) = delete;

  // Sets field of the habitat rows to values, given in table order.
  void set(double CapacityRecord::*field, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) row(ids[i]).*field = values[i];
  }

  // The position of arc id.
  std::size_t arc(double id) const { return index.find(id); }

  // The habitat row of arc id, its ARC_ID set.
  CapacityRecord& row(double id) {
    CapacityRecord& r = habitat[arc(id)];
    r.ARC_ID = id;
    return r;
  }

  // The habitat rows as the life-cycle run takes them.
  HabitatColumns columns() const { return columns_of(habitat); }

  double of(const StageDensity& stage, double id) const { return stage.density[arc(id)]; }
  double& of(StageDensity& stage, double id) const { return stage.density[arc(id)]; }

  // One habitat row per arc, as the life-cycle run takes them.
  static HabitatColumns columns_of(const ArcVector<CapacityRecord>& rows) {
    HabitatColumns columns(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) columns.set(i, rows[i]);
    return columns;
  }

  StreamNetwork network;
  ArcIdIndex index;
  ArcVector<CapacityRecord> habitat;
  std::vector<double> ids;  // in table order

 private:
  static StreamNetwork build(const std::vector<Row>& rows) {
    std::vector<TopologyRecord> table;
    for (const Row& r : rows) table.push_back(TopologyRecord{r.id, r.to, r.from, r.length});
    return StreamNetwork::build(table);
  }
};

// Random basins for comparing two ways of running the model. The network:
// trees, a few rings and loose arcs, zero lengths.
inline StreamNetwork random_network(std::mt19937& random) {
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 1 + static_cast<int>(u(random) * 80);
  std::vector<TopologyRecord> rows;
  for (int i = 0; i < n; ++i) {
    TopologyRecord r;
    r.ARC_ID = 1000 + i;
    r.FNODE_ = i + 1;
    const double roll = u(random);
    r.TNODE_ = i == 0 || roll < 0.05 ? -1 - i                     // a new outlet
               : roll < 0.1          ? std::floor(u(random) * n)  // anywhere, rings included
                                     : 1 + std::floor(u(random) * i);      // into an earlier arc
    r.LENGTH = u(random) < 0.05 ? 0 : 10 + 990 * u(random);
    rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), random);
  return StreamNetwork::build(rows);
}

// Habitat rows for network, some arcs without one. wild adds values no
// modeller would use but the run must still take as the steps do: negative
// and infinite spawning capacities, −0.
inline ArcVector<CapacityRecord> random_habitat(const StreamNetwork& network, std::mt19937& random,
                                                bool wild) {
  std::uniform_real_distribution<double> u(0, 1);
  ArcVector<CapacityRecord> habitat(network, CapacityRecord{});
  for (std::size_t i = 0; i < network.size(); ++i) {
    if (u(random) < 0.1) continue;
    CapacityRecord& row = habitat[i];
    row.ARC_ID = network.arc_ids()[i];
    row.SPAWNER_KL = u(random) < 0.3 ? 0 : 0.05 * u(random);
    if (wild) {
      const double odd[] = {-0.0, -0.03, 1e308, -1e308, row.SPAWNER_KL};
      row.SPAWNER_KL = odd[static_cast<int>(u(random) * 5)];
    }
    row.EGG_GRAV_R = 0.5 + 0.5 * u(random);
    row.SUMMER0_KL = u(random) < 0.1 ? 0 : u(random);
    row.WINTER0_KL = u(random) < 0.1 ? 0 : 0.5 * u(random);
  }
  return habitat;
}

// The fourteen population parameters in reading order, with these form
// codes; wild allows negative spawners.
inline std::vector<std::pair<std::string, double>> random_parameters(std::mt19937& random,
                                                                     bool wild, int summer_form,
                                                                     int winter_form) {
  std::uniform_real_distribution<double> u(0, 1);
  // Drawn left to right, in reading order.
  return population_values_of(
      {wild ? -0.5 + u(random) : 0.4 + 0.2 * u(random),             // fraction_female
       1000 + 3000 * u(random),                                     // eggs_per_female
       0.2 + 0.3 * u(random),                                       // embryo_background_survival
       double(summer_form),                                         // summer_sp_form
       0.5 + 0.5 * u(random),                                       // summer_background_survival
       u(random) < 0.1 ? 0 : 0.6 * u(random),                       // summer_critical_survival
       100 + 5000 * u(random),                                      // summer_migration_L50
       double(winter_form),                                         // winter_sp_form
       0.5 + 0.5 * u(random),                                       // winter_background_survival
       0.6 * u(random),                                             // winter_critical_survival
       100 + 5000 * u(random),                                      // winter_migration_L50
       0.5 + 0.5 * u(random),                                       // smolt_background_survival
       1000 + 50000 * u(random),                                    // smolt_migration_L50
       wild ? -0.05 + 0.1 * u(random) : 0.01 + 0.05 * u(random)});  // ocean_survival
}

#endif  // SPAWNRUN_TEST_BASIN_H_
