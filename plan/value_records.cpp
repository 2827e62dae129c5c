/*
 * Turns the derivatives of J into rows of the value tables and declares the fields those tables
 * have. A row for an arc copies its derivatives, scales them to elasticities and names the habitat
 * field with the largest one; the row with barriers extends that row, and the summary adds up the
 * same rows over the network. The finiteness check works on the derivatives and J before any
 * scaling, so it belongs ahead of the rows. The four habitat fields keep one order throughout, and
 * several loops index by it.
 */
#include "plan/value_records.h"

#include <cmath>

#include "failure/number_in_message.h"
#include "failure/program_failure.h"

// value_row picks LIMIT from this list by index and check_finite names a column by it, so their
// local arrays must keep this order.
const char* const kValueHabitatFields[4] = {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL"};

namespace {

// Stands in the field lists for the key's place; the layout functions replace it, and LENGTH after
// it, with the descriptions the caller's keys carry.
constexpr FieldLayout kArcId{"ARC_ID", 'N', 9, 0};
constexpr FieldLayout kLength{"LENGTH", 'N', 9, 3};

// ARC_ID and LENGTH must stay the first two entries, because value_layout overwrites positions 0
// and 1.
constexpr RecordField<ValueRecord> kValueFields[] = {
    {kArcId, &ValueRecord::ARC_ID},
    {kLength, &ValueRecord::LENGTH},
    {{"D_SPAWNER", 'F', 20, 13}, &ValueRecord::D_SPAWNER},
    {{"D_EGG", 'F', 20, 13}, &ValueRecord::D_EGG},
    {{"D_SUMMER", 'F', 20, 13}, &ValueRecord::D_SUMMER},
    {{"D_WINTER", 'F', 20, 13}, &ValueRecord::D_WINTER},
    {{"E_SPAWNER", 'F', 20, 13}, &ValueRecord::E_SPAWNER},
    {{"E_EGG", 'F', 20, 13}, &ValueRecord::E_EGG},
    {{"E_SUMMER", 'F', 20, 13}, &ValueRecord::E_SUMMER},
    {{"E_WINTER", 'F', 20, 13}, &ValueRecord::E_WINTER},
    {{"LIMIT", 'C', 10, 0}, &ValueRecord::LIMIT},
};
const SchemaRegistration<ValueRecord> kValueRecord(kValueFields);

constexpr RecordField<ValueSummaryRecord> kSummaryFields[] = {
    {{"OBJECTIVE", 'C', 10, 0}, &ValueSummaryRecord::OBJECTIVE},
    {{"J", 'F', 20, 13}, &ValueSummaryRecord::J},
    {{"E_SPAWNER", 'F', 20, 13}, &ValueSummaryRecord::E_SPAWNER},
    {{"E_EGG", 'F', 20, 13}, &ValueSummaryRecord::E_EGG},
    {{"E_SUMMER", 'F', 20, 13}, &ValueSummaryRecord::E_SUMMER},
    {{"E_WINTER", 'F', 20, 13}, &ValueSummaryRecord::E_WINTER},
};
const SchemaRegistration<ValueSummaryRecord> kSummaryRecord(kSummaryFields);

// The first eleven entries repeat the order of kValueFields, with the passage pair after them, so
// the columns shared by both tables stand at the same positions. Here too the two keys must come
// first.
constexpr RecordField<ValuePassageRecord> kValuePassageFields[] = {
    {kArcId, &ValuePassageRecord::ARC_ID},
    {kLength, &ValuePassageRecord::LENGTH},
    {{"D_SPAWNER", 'F', 20, 13}, &ValuePassageRecord::D_SPAWNER},
    {{"D_EGG", 'F', 20, 13}, &ValuePassageRecord::D_EGG},
    {{"D_SUMMER", 'F', 20, 13}, &ValuePassageRecord::D_SUMMER},
    {{"D_WINTER", 'F', 20, 13}, &ValuePassageRecord::D_WINTER},
    {{"E_SPAWNER", 'F', 20, 13}, &ValuePassageRecord::E_SPAWNER},
    {{"E_EGG", 'F', 20, 13}, &ValuePassageRecord::E_EGG},
    {{"E_SUMMER", 'F', 20, 13}, &ValuePassageRecord::E_SUMMER},
    {{"E_WINTER", 'F', 20, 13}, &ValuePassageRecord::E_WINTER},
    {{"LIMIT", 'C', 10, 0}, &ValuePassageRecord::LIMIT},
    {{"D_PASSAGE", 'F', 20, 13}, &ValuePassageRecord::D_PASSAGE},
    {{"E_PASSAGE", 'F', 20, 13}, &ValuePassageRecord::E_PASSAGE},
};
const SchemaRegistration<ValuePassageRecord> kValuePassageRecord(kValuePassageFields);

// ∂J/∂x × x / J; 0 where J is 0.
double elasticity(double derivative, double x, double J) {
  // With a derivative of 2, x of 50 and J of 400 this is 0.25: one per cent more of x gives about
  // a quarter of a per cent more J. The test for 0 keeps the division from yielding an infinity or
  // NaN.
  return J != 0 ? derivative * x / J : 0.0;
}

}  // namespace

RECORD_SCHEMA_OF(ValueRecord)
RECORD_SCHEMA_OF(ValueSummaryRecord)
RECORD_SCHEMA_OF(ValuePassageRecord)

std::vector<DBFFieldDesc> value_layout(const PopulationKeyFields& keys) {
  std::vector<DBFFieldDesc> fields = table_layout(kValueFields);
  // The key columns take their type and width from keys, so that they match the table the keys
  // describe instead of the constants above.
  fields[0] = keys.arc_id.field();
  fields[1] = keys.length.field();
  return fields;
}

std::vector<DBFFieldDesc> value_passage_layout(const PopulationKeyFields& keys) {
  std::vector<DBFFieldDesc> fields = table_layout(kValuePassageFields);
  fields[0] = keys.arc_id.field();
  fields[1] = keys.length.field();
  return fields;
}

ValuePassageRecord value_passage_row(const StreamNetwork& network, const HabitatColumns& habitat,
                                     const ArcArray<double>& passage, const HabitatValues& values,
                                     std::size_t i) {
  ValuePassageRecord row;
  // Fills the inherited part through value_row, so both kinds of row agree on the shared columns.
  // LIMIT is therefore chosen among the four habitat fields alone, however large E_PASSAGE is.
  static_cast<ValueRecord&>(row) = value_row(network, habitat, values, i);
  row.D_PASSAGE = values.d_passage[i];
  row.E_PASSAGE = elasticity(row.D_PASSAGE, passage[i], values.J);
  return row;
}

std::vector<DBFFieldDesc> value_summary_layout() { return table_layout(kSummaryFields); }

ValueRecord value_row(const StreamNetwork& network, const HabitatColumns& habitat,
                      const HabitatValues& values, std::size_t i) {
  ValueRecord row;
  row.ARC_ID = network.arc_ids()[i];
  row.LENGTH = network.lengths()[i];
  row.D_SPAWNER = values.d_spawner[i];
  row.D_EGG = values.d_egg[i];
  row.D_SUMMER = values.d_summer[i];
  row.D_WINTER = values.d_winter[i];
  // Each derivative is paired with the arc's own value of the same field. A field that is 0 in the
  // arc has elasticity 0 even when its derivative is large, so the D_ column is the one that shows
  // the worth of a first unit.
  row.E_SPAWNER = elasticity(row.D_SPAWNER, habitat.SPAWNER_KL[i], values.J);
  row.E_EGG = elasticity(row.D_EGG, habitat.EGG_GRAV_R[i], values.J);
  row.E_SUMMER = elasticity(row.D_SUMMER, habitat.SUMMER0_KL[i], values.J);
  row.E_WINTER = elasticity(row.D_WINTER, habitat.WINTER0_KL[i], values.J);
  const double e[4] = {row.E_SPAWNER, row.E_EGG, row.E_SUMMER, row.E_WINTER};
  // -1 means that no positive elasticity has been met yet, and it must be tested before it is used
  // as an index.
  int largest = -1;
  for (int f = 0; f < 4; ++f) {
    // The strict comparison keeps the earlier field on a tie. For 0.1, 0.3, 0.3 and -0.2, largest
    // goes to 0, then 1, and stays there, so LIMIT is EGG_GRAV_R.
    if (e[f] > 0 && (largest < 0 || e[f] > e[largest])) largest = f;
  }
  if (largest >= 0) row.LIMIT = kValueHabitatFields[largest];
  return row;
}

ValueSummaryRecord value_summary(const StreamNetwork& network, const HabitatColumns& habitat,
                                 const HabitatValues& values, Objective objective) {
  ValueSummaryRecord summary;
  summary.OBJECTIVE = objective_name(objective);
  summary.J = values.J;
  for (std::size_t i = 0; i < network.size(); ++i) {
    // Going through value_row makes the sums agree with the rows of the table. Arcs with E_EGG of
    // 0.2 and 0.1 add 0.3 to the summary, and where J is 0 the sums stay 0.
    const ValueRecord row = value_row(network, habitat, values, i);
    summary.E_SPAWNER += row.E_SPAWNER;
    summary.E_EGG += row.E_EGG;
    summary.E_SUMMER += row.E_SUMMER;
    summary.E_WINTER += row.E_WINTER;
  }
  return summary;
}

void check_finite(const StreamNetwork& network, const HabitatValues& values) {
  // J comes first because it is the divisor of every elasticity, and a bad total is reported as
  // such rather than as the fault of one arc.
  if (!std::isfinite(values.J))
    throw program_failure{"J is not a finite number (" + number_in_message(values.J) +
                          "): the run's totals are not; check the habitat table for infinite "
                          "or undefined values"};
  const ArcArray<double>* columns[4] = {&values.d_spawner, &values.d_egg, &values.d_summer,
                                        &values.d_winter};
  for (std::size_t i = 0; i < network.size(); ++i) {
    // d_passage may be empty, so emptiness is tested before indexing. Within an arc this
    // derivative is checked ahead of the habitat ones, and it is the one named if several are not
    // finite.
    if (!values.d_passage.empty() && !std::isfinite(values.d_passage[i]))
      throw program_failure{"the derivative of J by PASSAGE of arc " +
                            number_in_message(network.arc_ids()[i]) + " is not a finite number (" +
                            number_in_message(values.d_passage[i]) +
                            "); check the habitat table for infinite or undefined values"};
    for (int f = 0; f < 4; ++f) {
      const double d = (*columns[f])[i];
      if (!std::isfinite(d))
        throw program_failure{"the derivative of J by " + std::string(kValueHabitatFields[f]) +
                              " of arc " + number_in_message(network.arc_ids()[i]) +
                              " is not a finite number (" + number_in_message(d) +
                              "); check the habitat table for infinite or undefined values"};
    }
  }
}
