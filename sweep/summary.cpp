#include "sweep/summary.h"

#include <cmath>

#include "dbf/number_text.h"
#include "dbf/typed_table.h"
#include "failure/program_failure.h"
#include "spawnrun/life_cycle_model.h"

namespace {

constexpr int32_t kTotalWidth = 20;
constexpr int32_t kTotalDecimals = 2;

// The decimals of a per-cycle field.
int cycle_decimals(const char* name) {
  for (const DBFFieldDesc& field : cycle_layout())
    if (field.name == name) return field.decimals;
  throw std::logic_error(std::string("no cycle field ") + name);
}

// value rounded to decimals as a field text holds it: the per-cycle table's
// text when it fits there, the same digits in the wider summary field.
// Raises program_failure when not even that holds it.
double through_text(double value, int decimals, const char* field) {
  char text[kTotalWidth];
  format_number(value, 'N', kTotalWidth, decimals, text);
  if (text[0] == '*')
    throw program_failure{std::string(field) + " does not fit a summary field (N " +
                          std::to_string(kTotalWidth) + " " + std::to_string(kTotalDecimals) +
                          "): " + std::to_string(value)};
  return read_number(text, kTotalWidth);
}

// The mean of one total over the averaged cycles, checked against the
// summary field that will hold it.
double mean_of(const std::vector<CycleRecord>& cycles, double CycleRecord::*total,
               const char* field) {
  const int decimals = cycle_decimals(field);
  double sum = 0;
  for (int c = LifeCycleModel::kFirstAveragedCycle; c < LifeCycleModel::kCycles; ++c)
    sum += through_text(cycles[size_t(c)].*total, decimals, field);
  const double mean = sum / (LifeCycleModel::kCycles - LifeCycleModel::kFirstAveragedCycle);
  through_text(mean, kTotalDecimals, field);
  return mean;
}

}  // namespace

std::vector<DBFFieldDesc> summary_fields(size_t name_width) {
  std::vector<DBFFieldDesc> fields = {{"SCENARIO", 'C', int32_t(name_width), 0},
                                      {"NUMBER", 'N', 9, 0}};
  for (const char* name :
       {"SPAWNER_19", "REDD", "FRY", "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER"})
    fields.push_back({name, 'N', kTotalWidth, kTotalDecimals});
  return fields;
}

SummaryRecord summarise(const std::vector<CycleRecord>& cycles) {
  SummaryRecord row;
  row.SPAWNER_19 = through_text(cycles.at(LifeCycleModel::kCycles - 1).SPAWNER,
                                cycle_decimals("SPAWNER"), "SPAWNER_19");
  row.REDD = mean_of(cycles, &CycleRecord::REDD, "REDD");
  row.FRY = mean_of(cycles, &CycleRecord::FRY, "FRY");
  row.JUVENILE = mean_of(cycles, &CycleRecord::JUVENILE, "JUVENILE");
  row.SMOLT = mean_of(cycles, &CycleRecord::SMOLT, "SMOLT");
  row.PRODUCTION = mean_of(cycles, &CycleRecord::PRODUCTION, "PRODUCTION");
  row.SPAWNER = mean_of(cycles, &CycleRecord::SPAWNER, "SPAWNER");
  return row;
}

double spawner_before_last(const std::vector<CycleRecord>& cycles) {
  return through_text(cycles.at(LifeCycleModel::kCycles - 2).SPAWNER, cycle_decimals("SPAWNER"),
                      "SPAWNER");
}

void write_summary(DBFTable& table, const std::vector<SummaryRecord>& rows) {
  TypedTable<SummaryRecord> summary(table);
  for (const SummaryRecord& row : rows) summary.append(row);
  summary.flush();
}
