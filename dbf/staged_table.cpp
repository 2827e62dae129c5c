#include "dbf/staged_table.h"

#include "dbf/dbf_error.h"

namespace {

// table_creation_error for what keeps a table from being created; the
// causes a table has no message for pass as they are.
[[noreturn]] void raise_as_table(const result_file_error& e) {
  if (e.cause() == result_file_error::cannot_create)
    throw table_creation_error(e.path(), create_new, e.reason());
  if (e.cause() == result_file_error::cannot_write)
    throw table_io_error("replace", e.path(), e.reason());
  throw e;
}

}  // namespace

StagedTable::StagedTable(const std::string& path) try : file_(path) {
  table_ = std::make_unique<DBFTable>(file_.descriptor(), file_.written_path(), create_new, path);
} catch (const result_file_error& e) {
  raise_as_table(e);
}

StagedTable::~StagedTable() {
  // The header goes to the temporary file before it is removed.
  table_.reset();
}

void StagedTable::restart() {
  table_.reset();
  table_ = std::make_unique<DBFTable>(file_.descriptor(), file_.written_path(), create_new,
                                      file_.path());
}

void StagedTable::close() { table_->close(); }

void StagedTable::commit() { commit_all({this}); }

void commit_all(std::initializer_list<StagedTable*> tables) {
  commit_all(std::vector<StagedTable*>(tables));
}

void commit_all(const std::vector<StagedTable*>& tables, const std::vector<ResultFile*>& others) {
  for (StagedTable* table : tables) table->close();
  std::vector<ResultFile*> files;
  for (StagedTable* table : tables) files.push_back(&table->file());
  files.insert(files.end(), others.begin(), others.end());
  try {
    commit_results(files);
  } catch (const result_file_error& e) {
    raise_as_table(e);
  }
}
