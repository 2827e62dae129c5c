#include "dbf/staged_table.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbf/aside_file.h"
#include "dbf/dbf_error.h"

namespace fs = std::filesystem;

namespace {

// Whether the existing file at path may be written: it opens for update.
bool writable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb+");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

StagedTable::StagedTable(const std::string& path) : path_(path), target_(path) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  if (fs::is_symlink(link)) {
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
    if (error) throw table_creation_error(path_, create_new);
    target_ = resolved.string();
  }
  const fs::file_status status = fs::status(target_, error);
  if (fs::exists(status)) {
    if (fs::is_directory(status) || !writable(target_))
      throw table_creation_error(path_, create_new);
    if (!fs::is_regular_file(status)) {
      table_ = std::make_unique<DBFTable>(target_, create_new, path_);
      return;
    }
  }
  staged_ = create_file_beside(target_, ".tmp");
  if (staged_.empty()) throw table_creation_error(path_, create_new);
  table_ = std::make_unique<DBFTable>(staged_, create_new, path_);
}

StagedTable::~StagedTable() {
  // The header goes to the temporary file before it is removed.
  table_.reset();
  if (!committed_ && !staged_.empty()) std::remove(staged_.c_str());
}

void StagedTable::restart() {
  const std::string file = table_->path();
  table_.reset();
  table_ = std::make_unique<DBFTable>(file, create_new, path_);
}

void StagedTable::close() { table_->close(); }

void StagedTable::commit() {
  if (committed_) return;
  close();
  if (!staged_.empty()) {
    std::error_code error;
    const fs::file_status replaced = fs::status(target_, error);
    if (fs::exists(replaced)) fs::permissions(staged_, replaced.permissions(), error);
    fs::rename(staged_, target_, error);
    if (error) throw table_io_error("replace", path_);
  }
  committed_ = true;
}

void commit_all(std::initializer_list<StagedTable*> tables) {
  for (StagedTable* table : tables) table->close();
  for (StagedTable* table : tables) table->commit();
}
