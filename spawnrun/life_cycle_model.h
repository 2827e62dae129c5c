// The life-cycle run: twenty generations (cycles) of the population on the
// stream network, with network totals per cycle and per-arc mean densities
// over the last ten cycles.
#ifndef SPAWNRUN_LIFE_CYCLE_MODEL_H_
#define SPAWNRUN_LIFE_CYCLE_MODEL_H_

#include <vector>

#include "params/parameter_set.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/records.h"

// A finished run. Construction performs the whole simulation; afterwards the
// model only hands out its results.
class LifeCycleModel {
 public:
  static constexpr int kCycles = 20;
  static constexpr int kFirstAveragedCycle = 10;
  static constexpr double kFirstSpawners = 2.0;

  // Runs every cycle on habitat (one CapacityRecord per arc) with the
  // fourteen population parameters, read in a fixed order before any cycle.
  // Raises missing_parameter_exception for the first absent parameter and
  // bad_parameter_exception for an SP form value that selects no form. Only
  // reads its arguments; habitat's network must outlive the model.
  LifeCycleModel(const ArcVector<CapacityRecord>& habitat, const ParameterSet& parameters);

  // The same run, emptying habitat as soon as the model has taken what it
  // needs of it, before the cycles: the rows are a third of the memory.
  LifeCycleModel(ArcVector<CapacityRecord>&& habitat, const ParameterSet& parameters);

  // Per arc, in network order: ARC_ID, LENGTH and the mean densities of
  // redds, fry, end-of-summer and end-of-winter juveniles over cycles 10-19.
  const ArcVector<PopulationRecord>& results() const { return results_; }

  // The network totals of cycles 0 to 19, in order.
  const std::vector<CycleRecord>& cycles() const { return cycles_; }

 private:
  // release, when given, is habitat, emptied once it has been read.
  static ArcVector<PopulationRecord> run(const ArcVector<CapacityRecord>& habitat,
                                         ArcVector<CapacityRecord>* release,
                                         const ParameterSet& parameters,
                                         std::vector<CycleRecord>& cycles);

  std::vector<CycleRecord> cycles_;  // filled before results_ is made
  ArcVector<PopulationRecord> results_;
};

#endif  // SPAWNRUN_LIFE_CYCLE_MODEL_H_
