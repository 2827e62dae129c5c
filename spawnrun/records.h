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
  // The arc's length, in the unit of the table, which every density, capacity
  // and migration distance of the run is in turn measured by ("units of
  // LENGTH"); metres as netbuild writes it and as the checks expect.
  double LENGTH = 0;
};

// One row of the topology table as netbuild writes it: TopologyRecord and
// PARENT, the id of the line of the layer the arc comes from (the ARC_ID it
// keeps on the arcs of a line split into several). spawnrun reads
// TopologyRecord's fields by name and takes no PARENT.
struct TopologyRecordWithParent : TopologyRecord {
  double PARENT = 0;
};

// One row of the habitat table as spawnrun reads it (reachcap/habitat_fields.h
// has its fields).
struct CapacityRecord {
  double ARC_ID = 0;
  double SPAWNER_KL = 0;  // redds an arc holds per unit of LENGTH
  double EGG_GRAV_R = 0;  // egg survival factor, no unit (reachcap writes 1)
  double SUMMER0_KL = 0;  // summer juveniles per unit of LENGTH
  double WINTER0_KL = 0;  // winter juveniles per unit of LENGTH
  double SUMMER1_KL = 0;  // yearlings per unit of LENGTH; read, not used by the run
};

// One row of the per-arc result table: mean densities over cycles 10 to 19,
// each per unit of LENGTH.
struct PopulationRecord {
  double ARC_ID = 0;
  double LENGTH = 0;    // as the topology table gives it
  double REDD = 0;      // redds
  double FRY = 0;       // fry
  double JUVENILE = 0;  // juveniles at the end of the summer
  double SMOLT = 0;     // juveniles at the end of the winter
};

// One row of the per-cycle result table: network totals of one cycle, each a
// count (the sum over the arcs of LENGTH × density).
struct CycleRecord {
  double CYCLE = 0;       // 0 to 19
  double REDD = 0;        // redds
  double FRY = 0;         // fry
  double JUVENILE = 0;    // juveniles at the end of the summer
  double SMOLT = 0;       // juveniles at the end of the winter, before smolt survival
  double PRODUCTION = 0;  // smolts reaching the sea
  double SPAWNER = 0;     // spawners returning, PRODUCTION × ocean_survival
};

template <>
RecordSchema& RecordSchema::of<TopologyRecord>();
template <>
RecordSchema& RecordSchema::of<TopologyRecordWithParent>();
template <>
RecordSchema& RecordSchema::of<CapacityRecord>();
template <>
RecordSchema& RecordSchema::of<PopulationRecord>();
template <>
RecordSchema& RecordSchema::of<CycleRecord>();

// The fields of the topology table as the tools that make networks write it,
// in order (records.cpp): ARC_ID, FNODE_ and TNODE_, each N 9 0, LENGTH
// N 12 3 (metres), then with parent PARENT N 9 0 (netbuild's table,
// TopologyRecordWithParent; basingen's has none).
std::vector<DBFFieldDesc> topology_layout(bool parent);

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
