// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// Record types of the tables a sweep writes: cohosweep writes them,
// cohoreport reads them. Each is a plain record bound to table fields by
// name; the schemas are registered in records.cpp, which the declarations of
// their schemas below make every program that binds them link.
#ifndef SWEEP_RECORDS_H_
#define SWEEP_RECORDS_H_

#include <string>

#include "dbf/record_schema.h"

// The SCENARIO of the run without overrides: the summary's first row.
inline constexpr char kBaselineName[] = "baseline";
// The SCENARIO of a Monte Carlo draw: this prefix and the draw's number,
// from 1 ("draw1", "draw2", ...).
inline constexpr char kDrawPrefix[] = "draw";

// One row of a sweep summary: a scenario (the baseline first, then the
// scenarios of the design), its spawners in the last cycle and its means
// over cycles 10 to 19.
struct SummaryRecord {
  std::string SCENARIO;
  double NUMBER = 0;  // 0 for the baseline
  double SPAWNER_19 = 0;
  double REDD = 0;
  double FRY = 0;
  double JUVENILE = 0;
  double SMOLT = 0;
  double PRODUCTION = 0;
  double SPAWNER = 0;
};

// One row of a sensitivity table: a parameter, the low and high values tried
// and the mean spawners each gave, its elasticity and rank (1 = most
// sensitive).
struct SensitivityRecord {
  std::string NAME;
  double BASE = 0;
  double LOW = 0;
  double HIGH = 0;
  double SPAWN_BASE = 0;
  double SPAWN_LOW = 0;
  double SPAWN_HIGH = 0;
  double ELASTICITY = 0;
  double RANK = 0;
};

// One row of a risk table (cohorisk): a scenario and cycle, the share of replicates
// quasi-extinct by that cycle with its 95 % Wilson interval, and the mean
// and percentiles of the spawners that cycle returns.
struct RiskRecord {
  std::string SCENARIO;
  double CYCLE = 0;
  double P_QE = 0, P_QE_LO = 0, P_QE_HI = 0;
  double MEAN = 0, P05 = 0, P25 = 0, P50 = 0, P75 = 0, P95 = 0;
};

template <>
RecordSchema& RecordSchema::of<SummaryRecord>();
template <>
RecordSchema& RecordSchema::of<SensitivityRecord>();
template <>
RecordSchema& RecordSchema::of<RiskRecord>();

#endif  // SWEEP_RECORDS_H_
