// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// The table errors. Every failure of the table library reaches the caller as
// a DBFException or one of its subclasses; message() gives the line that the
// programs print, and the failure base (failure/failure.h) the table it
// concerns and, when known, why in plain words.
#ifndef DBF_DBF_ERROR_H_
#define DBF_DBF_ERROR_H_

#include <cstdint>
#include <ios>
#include <string>

#include "failure/failure.h"

class DBFException : public Failure {
 public:
  DBFException() = default;
  // A failure concerning the table at path (as the user named it), for the
  // reason given (a phrase whose subject is the table; may be empty).
  DBFException(std::string path, std::string reason)
      : Failure(std::move(path), std::move(reason)) {}

  // The description of the case; begins with a blank. " general error" here.
  virtual std::string detail() const;

  // "DBF Error:" followed by detail().
  std::string message() const override;
};

// A field that a record type names is not in the table.
class missing_field : public DBFException {
 public:
  // table: the path of the table bound, or empty; its reason then reads
  // "has no field \"<name>\"".
  explicit missing_field(std::string name, std::string table = {})
      : DBFException(table, table.empty() ? "" : "has no field \"" + name + "\""),
        name_(std::move(name)) {}
  // " Field \"<name>\" not found".
  std::string detail() const override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A table field whose type letter does not take the member's kind
// ('c' text, 'f' number).
class type_mismatch : public DBFException {
 public:
  // table: the path of the table bound, or empty; its reason then says
  // what the field holds and what the program needs.
  type_mismatch(std::string name, char expected, char found, std::string table = {});
  // " Type mismatch\n\"<name>\": expecting '<expected>', found '<found>'".
  std::string detail() const override;

 private:
  std::string name_;
  char expected_;
  char found_;
};

// A table file that cannot be opened, created, or whose header is unusable.
// reason says why: "does not exist", "is a folder, not a table", "is a CSV
// file, not a dBase table: make one with dbfmake", "is a GeoPackage, not a
// dBase table: netbuild reads stream layers", "has a negative record
// count in its header", "cannot be created: the folder out/ does not exist".
class table_creation_error : public DBFException {
 public:
  table_creation_error(std::string path, std::ios_base::openmode mode, std::string reason = {})
      : DBFException(path, std::move(reason)), path_(std::move(path)), mode_(mode) {}
  // " Unable to open \"<path>\" in mode <mode name>".
  std::string detail() const override;

 private:
  std::string path_;
  std::ios_base::openmode mode_;
};

// A read or write of an open table that failed: a record beyond the end of
// the file, a short read, a failed write. Reading and writing never fail
// silently.
class table_io_error : public DBFException {
 public:
  // action reads as "read record 12 of" or "write the header of".
  // reason: why, when known ("cannot be written: the disk is full").
  table_io_error(std::string action, std::string path, std::string reason = {})
      : DBFException(path, std::move(reason)), action_(std::move(action)), path_(std::move(path)) {}
  // " Unable to <action> \"<path>\"".
  std::string detail() const override;

 private:
  std::string action_;
  std::string path_;
};

// A result value whose text needs a wider field than a field may grow to.
class value_too_wide : public DBFException {
 public:
  value_too_wide(std::string name, double value, int max_width)
      : name_(std::move(name)), value_(value), max_width_(max_width) {}
  // " Field \"<name>\" cannot hold <value>: it needs more than <max width>
  // characters".
  std::string detail() const override;

 private:
  std::string name_;
  double value_;
  int max_width_;
};

// A field that a table's header cannot take: its header length or record
// length, two bytes each, would pass 65,535.
class field_does_not_fit : public DBFException {
 public:
  // limit reads as "a table holds at most 2046 fields".
  field_does_not_fit(std::string name, std::string path, std::string limit)
      : name_(std::move(name)), path_(std::move(path)), limit_(std::move(limit)) {}
  // " Field \"<name>\" does not fit in \"<path>\": <limit>".
  std::string detail() const override;

 private:
  std::string name_;
  std::string path_;
  std::string limit_;
};

// A record type bound to a table while no field of it is registered: the
// program was linked without the file that registers them.
class unregistered_record : public DBFException {
 public:
  explicit unregistered_record(std::string record_type) : record_type_(std::move(record_type)) {}
  // " Record type \"<record type>\" has no registered fields (the file that
  // registers them is not linked into this program)".
  std::string detail() const override;

 private:
  std::string record_type_;
};

// The reason of a failed read of a table whose file holds held of the
// count records its header counts: "holds 2 of the 3 records its header
// counts (the file was cut short)".
std::string cut_short_reason(int64_t held, int64_t count);

// The open modes of a table: sets of the standard open flags.
inline const std::ios_base::openmode read_only = std::ios_base::in | std::ios_base::binary;
inline const std::ios_base::openmode read_write =
    std::ios_base::in | std::ios_base::out | std::ios_base::binary;
inline const std::ios_base::openmode create_new =
    std::ios_base::in | std::ios_base::out | std::ios_base::trunc | std::ios_base::binary;

// "\"read_only\"", "\"read_write\"", "\"create_new\"" or "(unrecognized)".
std::string mode_name(std::ios_base::openmode mode);

#endif  // DBF_DBF_ERROR_H_
