// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// The tables of cohoplan value: one row per arc with the derivatives of J,
// the elasticities and the limiting field, and the one-row summary.
#ifndef PLAN_VALUE_RECORDS_H_
#define PLAN_VALUE_RECORDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/record_schema.h"
#include "plan/habitat_values.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// One row of the values table, for one arc. D_* is ∂J/∂x for the arc's
// SPAWNER_KL, EGG_GRAV_R, SUMMER0_KL and WINTER0_KL (fish of J per unit of
// the field as the habitat table holds it); E_* is the elasticity ∂J/∂x ×
// x / J (the per cent change of J for one per cent more of x in the arc, 0
// where J is 0).
struct ValueRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  double D_SPAWNER = 0, D_EGG = 0, D_SUMMER = 0, D_WINTER = 0;
  double E_SPAWNER = 0, E_EGG = 0, E_SUMMER = 0, E_WINTER = 0;
  // The name of the habitat field whose elasticity is largest, the first
  // in the order above on a tie; blank where none is above 0.
  std::string LIMIT;
};

// A row of the values table with barriers: also D_PASSAGE, ∂J/∂PASSAGE
// (fish of J per unit of passage), and E_PASSAGE, its elasticity.
struct ValuePassageRecord : ValueRecord {
  double D_PASSAGE = 0, E_PASSAGE = 0;
};

// The summary table's one row: the objective's name, J, and for each field
// the sum of its elasticities over every arc (the elasticity of J to that
// field scaled in every arc at once).
struct ValueSummaryRecord {
  std::string OBJECTIVE;
  double J = 0;
  double E_SPAWNER = 0, E_EGG = 0, E_SUMMER = 0, E_WINTER = 0;
};

template <>
RecordSchema& RecordSchema::of<ValueRecord>();
template <>
RecordSchema& RecordSchema::of<ValueSummaryRecord>();
template <>
RecordSchema& RecordSchema::of<ValuePassageRecord>();

// The habitat fields in the order of the D_ and E_ fields.
extern const char* const kValueHabitatFields[4];

// The values table's fields: ARC_ID and LENGTH as spawnrun's per-arc table
// has them for keys, the eight numbers F 20 13 (fourteen significant digits
// in exponent form, any magnitude a double holds, never rounded to 0),
// LIMIT C 10.
std::vector<DBFFieldDesc> value_layout(const PopulationKeyFields& keys);

// The fields of the values table with barriers: value_layout's, then
// D_PASSAGE and E_PASSAGE, F 20 13.
std::vector<DBFFieldDesc> value_passage_layout(const PopulationKeyFields& keys);

// The row of the arc at position with barriers; REQUIRES: values has
// d_passage, and passage the arcs' passages.
ValuePassageRecord value_passage_row(const StreamNetwork& network, const HabitatColumns& habitat,
                                     const ArcArray<double>& passage, const HabitatValues& values,
                                     std::size_t position);

// The summary table's fields: OBJECTIVE C 10, J and the four sums F 20 13.
std::vector<DBFFieldDesc> value_summary_layout();

// The row of the arc at position.
ValueRecord value_row(const StreamNetwork& network, const HabitatColumns& habitat,
                      const HabitatValues& values, std::size_t position);

// The summary of values, from the rows' elasticities.
ValueSummaryRecord value_summary(const StreamNetwork& network, const HabitatColumns& habitat,
                                 const HabitatValues& values, Objective objective);

// Raises program_failure naming the first arc and field whose derivative
// is not a finite number (inputs with infinite or undefined values), so
// that no table holds a value that is not one.
void check_finite(const StreamNetwork& network, const HabitatValues& values);

#endif  // PLAN_VALUE_RECORDS_H_
