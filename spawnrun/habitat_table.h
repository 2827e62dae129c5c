// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The habitat table as spawnrun reads it: each row's capacities placed in
// the arc its ARC_ID names.
#ifndef SPAWNRUN_HABITAT_TABLE_H_
#define SPAWNRUN_HABITAT_TABLE_H_

#include <cstdint>
#include <future>
#include <string>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"

// Reads the habitat table while the network is being built: the second half
// of its records on a thread of its own from construction on, the first half
// when the network is there to place them in.
class HabitatReader {
 public:
  // Opens the habitat table at path and starts reading the second half of
  // its records. Raises table_creation_error, missing_field, type_mismatch,
  // and table_io_error for a file cut short of its record count.
  explicit HabitatReader(const std::string& path);

  // Waits for the second half's thread.
  ~HabitatReader();

  HabitatReader(const HabitatReader&) = delete;
  HabitatReader& operator=(const HabitatReader&) = delete;

  // Reads the first half and places every row's capacities in the arc of
  // network with the row's ARC_ID (the first in network order when several
  // arcs have it); a later row for the same arc replaces an earlier one; a
  // row that names no arc is skipped rather than handed to a neighbouring
  // arc. row_positions is what read_network gives for the topology table:
  // the position of each topology record's arc. Raises the read errors of
  // the table library, the first half's before the second's. Call once.
  HabitatColumns place(const StreamNetwork& network, const ArcArray<std::int32_t>& row_positions);

  // What the second half keeps of a row until its arc is known.
  struct Row {
    double ARC_ID, SPAWNER_KL, EGG_GRAV_R, SUMMER0_KL, WINTER0_KL;
  };

 private:
  DBFTable table_;
  TypedTable<CapacityRecord> first_, second_;
  std::int32_t middle_, count_;  // the second half is [middle_, count_)
  ArcArray<Row> later_;          // the second half's rows
  std::future<void> reading_;    // of the second half
};

#endif  // SPAWNRUN_HABITAT_TABLE_H_
