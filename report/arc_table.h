// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The per-arc result table as columns: every numeric field of the table,
// whatever its name, so that the report can map any of them.
#ifndef REPORT_ARC_TABLE_H_
#define REPORT_ARC_TABLE_H_

#include <string>
#include <vector>

// One numeric field: its name, its decimal count, and its value in every
// record, in table order.
struct ArcColumn {
  std::string name;
  char type = 'N';
  int decimals = 0;
  std::vector<double> values;
};

// The numeric fields of a table, in field order; ARC_ID among them.
struct ArcTable {
  std::vector<ArcColumn> columns;
  size_t arc_id_column = 0;  // index of ARC_ID in columns

  size_t size() const { return columns.empty() ? 0 : columns[0].values.size(); }
  const std::vector<double>& arc_id() const { return columns[arc_id_column].values; }
  // The column of that name, or nullptr.
  const ArcColumn* find(const std::string& name) const;
};

// Reads every N and F field of the table at path. Raises the table errors:
// table_creation_error when it cannot be opened, missing_field when it has
// no ARC_ID field, type_mismatch when ARC_ID is not numeric, table_io_error
// when a record cannot be read.
ArcTable read_arc_table(const std::string& path);

// The ARC_ID of every record of the table at path, in table order. Raises
// the errors of read_arc_table.
std::vector<double> read_arc_ids(const std::string& path);

// How many of ids are not among known (both in any order, repeats allowed).
// A NaN id is never known.
size_t count_missing(const std::vector<double>& ids, std::vector<double> known);

#endif  // REPORT_ARC_TABLE_H_
