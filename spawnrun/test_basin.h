// TestBasin: a small stream network with its habitat rows, for the model's
// unit tests. Arcs are named by ARC_ID throughout.
#ifndef SPAWNRUN_TEST_BASIN_H_
#define SPAWNRUN_TEST_BASIN_H_

#include <vector>

#include "spawnrun/arc_id_index.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stage_density.h"
#include "spawnrun/stream_network.h"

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

#endif  // SPAWNRUN_TEST_BASIN_H_
