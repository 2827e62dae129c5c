// Record types that reachcap reads and writes. Plain records of doubles; their
// schemas are registered in records.cpp, which every program that reads or
// writes them links as an object library (a static library would drop it).
#ifndef REACHCAP_RECORDS_H_
#define REACHCAP_RECORDS_H_

#include <vector>

#include "dbf/dbf_table.h"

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
  double D50 = 0;       // median grain size
};

// One row of the habitat table that reachcap writes and spawnrun reads.
struct HabitatRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  double SPAWNER_KL = 0;
  double EGG_GRAV_R = 0;
  double SUMMER0_KL = 0;
  double WINTER0_KL = 0;
  double SUMMER1_KL = 0;
};

// The fields reachcap gives the habitat table, in order. spawnrun reads the
// capacities back from these texts, so whoever reproduces the two programs
// rounds with them.
extern const std::vector<DBFFieldDesc> kHabitatFields;

#endif  // REACHCAP_RECORDS_H_
