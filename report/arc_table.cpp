/*
 * Loads the numeric fields of a table as columns of doubles. Binding the table to a record of
 * ARC_ID alone does the checking; the values are then cut out of each raw record at offsets summed
 * from the field widths. read_arc_ids does the same for one field, and count_missing compares two
 * lists of ids.
 */
#include "report/arc_table.h"

#include <algorithm>
#include <cmath>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/number_text.h"
#include "dbf/typed_table.h"

const ArcColumn* ArcTable::find(const std::string& name) const {
  // Gives the first match when names repeat. The pointer refers into columns and is invalid once
  // that vector reallocates.
  for (const ArcColumn& column : columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

namespace {

// A record type of ARC_ID alone, to check the table through the library's
// own binding and its messages.
struct ArcIdRecord {
  double ARC_ID = 0;
};
const SchemaRegistration<ArcIdRecord> kArcId{{"ARC_ID", &ArcIdRecord::ARC_ID}};

}  // namespace

ArcTable read_arc_table(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<ArcIdRecord> ids(table);  // missing_field, type_mismatch
  const int32_t count = ids.size();    // table_io_error when cut short

  ArcTable result;
  std::vector<size_t> offsets;
  std::vector<int> widths;
  // Byte 0 of a dBASE record is its deletion flag. Fields of width 4 and 8 thus start at 1 and 5.
  size_t offset = 1;
  for (const DBFFieldDesc& field : table.fields()) {
    // Takes only the first ARC_ID field, so arc_id_column cannot move to a later one of the same
    // name.
    if ((field.type == 'N' || field.type == 'F') &&
        (field.name != "ARC_ID" || result.find("ARC_ID") == nullptr)) {
      if (field.name == "ARC_ID") result.arc_id_column = result.columns.size();
      result.columns.push_back(ArcColumn{field.name, field.type, field.decimals, {}});
      result.columns.back().values.reserve(size_t(count));
      offsets.push_back(offset);
      widths.push_back(field.width);
    }
    // Skipped fields count too, or later columns would be read from the wrong bytes.
    offset += size_t(field.width);
  }

  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < count; ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    for (size_t c = 0; c < result.columns.size(); ++c) {
      // offsets and widths run parallel to columns.
      result.columns[c].values.push_back(read_number(record + offsets[c], size_t(widths[c])));
    }
  }
  return result;
}

std::vector<double> read_arc_ids(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<ArcIdRecord> ids(table);  // missing_field, type_mismatch
  const int32_t count = ids.size();    // table_io_error when cut short
  size_t offset = 1;
  int width = 0;
  for (const DBFFieldDesc& field : table.fields()) {
    // The binding above has raised missing_field if there is no such field, so width gets set
    // here.
    if (field.name == "ARC_ID") {
      width = field.width;
      break;
    }
    offset += size_t(field.width);
  }
  std::vector<double> result(static_cast<size_t>(count));
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < count; ++i) {
    cursor.seek(i);
    result[size_t(i)] = read_number(cursor.record() + offset, size_t(width));
  }
  return result;
}

size_t count_missing(const std::vector<double>& ids, std::vector<double> known) {
  // NaN has no place in the ordering that std::sort and the binary search need.
  known.erase(std::remove_if(known.begin(), known.end(), [](double v) { return std::isnan(v); }),
              known.end());
  std::sort(known.begin(), known.end());
  size_t missing = 0;
  for (double id : ids) {
    // The NaN test comes first because the search would take NaN as equal to the first known
    // value. Repeated missing ids count each time.
    if (std::isnan(id) || !std::binary_search(known.begin(), known.end(), id)) ++missing;
  }
  return missing;
}
