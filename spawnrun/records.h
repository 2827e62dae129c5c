// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Record types that spawnrun reads from and writes to its tables, and the
// layouts of the two result tables. Each is a plain record of doubles; its
// schema (field name per member, in member order) is registered in
// records.cpp, which the declarations of their schemas below make every
// program that binds them link.
#ifndef SPAWNRUN_RECORDS_H_
#define SPAWNRUN_RECORDS_H_

#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/fitted_field.h"
#include "dbf/record_schema.h"

// One row of the topology table: an arc and the nodes at its ends.
struct TopologyRecord {
  double ARC_ID = 0;
  double TNODE_ = 0;  // node at the downstream end
  double FNODE_ = 0;  // node at the upstream end
  double LENGTH = 0;
};

// One row of the habitat table as spawnrun reads it (reachcap/habitat_fields.h
// has its fields).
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

template <>
RecordSchema& RecordSchema::of<TopologyRecord>();
template <>
RecordSchema& RecordSchema::of<CapacityRecord>();
template <>
RecordSchema& RecordSchema::of<PopulationRecord>();
template <>
RecordSchema& RecordSchema::of<CycleRecord>();

// The ARC_ID and LENGTH fields of the per-arc result table (N 9 0 and N 9 3),
// widened to the values of the run (FittedField).
struct PopulationKeyFields {
  PopulationKeyFields();
  FittedField arc_id;
  FittedField length;
};

// The fields of the per-arc result table, in order (records.cpp gives them
// beside the members): ARC_ID and LENGTH as keys.arc_id and keys.length, then
// REDD, FRY, JUVENILE and SMOLT, each N 13 5.
std::vector<DBFFieldDesc> population_layout(const PopulationKeyFields& keys = {});

// The fields of the per-cycle result table, in order (records.cpp): CYCLE
// N 9 0, then REDD, FRY, JUVENILE, SMOLT, PRODUCTION and SPAWNER, each N 16 2.
std::vector<DBFFieldDesc> cycle_layout();

#endif  // SPAWNRUN_RECORDS_H_
