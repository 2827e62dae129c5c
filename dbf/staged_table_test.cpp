#include "dbf/staged_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "dbf/dbf_cursor.h"
#include "dbf/test_files.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A table of one field and one record, written through a StagedTable.
void fill(StagedTable& staged) {
  staged.table().add_field({"ARC_ID", 'N', 9, 0});
  DBFCursor cursor(staged.table(), 0);
  cursor.append();
  cursor.flush();
}

std::string creation_message(const std::string& path) {
  try {
    StagedTable staged(path);
  } catch (const DBFException& e) {
    return e.message();
  }
  return "";
}

TEST(StagedTable, CommitReplacesThePathAndLeavesNothingElse) {
  TempDir dir;
  const std::string path = dir.path("out.dbf");
  write_file(path, "earlier result");
  {
    StagedTable staged(path);
    fill(staged);
    // Until the commit the path holds the earlier result.
    EXPECT_EQ(read_file(path), "earlier result");
    EXPECT_EQ(names_in(dir.dir()).size(), 2u);
    staged.commit();
  }
  const std::string table = read_file(path);
  ASSERT_EQ(table.size(), 32u + 32 + 1 + 10 + 1);
  EXPECT_EQ(get_le(table, 4, 4), 1u);
  EXPECT_EQ(names_in(dir.dir()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, WithoutCommitThePathStaysAsItWas) {
  TempDir dir;
  write_file(dir.path("out.dbf"), "earlier result");
  {
    StagedTable staged(dir.path("out.dbf"));
    fill(staged);
    StagedTable fresh(dir.path("new.dbf"));
    fill(fresh);
  }
  EXPECT_EQ(read_file(dir.path("out.dbf")), "earlier result");
  EXPECT_EQ(names_in(dir.dir()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, RestartWritesTheTableAnew) {
  TempDir dir;
  StagedTable staged(dir.path("out.dbf"));
  fill(staged);
  staged.restart();
  staged.table().add_field({"LENGTH", 'N', 12, 3});
  staged.commit();
  const std::string table = read_file(dir.path("out.dbf"));
  ASSERT_EQ(table.size(), 32u + 32 + 1);
  EXPECT_EQ(table.substr(32, 6), "LENGTH");
  EXPECT_EQ(get_le(table, 4, 4), 0u);
  EXPECT_EQ(names_in(dir.dir()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, PathsThatCannotTakeAResult) {
  TempDir dir;
  fs::create_directory(dir.path("folder"));
  EXPECT_EQ(creation_message(dir.path("missing/out.dbf")),
            "DBF Error: Unable to open \"" + dir.path("missing/out.dbf") +
                "\" in mode \"create_new\"");
  EXPECT_EQ(creation_message(dir.path("folder")),
            "DBF Error: Unable to open \"" + dir.path("folder") + "\" in mode \"create_new\"");
  EXPECT_EQ(names_in(dir.dir()), std::set<std::string>{"folder"});
}

// As an ordinary user (root may write any file).
TEST(StagedTable, ReadOnlyResultIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.path("kept.dbf");
  write_file(path, "protected");
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(as_ordinary_user(dir.dir(), [&] { return creation_message(path); }),
            "DBF Error: Unable to open \"" + path + "\" in mode \"create_new\"");
  EXPECT_EQ(read_file(path), "protected");
  EXPECT_EQ(names_in(dir.dir()), std::set<std::string>{"kept.dbf"});
}

// As an ordinary user (root may write any folder).
TEST(StagedTable, ReadOnlyFolderTakesNoResult) {
  TempDir dir;
  fs::create_directory(dir.path("locked"));
  fs::permissions(dir.path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string path = dir.path("locked/out.dbf");
  EXPECT_EQ(as_ordinary_user(dir.dir(), [&] { return creation_message(path); }),
            "DBF Error: Unable to open \"" + dir.path("locked/out.dbf") +
                "\" in mode \"create_new\"");
  EXPECT_EQ(names_in(dir.path("locked")), std::set<std::string>{});
}

TEST(StagedTable, ReplacedFileKeepsItsPermissionsNewFileGetsTheUsualOnes) {
  TempDir dir;
  write_file(dir.path("old.dbf"), "earlier");
  fs::permissions(dir.path("old.dbf"), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
  const mode_t mask = umask(0);
  umask(mask);
  for (const char* name : {"old.dbf", "new.dbf"}) {
    StagedTable staged(dir.path(name));
    fill(staged);
    staged.commit();
  }
  EXPECT_EQ(fs::status(dir.path("old.dbf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(unsigned(fs::status(dir.path("new.dbf")).permissions()), 0666u & ~unsigned(mask));
}

TEST(StagedTable, LinkedResultReplacesTheFileItNames) {
  TempDir dir;
  fs::create_directory(dir.path("data"));
  write_file(dir.path("data/out.dbf"), "earlier");
  fs::create_symlink(dir.path("data/out.dbf"), dir.path("out.dbf"));
  {
    StagedTable staged(dir.path("out.dbf"));
    fill(staged);
    staged.commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir.path("out.dbf")));
  EXPECT_EQ(get_le(read_file(dir.path("data/out.dbf")), 4, 4), 1u);
  EXPECT_EQ(names_in(dir.path("data")), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, DeviceIsWrittenInPlace) {
  StagedTable staged("/dev/null");
  staged.table().add_field({"ARC_ID", 'N', 9, 0});
  staged.commit();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(StagedTable, CommitAllClosesEveryTableBeforeAnyRename) {
  TempDir dir;
  write_file(dir.path("a.dbf"), "earlier a");
  write_file(dir.path("b.dbf"), "earlier b");
  StagedTable a(dir.path("a.dbf"));
  StagedTable b(dir.path("b.dbf"));
  fill(a);
  fill(b);
  // b's temporary file vanishes: its header cannot be written, and a must
  // not be replaced either.
  fs::remove(b.table().path());
  EXPECT_THROW(commit_all({&a, &b}), table_io_error);
  EXPECT_EQ(read_file(dir.path("a.dbf")), "earlier a");
  EXPECT_EQ(read_file(dir.path("b.dbf")), "earlier b");
}

TEST(StagedTable, MessagesNameTheResultPath) {
  TempDir dir;
  StagedTable staged(dir.path("out.dbf"));
  EXPECT_EQ(staged.table().shown_path(), dir.path("out.dbf"));
  EXPECT_NE(staged.table().path(), dir.path("out.dbf"));
  fs::remove(staged.table().path());
  staged.table().add_field({"ARC_ID", 'N', 9, 0});
  try {
    staged.commit();
    FAIL();
  } catch (const DBFException& e) {
    EXPECT_EQ(e.message(), "DBF Error: Unable to write the header of \"" + dir.path("out.dbf") + "\"");
  }
}

}  // namespace
