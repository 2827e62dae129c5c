// TestBasin: a small stream network with its habitat rows, for the model's
// unit tests. Arcs are named by ARC_ID throughout.
#ifndef SPAWNRUN_TEST_BASIN_H_
#define SPAWNRUN_TEST_BASIN_H_

#include <vector>

#include "spawnrun/arc_vector.h"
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
  explicit TestBasin(const std::vector<Row>& rows) : network(build(rows)), habitat(network, CapacityRecord{}) {
    for (const Row& r : rows) ids.push_back(r.id);
  }
  // habitat refers to network.
  TestBasin(const TestBasin&) = delete;
  TestBasin& operator=(const TestBasin&) = delete;

  // Sets field of the habitat rows to values, given in table order.
  void set(double CapacityRecord::*field, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) row(ids[i]).*field = values[i];
  }

  const Arc& arc(double id) const { return *network.find(id); }

  // The habitat row of arc id, its ARC_ID set.
  CapacityRecord& row(double id) {
    CapacityRecord& r = habitat.at(arc(id));
    r.ARC_ID = id;
    return r;
  }

  double of(const StageDensity& stage, double id) const { return stage.density.at(arc(id)); }
  double& of(StageDensity& stage, double id) const { return stage.density.at(arc(id)); }

  StreamNetwork network;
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
