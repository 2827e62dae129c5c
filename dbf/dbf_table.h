// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// dBase table files: the byte layout, and DBFTable, which opens or creates one
// file and holds its header facts and field list. Records are reached through
// a DBFCursor (dbf_cursor.h); their field texts through a TypedTable.
//
// FILE LAYOUT. Integers little-endian.
//
//   Header, 32 bytes at offset 0:
//   OFFSET SIZE  WRITTEN                          READ
//    0      1    version 3                        low 3 bits 4 (dBase 7, other
//                                                 descriptors) refused
//    1      3    date of last change: year-1900,  ignored
//                month 1-12, day 1-31
//    4      4    record count                     signed; negative is malformed
//    8      2    header length = 32+32*fields+1   unsigned; below 32 malformed
//   10      2    record length = 1+sum of widths  unsigned; below that sum
//                                                 malformed
//   12     20    zero                             ignored
//
//   Field descriptors, 32 bytes each from offset 32, header length/32-1 of
//   them on reading, or fewer when the terminator comes first:
//    0     11    name, zero-padded, cut to 11     up to the first zero byte,
//                                                 trailing blanks removed
//   11      1    type letter (C, N, F, ...)
//   12      4    zero                             ignored
//   16      1    width (low 8 bits)
//   17      1    decimal count (low 8 bits)       for C fields the high byte
//                                                 of the width when the record
//                                                 length counts it (Clipper)
//   18     14    zero                             ignored
//
//   Terminator 0x0D after the last descriptor; skipped on reading, like
//   anything else before the header length. A table whose count is 0 may
//   end anywhere after the decimal count of its last descriptor.
//
//   Record i at header length + i * record length: a deletion flag (written
//   as a blank, never interpreted), then the fields in descriptor order, each
//   exactly its width. After the last appended record: end marker 0x1A. A
//   table that never had a record appended ends at its terminator.
#ifndef DBF_DBF_TABLE_H_
#define DBF_DBF_TABLE_H_

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "dbf/dbf_error.h"

// The sizes are in bytes.
namespace dbf_format {
constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kNameSize = 11;
constexpr char kVersion = 3;
constexpr int kLevelMask = 0x07;  // the dBase level in the version byte
constexpr int kLevel7 = 4;
constexpr char kTerminator = 0x0D;
constexpr char kEndMarker = 0x1A;
constexpr char kBlank = 0x20;
// The most fields whose header length, 32 + 32 * fields + 1, fits its two
// bytes.
constexpr int kMaxFields = (0xFFFF - kHeaderSize - 1) / kDescriptorSize;  // 2046
}  // namespace dbf_format

// One field of a table.
struct DBFFieldDesc {
  std::string name;
  char type = 'N';
  int32_t width = 0;     // bytes (characters) in each record; one byte in the file
  int32_t decimals = 0;  // digits after the point; one byte in the file
};

// One open table file. The file is opened once, when the table is, and every
// read and write of the table and of its cursors goes through that one
// descriptor, so that a file renamed over the path while a program runs is
// never mixed in. The header is read when the table is opened and written
// back, as far as it changed, when the table is closed or destroyed.
class DBFTable {
 public:
  // Opens the table at path. A mode holding the truncate flag creates the
  // file (or empties it): no fields, no records. Any other mode reads the
  // existing header. Raises table_creation_error when the file cannot be
  // opened or created, or its header is malformed. Error messages name
  // shown_as, or path when it is empty: a result table written aside is
  // reported under the path the user gave (staged_table.h).
  DBFTable(std::string path, std::ios_base::openmode mode, std::string shown_as = {});

  // The same on a file already open as descriptor, which path names and
  // which the caller keeps open until the table is destroyed (the table
  // never closes it). A mode holding the truncate flag empties the file.
  DBFTable(int descriptor, std::string path, std::ios_base::openmode mode,
           std::string shown_as = {});

  // Closes the table, swallowing any error: a table may be destroyed while
  // another failure unwinds.
  ~DBFTable();

  DBFTable(const DBFTable&) = delete;
  DBFTable& operator=(const DBFTable&) = delete;

  // Appends a field. Raises DBFException when the table has records, and
  // field_does_not_fit when its width is negative or the header or record
  // length would pass 65,535 bytes (2,046 fields at most); the table is
  // then left as it was.
  void add_field(const DBFFieldDesc& field);

  // Writes the date and record count when records were appended, and the
  // whole header when the field list changed. Does nothing otherwise, or when
  // called again. Raises table_io_error when the header cannot be written.
  void close();

  const std::vector<DBFFieldDesc>& fields() const { return fields_; }
  int32_t record_count() const { return record_count_; }
  uint16_t header_length() const { return header_length_; }
  uint16_t record_length() const { return record_length_; }
  const std::string& path() const { return path_; }
  // The path that error messages name.
  const std::string& shown_path() const { return shown_as_; }
  std::ios_base::openmode mode() const { return mode_; }
  // The descriptor every read and write goes through.
  int descriptor() const { return descriptor_; }

  // The first record, below the record count, that lies past the end of
  // the file; -1 when there is none or the size is unknown (reading the
  // record then reports it).
  int64_t first_missing_record() const;

  // Byte offset of record index.
  int64_t record_offset(int64_t index) const {
    return header_length_ + index * int64_t{record_length_};
  }

 private:
  friend class DBFCursor;
  // Counts one record appended by a cursor.
  void count_append() {
    ++record_count_;
    count_dirty_ = true;
  }
  void start();
  void read_header();
  void write_header();

  std::string path_;
  int descriptor_ = -1;
  bool owns_descriptor_ = false;
  std::string shown_as_;
  std::ios_base::openmode mode_;
  int32_t record_count_ = 0;
  uint16_t header_length_ = 0;  // bytes
  uint16_t record_length_ = 0;  // bytes, deletion flag included
  std::vector<DBFFieldDesc> fields_;
  bool header_dirty_ = false;
  bool count_dirty_ = false;
};

#endif  // DBF_DBF_TABLE_H_
