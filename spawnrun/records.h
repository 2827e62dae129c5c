// Record types that spawnrun reads from and writes to its tables. Each is a
// plain record of doubles; its schema (field name per member, in member
// order) is registered in records.cpp, which every program that reads or
// writes them links as an object library (a static library would drop it).
#ifndef SPAWNRUN_RECORDS_H_
#define SPAWNRUN_RECORDS_H_

#include <vector>

#include "dbf/dbf_table.h"

// One row of the topology table: an arc and the nodes at its ends.
struct TopologyRecord {
  double ARC_ID = 0;
  double TNODE_ = 0;  // node at the downstream end
  double FNODE_ = 0;  // node at the upstream end
  double LENGTH = 0;
};

// One row of the habitat table as spawnrun reads it.
struct CapacityRecord {
  double ARC_ID = 0;
  double SPAWNER_KL = 0;
  double EGG_GRAV_R = 0;
  double SUMMER0_KL = 0;
  double WINTER0_KL = 0;
  double SUMMER1_KL = 0;
};

// One row of the per-arc result table: mean densities over cycles 10 to 19.
struct PopulationRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  double REDD = 0;
  double FRY = 0;
  double JUVENILE = 0;
  double SMOLT = 0;
};

// One row of the per-cycle result table: network totals of one cycle.
struct CycleRecord {
  double CYCLE = 0;
  double REDD = 0;
  double FRY = 0;
  double JUVENILE = 0;
  double SMOLT = 0;
  double PRODUCTION = 0;
  double SPAWNER = 0;
};

// The fields spawnrun gives its per-arc (-o) and per-cycle (-s) result
// tables, in order. A value passes through these texts on its way to a
// reader, so whoever reproduces spawnrun's results rounds with them.
extern const std::vector<DBFFieldDesc> kPopulationFields;
extern const std::vector<DBFFieldDesc> kCycleFields;

#endif  // SPAWNRUN_RECORDS_H_
