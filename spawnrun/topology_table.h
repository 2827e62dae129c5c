// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The stream network as a topology table gives it: the one way every program
// reads -t, so that all of them order the arcs alike.
#ifndef SPAWNRUN_TOPOLOGY_TABLE_H_
#define SPAWNRUN_TOPOLOGY_TABLE_H_

#include <cstdint>
#include <string>

#include "spawnrun/arc_array.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// Every row of the topology table at path, in table order, read on two
// threads. Raises the table errors (table_creation_error, missing_field,
// type_mismatch and the read errors of the table library).
ArcArray<TopologyRecord> read_topology(const std::string& path);

// The network of those rows (StreamNetwork::from_rows); row_positions, when
// given, receives the position of each record's arc, by record. Raises what
// read_topology raises.
StreamNetwork read_network(const std::string& path,
                           ArcArray<std::int32_t>* row_positions = nullptr);

#endif  // SPAWNRUN_TOPOLOGY_TABLE_H_
