/*
 * Loads a topology table into an array in table order, from which the network is then built.
 */
#include "spawnrun/topology_table.h"

#include "dbf/table_halves.h"

ArcArray<TopologyRecord> read_topology(const std::string& path) {
  DBFTable table(path, read_only);
  TableHalves<TopologyRecord> halves(table);
  arc_blocks::prefault(size_t(halves.size()) * sizeof(TopologyRecord));
  ArcArray<TopologyRecord> rows(size_t(halves.size()));
  // Each call fills just its own range [begin, end) of rows, so the two halves never write the
  // same element.
  halves.read([&](TypedTable<TopologyRecord>& half, int32_t begin, int32_t end, bool) {
    for (int32_t i = begin; i < end; ++i) half.read(i, rows[size_t(i)]);
  });
  return rows;
}

StreamNetwork read_network(const std::string& path, ArcArray<std::int32_t>* row_positions) {
  return StreamNetwork::from_rows(read_topology(path), row_positions);
}
