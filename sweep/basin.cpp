/*
 * Reproduces in memory what two programs would exchange through a habitat table. The constructor
 * loads everything and settles which geomorphology row serves each arc; the const methods then
 * only read that state. A parameter set made by habitat_parameters goes into capacities, while arc
 * identifiers and capacities alike are passed through their field's text so that they lose the
 * same digits as in a file.
 */
#include "sweep/basin.h"

#include "dbf/number_text.h"
#include "dbf/typed_table.h"
#include "reachcap/habitat_fields.h"
#include "reachcap/habitat_parameters.h"
#include "reachcap/reach_capacity.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/topology_table.h"

namespace {

// The value a reader gets back from the text of value in field.
double through_text(double value, const DBFFieldDesc& field) {
  return through_field(value, field.type, field.width, field.decimals);
}

// Joins the tables in path order and keeps repeated names; which definition counts is settled when
// a ParameterSet is filled.
std::vector<ParameterRecord> read_parameter_records(const std::vector<std::string>& paths) {
  std::vector<ParameterRecord> records;
  for (const std::string& path : paths) {
    DBFTable table(path, read_only);
    TypedTable<ParameterRecord> rows(table);
    const int32_t count = rows.size();
    for (int32_t i = 0; i < count; ++i) records.push_back(rows.read(i));
  }
  return records;
}

// The order of insertion is what gives overrides their precedence: with x = 2 in overrides and x =
// 1 in a table, the set answers 2.
ParameterSet overrides_then(const std::vector<ParameterRecord>& overrides,
                            const std::vector<ParameterRecord>& tables) {
  ParameterSet set;
  for (const ParameterRecord& r : overrides) set.insert(r);
  for (const ParameterRecord& r : tables) set.insert(r);
  return set;
}

}  // namespace

Basin::Basin(const std::string& topology, const std::string& geomorphology,
             const std::vector<std::string>& habitat_tables,
             const std::vector<std::string>& population_tables)
    : habitat_records_(read_parameter_records(habitat_tables)),
      population_records_(read_parameter_records(population_tables)) {
  network_ = read_network(topology);
  // spawnrun finds each habitat row's arc by the ARC_ID the table gives
  // back, and a later row for an arc replaces an earlier one.
  reaches_.resize(network_.size());
  has_reach_.assign(network_.size(), 0);
  DBFTable table(geomorphology, read_only);
  TypedTable<GeomorphologyRecord> rows(table);
  GeomorphologyRecord reach;
  // reachcap widens the ARC_ID field when an identifier needs it: fit it
  // first, as the habitat table would hold it.
  HabitatKeyFields keys;
  // A pass of its own over all rows: a long identifier in the last row can change the field, and
  // so the text of the identifiers before it. Looking up arcs in this same loop could use a field
  // that is not final.
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, reach);
    keys.arc_id.fit(reach.ARC_ID);
  }
  id_field_ = keys.arc_id.field();
  const ArcIdIndex index(network_);
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, reach);
    // Rows that match no arc of the network are passed over. For rows naming arcs 5, 9, 5, the
    // third overwrites the first.
    const size_t a = index.find(through_text(reach.ARC_ID, id_field_));
    if (a != ArcIdIndex::kNoArc) {
      reaches_[a] = reach;
      has_reach_[a] = 1;
    }
  }
}

ParameterSet Basin::habitat_parameters(const std::vector<ParameterRecord>& overrides) const {
  return overrides_then(overrides, habitat_records_);
}

ParameterSet Basin::population_parameters(const std::vector<ParameterRecord>& overrides) const {
  return overrides_then(overrides, population_records_);
}

HabitatColumns Basin::capacities(const ParameterSet& habitat) const {
  const HabitatParameters parameters(habitat);
  // The descriptions are static constants, set up once even when several threads arrive together,
  // and only read afterwards.
  static const DBFFieldDesc spawner = habitat_fields::kSpawnerKl.field();
  static const DBFFieldDesc egg = habitat_fields::kEggGravR.field();
  static const DBFFieldDesc summer0 = habitat_fields::kSummer0Kl.field();
  static const DBFFieldDesc winter0 = habitat_fields::kWinter0Kl.field();
  HabitatColumns capacities(network_.size());
  for (size_t a = 0; a < reaches_.size(); ++a) {
    // An arc without a row keeps the zeros its columns start with.
    if (!has_reach_[a]) continue;
    // The capacities are computed at full precision; each is rounded only afterwards, by the field
    // of its own column.
    const HabitatRecord r = reach_capacity(parameters, reaches_[a]);
    capacities.SPAWNER_KL[a] = through_text(r.SPAWNER_KL, spawner);
    capacities.EGG_GRAV_R[a] = through_text(r.EGG_GRAV_R, egg);
    capacities.SUMMER0_KL[a] = through_text(r.SUMMER0_KL, summer0);
    capacities.WINTER0_KL[a] = through_text(r.WINTER0_KL, winter0);
  }
  return capacities;
}
