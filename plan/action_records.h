// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// The tables of cohoplan actions: each action alone, the plan, the frontier,
// and the habitat and barrier tables with the plan applied.
#ifndef PLAN_ACTION_RECORDS_H_
#define PLAN_ACTION_RECORDS_H_

#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/record_schema.h"

// One action alone against the baseline: J with it, GAIN = J − the
// baseline's J, GAIN_PER_COST = GAIN / COST (blank where COST is 0).
struct ActionRecord {
  std::string ACTION;
  double ROWS = 0;  // the rows of the action table that make it
  double COST = 0, J = 0, GAIN = 0, GAIN_PER_COST = 0;
};

// One action of the plan (Plan::steps), with the method that found it.
struct PlanRecord {
  double RANK = 0;
  std::string ACTION;
  double COST = 0, TOTAL_COST = 0, J = 0, GAIN = 0;
  std::string METHOD;  // EXACT or GREEDY
};

// One budget of the frontier.
struct FrontierRecord {
  double BUDGET = 0, J = 0, COST = 0, ACTIONS = 0;
  std::string METHOD;
};

// A barrier table row.
struct BarrierRecord {
  double ARC_ID = 0, PASSAGE = 0;
};

template <>
RecordSchema& RecordSchema::of<ActionRecord>();
template <>
RecordSchema& RecordSchema::of<PlanRecord>();
template <>
RecordSchema& RecordSchema::of<FrontierRecord>();
template <>
RecordSchema& RecordSchema::of<BarrierRecord>();

// The fields, ACTION C as wide as the longest name (1 to 254); numbers
// F 20 13 (fourteen significant digits), counts and ranks N 9 0; METHOD C 6.
std::vector<DBFFieldDesc> action_layout(int name_width);
std::vector<DBFFieldDesc> plan_layout(int name_width);
std::vector<DBFFieldDesc> frontier_layout();
// ARC_ID as given, PASSAGE F 24 16 (every digit a double needs).
std::vector<DBFFieldDesc> barrier_layout(const DBFFieldDesc& arc_id);

#endif  // PLAN_ACTION_RECORDS_H_
