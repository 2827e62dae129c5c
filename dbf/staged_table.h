// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Result tables written aside: the table face of the one result writer
// (result_file.h), whose rules it follows. A StagedTable is a new table in a
// temporary file in the folder of its result path, written through that
// file's one descriptor. commit() renames it onto the path, which within one
// folder replaces the old file at once: a reader sees the old table or the
// new one, never part of one. Destroyed without a commit, it removes the
// temporary file. A run that fails so leaves every result path as it was: an
// earlier file byte for byte, or still absent.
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

#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/result_file.h"

class StagedTable {
 public:
  // Creates the temporary file and opens it as a new table (no fields, no
  // records, mode create_new) whose error messages name path. A path that is
  // a symbolic link stages and later replaces the file it points to; a
  // character device (such as /dev/null) is written in place, holding no
  // earlier table to keep. Raises table_creation_error(path, create_new)
  // when the temporary file cannot be created (a folder that is missing or
  // may not be written), or when path is a folder or an existing file that
  // may not be written: a table made read-only to protect it is never
  // replaced. Raises result_file_error(not_regular) for another kind of
  // file that is no regular file (a FIFO), result_file_error(busy) when
  // another run is writing the same result.
  explicit StagedTable(const std::string& path);

  // Removes the temporary file unless committed. Never raises.
  ~StagedTable();

  StagedTable(const StagedTable&) = delete;
  StagedTable& operator=(const StagedTable&) = delete;

  // The new table. REQUIRES: not yet committed.
  DBFTable& table() { return *table_; }

  // The result path as given.
  const std::string& path() const { return file_.path(); }

  // Empties the table to write it again: no fields, no records, as created.
  // REQUIRES: no cursor on the table; not yet committed. Raises
  // table_creation_error(path, create_new) when the file cannot be emptied.
  void restart();

  // Writes the table's header (DBFTable::close). REQUIRES: every cursor on
  // the table flushed first (TypedTable::flush), so that no write is left to
  // fail later. Raises table_io_error.
  void close();

  // close(), then flushes the file to the disk and renames it onto the
  // result path, giving it the permissions of the file it replaces (a new
  // result keeps those of a newly created file). Does nothing when called
  // again. Raises table_io_error("replace", path) when the file cannot be
  // flushed or renamed; the temporary file is then removed at destruction
  // and the path left as it was.
  void commit();

  // The file written.
  ResultFile& file() { return file_; }

 private:
  ResultFile file_;
  std::unique_ptr<DBFTable> table_;
};

// Completes the results of one run together: closes every table first, then
// commits them as commit_results does, so that a table that cannot be
// completed replaces no result. Raises what close() and commit() raise.
void commit_all(std::initializer_list<StagedTable*> tables);

// The same for tables and other results (ResultFile) of one run, such as a
// shapefile's members: every file flushed before any is renamed.
void commit_all(const std::vector<StagedTable*>& tables,
                const std::vector<ResultFile*>& others = {});

// A result table written aside: staged at path with fields and filled by
// fill(table) (its records appended and flushed); commit it (commit_all)
// once every result of the run is complete.
template <class Fill>
std::unique_ptr<StagedTable> staged_table(const std::string& path,
                                          const std::vector<DBFFieldDesc>& fields, Fill&& fill) {
  auto result = std::make_unique<StagedTable>(path);
  for (const DBFFieldDesc& field : fields) result->table().add_field(field);
  fill(result->table());
  return result;
}

#endif  // DBF_STAGED_TABLE_H_
