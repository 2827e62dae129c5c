// The stream network as a topology table gives it: the one way every program
// reads -t, so that all of them order the arcs alike.
#ifndef SPAWNRUN_TOPOLOGY_TABLE_H_
#define SPAWNRUN_TOPOLOGY_TABLE_H_

#include <string>

#include "spawnrun/stream_network.h"

// Reads every row of the topology table at path, in table order, and builds
// the network from them. Raises the table errors (table_creation_error,
// missing_field, type_mismatch and the read errors of the table library).
StreamNetwork read_network(const std::string& path);

#endif  // SPAWNRUN_TOPOLOGY_TABLE_H_
