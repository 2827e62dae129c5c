/*
 * Turns the outcomes of a one-at-a-time design into ranked elasticities, then lays out, writes or
 * prints them. Outcomes are matched to variations purely by position, so both must come from the
 * same design in the same order. Elasticities are rounded to their field before ranking, and the
 * rows keep the order of the variations, with the ranking held only in RANK.
 */
#include "sweep/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "dbf/number_text.h"
#include "dbf/typed_table.h"
#include "failure/program_failure.h"

namespace {

const DBFFieldDesc kElasticityField{"ELASTICITY", 'N', 20, 6};

// The elasticity as its field gives it back, so that the ranks and the
// printed ranking agree with the table.
double as_stored(double elasticity) {
  char text[32];
  format_number(elasticity, 'N', kElasticityField.width, kElasticityField.decimals, text);
  // Asterisks in place of digits mark a number too wide for the field, so this must be tested
  // before the text is read back.
  if (text[0] == '*')
    throw program_failure{"an elasticity does not fit its field: " + std::to_string(elasticity)};
  return read_number(text, size_t(kElasticityField.width));
}

}  // namespace

std::vector<SensitivityRecord> sensitivity(const std::vector<Variation>& variations,
                                           const std::vector<Outcome>& outcomes) {
  const Outcome& baseline = outcomes.at(0);
  if (!baseline.ok) throw program_failure{"no sensitivity table: the baseline run failed"};
  const double s = baseline.row.SPAWNER;
  // s divides every spawner difference below.
  if (s == 0)
    throw program_failure{
        "no sensitivity table: the baseline has no spawners, so no "
        "relative change can be measured"};
  std::vector<SensitivityRecord> rows;
  for (size_t v = 0; v < variations.size(); ++v) {
    // Variation v has its lowered run at 1 + 2v and its raised run at 2 + 2v, after the baseline
    // at 0: v = 3 reads 7 and 8. at() throws if the outcomes are too few.
    const Outcome& low = outcomes.at(1 + 2 * v);
    const Outcome& high = outcomes.at(2 + 2 * v);
    // Skipping a row shifts nothing, because the positions follow v and not the number of rows
    // kept.
    if (!low.ok || !high.ok) continue;
    const Variation& p = variations[v];
    SensitivityRecord r;
    r.NAME = p.name;
    r.BASE = p.base;
    r.LOW = p.low;
    r.HIGH = p.high;
    r.SPAWN_BASE = s;
    r.SPAWN_LOW = low.row.SPAWNER;
    r.SPAWN_HIGH = high.row.SPAWNER;
    // With s = 100, spawners 90 and 110, and p 2 tried at 1.8 and 2.2, this is 0.2 / 0.2 = 1.
    r.ELASTICITY = as_stored(((r.SPAWN_HIGH - r.SPAWN_LOW) / s) / ((p.high - p.low) / p.base));
    rows.push_back(r);
  }
  // Sorts indices instead of rows, so that the rows stay in place.
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so elasticities equal in magnitude after rounding rank in the order of the variations,
  // each still with its own rank.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::fabs(rows[a].ELASTICITY) > std::fabs(rows[b].ELASTICITY);
  });
  for (size_t k = 0; k < order.size(); ++k) rows[order[k]].RANK = double(k + 1);
  return rows;
}

std::vector<DBFFieldDesc> sensitivity_fields(const std::vector<SensitivityRecord>& rows) {
  size_t name_width = 10;
  for (const SensitivityRecord& r : rows) name_width = std::max(name_width, r.NAME.size());
  std::vector<DBFFieldDesc> fields = {{"NAME", 'C', int32_t(name_width), 0}};
  for (const char* name : {"BASE", "LOW", "HIGH"}) fields.push_back({name, 'F', 20, 13});
  for (const char* name : {"SPAWN_BASE", "SPAWN_LOW", "SPAWN_HIGH"})
    fields.push_back({name, 'N', 20, 2});
  fields.push_back(kElasticityField);
  fields.push_back({"RANK", 'N', 9, 0});
  return fields;
}

void write_sensitivity(DBFTable& table, const std::vector<SensitivityRecord>& rows) {
  TypedTable<SensitivityRecord> out(table);
  for (const SensitivityRecord& r : rows) out.append(r);
  out.flush();
}

void print_ranking(const std::vector<SensitivityRecord>& rows, std::ostream& out) {
  std::vector<const SensitivityRecord*> ranked;
  for (const SensitivityRecord& r : rows) ranked.push_back(&r);
  // Sorts pointers into rows, which therefore must not change meanwhile.
  std::sort(
      ranked.begin(), ranked.end(),
      [](const SensitivityRecord* a, const SensitivityRecord* b) { return a->RANK < b->RANK; });
  out << "rank  elasticity  parameter\n";
  char line[64];
  for (const SensitivityRecord* r : ranked) {
    std::snprintf(line, sizeof line, "%4.0f  %10.6f  ", r->RANK, r->ELASTICITY);
    // The name is streamed outside the fixed buffer, so its length cannot truncate the line.
    out << line << r->NAME << '\n';
  }
}
