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
  double LENGTH = 0;    // m, copied to the habitat table, not used
  double SLOPE = 0;     // gradient, m of drop per m of channel
  double BF_WIDTH = 0;  // bankfull, m; required in the table, not used
  double BF_DEPTH = 0;  // m
  double SL_WIDTH = 0;  // summer low flow, m
  double SL_DEPTH = 0;  // m
  double WB_WIDTH = 0;  // winter base flow, m
  double WB_DEPTH = 0;  // m
  double D50 = 0;       // median grain size of the bed, mm
};

// One row of the geomorphology table as netbuild writes it:
// GeomorphologyRecord and PARENT, the id of the line of the layer the reach
// comes from. reachcap reads GeomorphologyRecord's fields by name and takes
// no PARENT.
struct GeomorphologyRecordWithParent : GeomorphologyRecord {
  double PARENT = 0;
};

// One row of the habitat table that reachcap writes and spawnrun reads
// (habitat_fields.h has its fields).
struct HabitatRecord {
  double ARC_ID = 0;
  double LENGTH = 0;      // m, as the geomorphology table gives it
  double SPAWNER_KL = 0;  // redds per m of stream
  double EGG_GRAV_R = 0;  // egg survival factor, no unit; always 1
  double SUMMER0_KL = 0;  // summer fry per m of stream
  double WINTER0_KL = 0;  // winter juveniles per m of stream
  double SUMMER1_KL = 0;  // yearlings per m of stream
};

template <>
RecordSchema& RecordSchema::of<GeomorphologyRecord>();
template <>
RecordSchema& RecordSchema::of<GeomorphologyRecordWithParent>();
template <>
RecordSchema& RecordSchema::of<HabitatRecord>();

// The fields of the geomorphology table as the tools that make networks
// write it, in order (records.cpp): ARC_ID N 9 0, LENGTH N 12 3 (m), SLOPE
// N 10 6, BF_WIDTH, BF_DEPTH, SL_WIDTH, SL_DEPTH, WB_WIDTH and WB_DEPTH, each
// N 10 3 (m), D50 N 10 2 (mm), then with parent PARENT N 9 0 (netbuild's
// table, GeomorphologyRecordWithParent; basingen's has none).
std::vector<DBFFieldDesc> geomorphology_layout(bool parent);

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
