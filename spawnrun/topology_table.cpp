#include "spawnrun/topology_table.h"

#include "dbf/typed_table.h"
#include "spawnrun/records.h"

StreamNetwork read_network(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<TopologyRecord> rows(table);
  TopologyRecord row;
  int32_t next = 0;
  return StreamNetwork::build(size_t(rows.size()), [&]() -> const TopologyRecord& {
    rows.read(next++, row);
    return row;
  });
}
