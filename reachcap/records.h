// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// Record types that reachcap reads and writes, and the layout of the habitat
// table. Plain records of doubles; their schemas are registered in
// records.cpp, which the declarations of their schemas below make every
// program that binds them link.
#ifndef REACHCAP_RECORDS_H_
#define REACHCAP_RECORDS_H_

#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/fitted_field.h"
#include "dbf/record_schema.h"
#include "reachcap/habitat_fields.h"

// One row of the geomorphology table: one stream reach (arc).
struct GeomorphologyRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  double SLOPE = 0;
  double BF_WIDTH = 0;  // bankfull; required in the table, not used
  double BF_DEPTH = 0;
  double SL_WIDTH = 0;  // summer low flow
  double SL_DEPTH = 0;
  double WB_WIDTH = 0;  // winter base flow
  double WB_DEPTH = 0;
  double D50 = 0;  // median grain size
};

// One row of the habitat table that reachcap writes and spawnrun reads
// (habitat_fields.h has its fields).
struct HabitatRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  double SPAWNER_KL = 0;
  double EGG_GRAV_R = 0;
  double SUMMER0_KL = 0;
  double WINTER0_KL = 0;
  double SUMMER1_KL = 0;
};

template <>
RecordSchema& RecordSchema::of<GeomorphologyRecord>();
template <>
RecordSchema& RecordSchema::of<HabitatRecord>();

// The ARC_ID and LENGTH fields of the habitat table, widened to the values of
// the run (FittedField).
struct HabitatKeyFields {
  FittedField arc_id{habitat_fields::kArcId.field()};
  FittedField length{habitat_fields::kLength.field()};
};

// The fields of the habitat table, in order (habitat_fields.h), with
// keys.arc_id and keys.length for ARC_ID and LENGTH.
std::vector<DBFFieldDesc> habitat_layout(const HabitatKeyFields& keys = {});

#endif  // REACHCAP_RECORDS_H_
