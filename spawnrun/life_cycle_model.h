// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The life-cycle run: twenty generations (cycles) of the population on the
// stream network, with network totals per cycle and per-arc mean densities
// over the last ten cycles.
#ifndef SPAWNRUN_LIFE_CYCLE_MODEL_H_
#define SPAWNRUN_LIFE_CYCLE_MODEL_H_

#include <cstddef>
#include <vector>

#include "params/parameter_set.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/arc_kernels.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// A finished run. Construction performs the whole simulation; afterwards the
// model only hands out its results.
class LifeCycleModel {
 public:
  // The constants of the cycles (arc_kernels.h).
  static constexpr int kCycles = kLifeCycles;
  static constexpr int kFirstAveragedCycle = ::kFirstAveragedCycle;
  static constexpr double kFirstSpawners = ::kFirstSpawners;

  // Runs every cycle on network with the capacities of habitat (one value per
  // arc in each column) and the fourteen population parameters, read in a
  // fixed order before any cycle. Raises missing_parameter_exception for the
  // first absent parameter and bad_parameter_exception for an SP form value
  // that selects no form. The model's working columns are made of habitat's
  // in place: move it in when it is not needed afterwards. network must
  // outlive the model.
  LifeCycleModel(const StreamNetwork& network, HabitatColumns habitat,
                 const ParameterSet& parameters);

  // As above, working on lanes arcs at once where the cycles let it, lanes
  // one of lane_widths() (any other number is taken as 2). Every width gives
  // the same results, bit for bit; the constructor above takes the widest.
  LifeCycleModel(const StreamNetwork& network, HabitatColumns habitat,
                 const ParameterSet& parameters, int lanes);

  // The numbers of arcs the cycles can work on at once on this processor,
  // in ascending order: 2, and 4 and 8 where it has AVX2 and AVX-512.
  static std::vector<int> lane_widths();

  // The number of arcs, and the result of the arc at position: its ARC_ID,
  // LENGTH and the mean densities of redds, fry, end-of-summer and
  // end-of-winter juveniles over cycles 10-19.
  std::size_t size() const { return redd_mean_.size(); }
  PopulationRecord result(std::size_t position) const {
    return PopulationRecord{network_->arc_ids()[position], network_->lengths()[position],
                            redd_mean_[position],          fry_mean_[position],
                            summer_mean_[position],        winter_mean_[position]};
  }

  // The network totals of cycles 0 to 19, in order.
  const std::vector<CycleRecord>& cycles() const { return cycles_; }

 private:
  const StreamNetwork* network_;
  std::vector<CycleRecord> cycles_;
  ArcArray<double> redd_mean_, fry_mean_, summer_mean_, winter_mean_;
};

#endif  // SPAWNRUN_LIFE_CYCLE_MODEL_H_
