// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// Basin: what every scenario of a sweep shares, read once: the stream
// network, the geomorphology rows, which row each arc takes its habitat
// from, and the records of the habitat (-c) and population (-p) parameter
// tables. From these it makes, for any overrides, the capacities and
// parameters that reachcap followed by spawnrun would use.
#ifndef SWEEP_BASIN_H_
#define SWEEP_BASIN_H_

#include <string>
#include <vector>

#include "params/parameter_set.h"
#include "reachcap/records.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

class Basin {
 public:
  // Reads the topology and geomorphology tables and the parameter tables,
  // each in the order given. Raises the table errors.
  Basin(const std::string& topology, const std::string& geomorphology,
        const std::vector<std::string>& habitat_tables,
        const std::vector<std::string>& population_tables);

  Basin(const Basin&) = delete;
  Basin& operator=(const Basin&) = delete;

  const StreamNetwork& network() const { return network_; }

  // The parameters a program sees when overrides come first, before the
  // program's own tables (the first definition of a name wins).
  ParameterSet habitat_parameters(const std::vector<ParameterRecord>& overrides) const;
  ParameterSet population_parameters(const std::vector<ParameterRecord>& overrides) const;

  // The capacities that spawnrun reads from the habitat table reachcap
  // writes with habitat: every value through its field text in that table,
  // each arc from the last row that names it, all zero for an arc no row
  // names. Raises missing_parameter_exception. Thread-safe.
  HabitatColumns capacities(const ParameterSet& habitat) const;

 private:
  StreamNetwork network_;
  // Per arc, in network order, the geomorphology row whose habitat row
  // spawnrun would keep (the last that names the arc), so that computing
  // capacities streams through memory; has_reach_ is 0 for an arc no row names.
  std::vector<GeomorphologyRecord> reaches_;
  std::vector<char> has_reach_;
  // The habitat table's ARC_ID field as reachcap would fit it to this
  // table's identifiers.
  DBFFieldDesc id_field_;
  std::vector<ParameterRecord> habitat_records_;
  std::vector<ParameterRecord> population_records_;
};

#endif  // SWEEP_BASIN_H_
