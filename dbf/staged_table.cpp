#include "dbf/staged_table.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "dbf/dbf_error.h"

namespace fs = std::filesystem;

namespace {

// Tries this many names before giving up on a folder.
constexpr int kNameAttempts = 100;

// Creates an empty file under a name of the form ".<name>.<8 hex>.tmp" that
// no file in target's folder has; returns its path, or "" when none can be
// created. The new file gets the permissions any newly created file gets.
std::string create_unique_beside(const fs::path& target) {
  static std::mt19937 random{std::random_device{}()};
  const fs::path folder = target.parent_path();
  const std::string base = "." + target.filename().string() + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
    const std::string candidate = (folder / (base + suffix + ".tmp")).string();
    // "x": fails rather than opening a file that already exists.
    errno = 0;
    if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
      if (std::fclose(file) == 0) return candidate;
      std::remove(candidate.c_str());
      return {};
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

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
  fs::path target(target_);
  if (!target.has_parent_path()) target = fs::path(".") / target;
  staged_ = create_unique_beside(target);
  if (staged_.empty()) throw table_creation_error(path_, create_new);
  table_ = std::make_unique<DBFTable>(staged_, create_new, path_);
}

StagedTable::~StagedTable() {
  // The header goes to the temporary file before it is removed.
  table_.reset();
  if (!committed_ && !staged_.empty()) std::remove(staged_.c_str());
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
