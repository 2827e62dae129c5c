// Result tables written aside. A StagedTable is a new table in a temporary
// file in the folder of its result path. commit() renames it onto the path,
// which within one folder replaces the old file at once: a reader sees the
// old table or the new one, never part of one. Destroyed without a commit,
// it removes the temporary file. A run that fails so leaves every result
// path as it was: an earlier file byte for byte, or still absent.
//
//   StagedTable habitat(command_line.first("-o"));  // where the table is created
//   for (const DBFFieldDesc& f : layout) habitat.table().add_field(f);
//   TypedTable<HabitatRecord> rows(habitat.table());
//   ... append, then rows.flush();
//   habitat.commit();
#ifndef DBF_STAGED_TABLE_H_
#define DBF_STAGED_TABLE_H_

#include <initializer_list>
#include <memory>
#include <string>

#include "dbf/dbf_table.h"

class StagedTable {
 public:
  // Creates the temporary file and opens it as a new table (no fields, no
  // records, mode create_new) whose error messages name path. A path that is
  // a symbolic link stages and later replaces the file it points to; an
  // existing path that is no regular file (a device such as /dev/null) is
  // written in place, holding no earlier table to keep. Raises
  // table_creation_error(path, create_new) when the temporary file cannot be
  // created (a folder that is missing or may not be written), or when path
  // is a folder or an existing file that may not be written: a table made
  // read-only to protect it is never replaced.
  explicit StagedTable(const std::string& path);

  // Removes the temporary file unless committed. Never raises.
  ~StagedTable();

  StagedTable(const StagedTable&) = delete;
  StagedTable& operator=(const StagedTable&) = delete;

  // The new table. REQUIRES: not yet committed.
  DBFTable& table() { return *table_; }

  // The result path as given.
  const std::string& path() const { return path_; }

  // Empties the table to write it again: no fields, no records, as created.
  // REQUIRES: no cursor on the table; not yet committed. Raises
  // table_creation_error(path, create_new) when the file cannot be emptied.
  void restart();

  // Writes the table's header (DBFTable::close). REQUIRES: every cursor on
  // the table flushed first (TypedTable::flush), so that no write is left to
  // fail later. Raises table_io_error.
  void close();

  // close(), then renames the temporary file onto the result path, giving it
  // the permissions of the file it replaces (a new result keeps those of a
  // newly created file). Does nothing when called again. Raises
  // table_io_error("replace", path) when the rename fails; the temporary file
  // is then removed at destruction and the path left as it was.
  void commit();

 private:
  std::string path_;    // as given
  std::string target_;  // the file replaced: path_, or what its link names
  std::string staged_;  // the temporary file; empty when written in place
  std::unique_ptr<DBFTable> table_;
  bool committed_ = false;
};

// Completes the results of one run together: closes every table first, then
// commits each in turn, so that a table that cannot be completed replaces no
// result. Raises what close() and commit() raise.
void commit_all(std::initializer_list<StagedTable*> tables);

#endif  // DBF_STAGED_TABLE_H_
