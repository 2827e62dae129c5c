// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// TypedTable: a table, the binding of one record type to its fields, and a
// cursor, giving what the programs need: the record count, reading a record
// by index and appending a record.
#ifndef DBF_TYPED_TABLE_H_
#define DBF_TYPED_TABLE_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/record_schema.h"

// How append and format write a number member that is NaN: as the field of
// '*' that format_number makes of any number without a text (the models'
// tables), or as a blank field, a value not known (netbuild's estimates
// where the inputs give none).
enum class NaNField { kStars, kBlank };

template <typename Record>
class TypedTable {
 public:
  // Binds Record's schema to table and makes a cursor on record 0. Raises
  // missing_field or type_mismatch before any record is read. The table must
  // outlive this object.
  explicit TypedTable(DBFTable& table, NaNField nan = NaNField::kStars)
      : table_(table),
        binding_(RecordBinding::bind(RecordSchema::of<Record>(), table)),
        cursor_(table, 0),
        first_missing_(table.first_missing_record()),
        blank_nan_(nan == NaNField::kBlank) {}

  // The table's record count. Raises table_io_error, naming the first record
  // the file does not hold, when the file was cut short of the count in its
  // header: callers size their memory by this count, and a damaged header
  // may claim two billion records.
  int32_t size() const {
    if (first_missing_ >= 0)
      throw table_io_error("read record " + std::to_string(first_missing_) + " of",
                           table_.shown_path(),
                           cut_short_reason(first_missing_, table_.record_count()));
    return table_.record_count();
  }

  // Sets the bound members of record from record index (0 to size() - 1).
  // Reusing one record object avoids allocating per record. Raises
  // table_io_error when the record cannot be read.
  void read(int64_t index, Record& record) {
    cursor_.seek(index);
    binding_.read_record_after(DBFCursor::kLeadIn, cursor_.record(), &record);
  }

  Record read(int64_t index) {
    Record record{};
    read(index, record);
    return record;
  }

  // Adds record at the end of the table; unbound fields stay blank.
  void append(const Record& record) {
    cursor_.append();
    write(record, cursor_.record_for_update());
    cursor_.next();
  }

  // The length of one record in bytes, deletion flag included.
  int32_t record_length() const { return table_.record_length(); }

  // Fills bytes[0, record_length()) with what append(record) adds: the
  // deletion flag and unbound fields blank. Touches nothing of the table, so
  // other threads may format while this one appends.
  void format(const Record& record, char* bytes) const {
    std::memset(bytes, ' ', size_t(table_.record_length()));
    write(record, bytes);
  }

  // Adds a record that format() made at the end of the table.
  void append_formatted(const char* bytes) {
    cursor_.append();
    std::memcpy(cursor_.record_for_update(), bytes, size_t(table_.record_length()));
    cursor_.next();
  }

  // Writes appended records to the file. Raises table_io_error.
  void flush() { cursor_.flush(); }

 private:
  void write(const Record& record, char* bytes) const {
    if (blank_nan_)
      binding_.write_record_blank_nan(&record, bytes);
    else
      binding_.write_record(&record, bytes);
  }

  DBFTable& table_;
  RecordBinding binding_;
  DBFCursor cursor_;
  int64_t first_missing_;  // -1 when the file held every counted record
  bool blank_nan_;         // NaNField::kBlank
};

#endif  // DBF_TYPED_TABLE_H_
