/*
 * Ties each record struct of the action tables to its columns: name, type, width and decimals
 * beside the member that holds the value. One field list per struct serves twice, registered as
 * the struct's schema and turned by the layout functions into the fields of a new table. The
 * layout functions then replace by position what depends on the run.
 */
#include "plan/action_records.h"

namespace {

constexpr FieldLayout kNumber(const char* name) { return {name, 'F', 20, 13}; }

// The widths of 254 here and in the plan's ACTION are replaced by the layout functions. GAIN_PER_C
// is cut short because a DBF field name holds at most 10 characters.
constexpr RecordField<ActionRecord> kActionFields[] = {
    {{"ACTION", 'C', 254, 0}, &ActionRecord::ACTION},
    {{"ROWS", 'N', 9, 0}, &ActionRecord::ROWS},
    {kNumber("COST"), &ActionRecord::COST},
    {kNumber("J"), &ActionRecord::J},
    {kNumber("GAIN"), &ActionRecord::GAIN},
    {kNumber("GAIN_PER_C"), &ActionRecord::GAIN_PER_COST},
};
const SchemaRegistration<ActionRecord> kActionRecord(kActionFields);

constexpr RecordField<PlanRecord> kPlanFields[] = {
    {{"RANK", 'N', 9, 0}, &PlanRecord::RANK},
    {{"ACTION", 'C', 254, 0}, &PlanRecord::ACTION},
    {kNumber("COST"), &PlanRecord::COST},
    {kNumber("TOTAL_COST"), &PlanRecord::TOTAL_COST},
    {kNumber("J"), &PlanRecord::J},
    {kNumber("GAIN"), &PlanRecord::GAIN},
    {{"METHOD", 'C', 6, 0}, &PlanRecord::METHOD},
};
const SchemaRegistration<PlanRecord> kPlanRecord(kPlanFields);

constexpr RecordField<FrontierRecord> kFrontierFields[] = {
    {kNumber("BUDGET"), &FrontierRecord::BUDGET},
    {kNumber("J"), &FrontierRecord::J},
    {kNumber("COST"), &FrontierRecord::COST},
    {{"ACTIONS", 'N', 9, 0}, &FrontierRecord::ACTIONS},
    {{"METHOD", 'C', 6, 0}, &FrontierRecord::METHOD},
};
const SchemaRegistration<FrontierRecord> kFrontierRecord(kFrontierFields);

constexpr RecordField<BarrierRecord> kBarrierFields[] = {
    {{"ARC_ID", 'N', 9, 0}, &BarrierRecord::ARC_ID},
    {{"PASSAGE", 'F', 24, 16}, &BarrierRecord::PASSAGE},
};
const SchemaRegistration<BarrierRecord> kBarrierRecord(kBarrierFields);

}  // namespace

RECORD_SCHEMA_OF(ActionRecord)
RECORD_SCHEMA_OF(PlanRecord)
RECORD_SCHEMA_OF(FrontierRecord)
RECORD_SCHEMA_OF(BarrierRecord)

std::vector<DBFFieldDesc> action_layout(int name_width) {
  std::vector<DBFFieldDesc> fields = table_layout(kActionFields);
  // Index 0 is ACTION in kActionFields; reordering that list would widen another column.
  fields[0].width = name_width;
  return fields;
}

std::vector<DBFFieldDesc> plan_layout(int name_width) {
  std::vector<DBFFieldDesc> fields = table_layout(kPlanFields);
  // RANK comes first here, so ACTION is index 1.
  fields[1].width = name_width;
  return fields;
}

std::vector<DBFFieldDesc> frontier_layout() { return table_layout(kFrontierFields); }

std::vector<DBFFieldDesc> barrier_layout(const DBFFieldDesc& arc_id) {
  std::vector<DBFFieldDesc> fields = table_layout(kBarrierFields);
  // Replaces the whole description, name and type included, not the width alone.
  fields[0] = arc_id;
  return fields;
}
