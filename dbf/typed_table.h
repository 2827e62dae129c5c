// TypedTable: a table, the binding of one record type to its fields, and a
// cursor, giving what the programs need: the record count, reading a record
// by index and appending a record.
#ifndef DBF_TYPED_TABLE_H_
#define DBF_TYPED_TABLE_H_

#include <cstdint>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/record_schema.h"

template <typename Record>
class TypedTable {
 public:
  // Binds Record's schema to table and makes a cursor on record 0. Raises
  // missing_field or type_mismatch before any record is read. The table must
  // outlive this object.
  explicit TypedTable(DBFTable& table)
      : table_(table),
        binding_(RecordBinding::bind(RecordSchema::of<Record>(), table)),
        cursor_(table, 0) {}

  // The table's record count.
  int32_t size() const { return table_.record_count(); }

  // Sets the bound members of record from record index (0 to size() - 1).
  // Reusing one record object avoids allocating per record. Raises
  // table_io_error when the record cannot be read.
  void read(int64_t index, Record& record) {
    cursor_.seek(index);
    binding_.read_record(cursor_.record(), &record);
  }

  Record read(int64_t index) {
    Record record{};
    read(index, record);
    return record;
  }

  // Adds record at the end of the table; unbound fields stay blank.
  void append(const Record& record) {
    cursor_.append();
    binding_.write_record(&record, cursor_.record_for_update());
    cursor_.next();
  }

  // Writes appended records to the file. Raises table_io_error.
  void flush() { cursor_.flush(); }

 private:
  DBFTable& table_;
  RecordBinding binding_;
  DBFCursor cursor_;
};

#endif  // DBF_TYPED_TABLE_H_
