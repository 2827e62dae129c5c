/*
 * Checks, on real files in a ScratchDir, that a result table reaches its path whole or not at all.
 * The usual course is to construct a StagedTable, let fill() write one record and flush its
 * cursor, then commit or let the object go, and compare the path's bytes and the folder's names
 * with what should be left. creation_message() serves paths refused at construction, while
 * make_read_only() breaks a table already open, so that the failure comes when the header is
 * written. Inner scopes matter: a staged table must be destroyed before the folder is checked for
 * what destruction removes.
 */
#include "dbf/staged_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "dbf/dbf_cursor.h"
#include "dbf/test_files.h"

namespace fs = std::filesystem;

namespace {

// Lists only the entries directly inside folder, names starting with a dot included. The ordered
// set makes comparisons independent of the order in which the system lists them.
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
  // close() and commit() require flushed cursors, and this one is gone once fill() returns, so it
  // is flushed here.
  cursor.flush();
}

// Gives the text of the error that refuses path. A path that is accepted still gets no result,
// because the staged table is destroyed uncommitted at the end of the try block.
std::string creation_message(const std::string& path) {
  try {
    StagedTable staged(path);
  } catch (const DBFException& e) {
    return e.message();
  }
  return "";
}

TEST(StagedTable, CommitReplacesThePathAndLeavesNothingElse) {
  ScratchDir dir;
  const std::string path = dir.path("out.dbf");
  write_file(path, "earlier result");
  {
    StagedTable staged(path);
    fill(staged);
    // Until the commit the path holds the earlier result.
    EXPECT_EQ(read_file(path), "earlier result");
    // Beside it: the temporary file and the lock.
    EXPECT_EQ(names_in(dir.path()).size(), 3u);
    EXPECT_EQ(names_in(dir.path()).count(".out.dbf.lock"), 1u);
    staged.commit();
  }
  const std::string table = read_file(path);
  // Header 32, one field descriptor 32, header terminator 1, one record 10 (deletion flag and nine
  // characters), end mark 1: 76 bytes. The record count stands at offset 4.
  ASSERT_EQ(table.size(), 32u + 32 + 1 + 10 + 1);
  EXPECT_EQ(get_le(table, 4, 4), 1u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, WithoutCommitThePathStaysAsItWas) {
  ScratchDir dir;
  write_file(dir.path("out.dbf"), "earlier result");
  {
    StagedTable staged(dir.path("out.dbf"));
    fill(staged);
    // The second path has no earlier file, so it must still be absent afterwards, as the first
    // must keep its bytes.
    StagedTable fresh(dir.path("new.dbf"));
    fill(fresh);
  }
  EXPECT_EQ(read_file(dir.path("out.dbf")), "earlier result");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, RestartWritesTheTableAnew) {
  ScratchDir dir;
  StagedTable staged(dir.path("out.dbf"));
  fill(staged);
  // restart() allows no cursor on the table; the one in fill() ended with that call.
  staged.restart();
  staged.table().add_field({"LENGTH", 'N', 12, 3});
  staged.commit();
  const std::string table = read_file(dir.path("out.dbf"));
  // Without records there is no end mark, so 32 + 32 + 1 = 65 bytes. Remains of the first writing
  // would make the file longer, up to the 76 bytes of a filled table.
  ASSERT_EQ(table.size(), 32u + 32 + 1);
  EXPECT_EQ(table.substr(32, 6), "LENGTH");
  EXPECT_EQ(get_le(table, 4, 4), 0u);
  // staged is still alive here, so commit() itself must have removed the temporary file and the
  // lock, not the destructor.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.dbf"});
}

TEST(StagedTable, PathsThatCannotTakeAResult) {
  ScratchDir dir;
  fs::create_directory(dir.path("folder"));
  EXPECT_EQ(
      creation_message(dir.path("missing/out.dbf")),
      "DBF Error: Unable to open \"" + dir.path("missing/out.dbf") + "\" in mode \"create_new\"");
  // The path is itself a folder, which cannot be replaced by a file. Both refusals reach the
  // caller as table_creation_error, through raise_as_table.
  EXPECT_EQ(creation_message(dir.path("folder")),
            "DBF Error: Unable to open \"" + dir.path("folder") + "\" in mode \"create_new\"");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"folder"});
}

// As an ordinary user (root may write any file).
TEST(StagedTable, ReadOnlyResultIsNotReplaced) {
  ScratchDir dir;
  const std::string path = dir.path("kept.dbf");
  write_file(path, "protected");
  // The bytes are written first, since an ordinary user could not open the file for writing after
  // this. A rename needs write permission on the folder only, so the file's own mode has to be
  // checked for the refusal to happen.
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(as_ordinary_user(dir.path(), [&] { return creation_message(path); }),
            "DBF Error: Unable to open \"" + path + "\" in mode \"create_new\"");
  EXPECT_EQ(read_file(path), "protected");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"kept.dbf"});
}

// As an ordinary user (root may write any folder).
TEST(StagedTable, ReadOnlyFolderTakesNoResult) {
  ScratchDir dir;
  fs::create_directory(dir.path("locked"));
  // Mode 0500 lets the owner list and enter the folder but not create entries in it, so the
  // temporary file cannot be made.
  fs::permissions(dir.path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string path = dir.path("locked/out.dbf");
  EXPECT_EQ(
      as_ordinary_user(dir.path(), [&] { return creation_message(path); }),
      "DBF Error: Unable to open \"" + dir.path("locked/out.dbf") + "\" in mode \"create_new\"");
  EXPECT_EQ(names_in(dir.path("locked")), std::set<std::string>{});
}

TEST(StagedTable, ReplacedFileKeepsItsPermissionsNewFileGetsTheUsualOnes) {
  ScratchDir dir;
  write_file(dir.path("old.dbf"), "earlier");
  fs::permissions(dir.path("old.dbf"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The process's umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  for (const char* name : {"old.dbf", "new.dbf"}) {
    StagedTable staged(dir.path(name));
    fill(staged);
    staged.commit();
  }
  EXPECT_EQ(fs::status(dir.path("old.dbf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A mask of 022, for example, gives 0666 & ~022 = 0644.
  EXPECT_EQ(unsigned(fs::status(dir.path("new.dbf")).permissions()), 0666u & ~unsigned(mask));
  // A private result stays private.
  fs::permissions(dir.path("new.dbf"), fs::perms::owner_read | fs::perms::owner_write);
  {
    // new.dbf now exists, so this commit is a replacement and must carry over 0600, whatever the
    // umask.
    StagedTable staged(dir.path("new.dbf"));
    fill(staged);
    staged.commit();
  }
  EXPECT_EQ(unsigned(fs::status(dir.path("new.dbf")).permissions()), 0600u);
}

TEST(StagedTable, LinkedResultReplacesTheFileItNames) {
  ScratchDir dir;
  fs::create_directory(dir.path("data"));
  write_file(dir.path("data/out.dbf"), "earlier");
  fs::create_symlink(dir.path("data/out.dbf"), dir.path("out.dbf"));
  {
    StagedTable staged(dir.path("out.dbf"));
    fill(staged);
    staged.commit();
  }
  // Renaming onto the link's own path would put a regular file where the link was and leave
  // data/out.dbf unchanged, so the file is staged beside the link's target.
  EXPECT_TRUE(fs::is_symlink(dir.path("out.dbf")));
  EXPECT_EQ(get_le(read_file(dir.path("data/out.dbf")), 4, 4), 1u);
  EXPECT_EQ(names_in(dir.path("data")), std::set<std::string>{"out.dbf"});
}

// The discard case: a character device is written in place. The device is
// made in the test's folder (the null device's numbers), never the
// machine's /dev/null, which a regression would replace.
TEST(StagedTable, CharacterDeviceIsWrittenInPlace) {
  ScratchDir dir;
  const std::string device = dir.path("null.dbf");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "only root may make a device node";
  {
    StagedTable staged(device);
    fill(staged);
    staged.commit();
  }
  // A rename onto the path would leave a regular file here instead of the device.
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"null.dbf"});
}

TEST(StagedTable, OtherFilesThatAreNoRegularFileAreRefused) {
  ScratchDir dir;
  const std::string fifo = dir.path("pipe.dbf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  try {
    // This cause has no table message, so raise_as_table passes the result_file_error on
    // unchanged.
    StagedTable staged(fifo);
    FAIL();
  } catch (const result_file_error& e) {
    EXPECT_EQ(e.message(),
              "result \"" + fifo + "\" exists and is not a regular file; name a file to write");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"pipe.dbf"});
}

// Names up to the longest a folder takes: the temporary and lock names are
// shortened, the result keeps its name.
TEST(StagedTable, LongestNamesTakeAResult) {
  ScratchDir dir;
  // The lock adds six characters to the result's name, so a name of 250 would need 256, one more
  // than the usual limit of 255 bytes.
  for (size_t length : {241u, 242u, 250u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".dbf";
    {
      StagedTable staged(dir.path(name));
      fill(staged);
      staged.commit();
    }
    EXPECT_EQ(get_le(read_file(dir.path(name)), 4, 4), 1u) << length;
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{name}) << length;
    // The next round expects its own name alone in the folder.
    fs::remove(dir.path(name));
  }
}

// A second writer of the same result, in this run or another, is refused
// while the first holds it; the first completes as if alone.
TEST(StagedTable, SecondWriterOfAResultIsRefused) {
  ScratchDir dir;
  write_file(dir.path("out.dbf"), "earlier");
  {
    StagedTable first(dir.path("out.dbf"));
    try {
      // The refused constructor must leave the first writer's temporary file and lock alone, since
      // first goes on to fill and commit below.
      StagedTable second(dir.path("out.dbf"));
      FAIL();
    } catch (const result_file_error& e) {
      EXPECT_EQ(e.message(), "result \"" + dir.path("out.dbf") +
                                 "\" is being written by another run; run again when it has "
                                 "finished");
    }
    EXPECT_EQ(read_file(dir.path("out.dbf")), "earlier");
    fill(first);
    first.commit();
  }
  EXPECT_EQ(get_le(read_file(dir.path("out.dbf")), 4, 4), 1u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.dbf"});
}

// The temporary file is written through the descriptor it was created with:
// a file put in its place by name takes nothing.
TEST(StagedTable, TemporaryFileIsNeverReopenedByName) {
  ScratchDir dir;
  StagedTable staged(dir.path("out.dbf"));
  const std::string temporary = staged.table().path();
  // Removing the name leaves the open file alive behind its descriptor, so the writes below still
  // have somewhere to go while the name leads to other bytes.
  fs::remove(temporary);
  write_file(temporary, "planted");
  fill(staged);
  staged.close();
  EXPECT_EQ(read_file(temporary), "planted");
  fs::remove(temporary);
}

// Makes writes through descriptor fail: it now reads the file only.
void make_read_only(int descriptor, const std::string& path) {
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  // dup2 keeps the descriptor's number but makes it refer to the file as opened for reading, so
  // the table's later writes fail. A failed ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(dup2(reader, descriptor), descriptor);
  close(reader);
}

TEST(StagedTable, CommitAllClosesEveryTableBeforeAnyRename) {
  ScratchDir dir;
  write_file(dir.path("a.dbf"), "earlier a");
  write_file(dir.path("b.dbf"), "earlier b");
  StagedTable a(dir.path("a.dbf"));
  StagedTable b(dir.path("b.dbf"));
  fill(a);
  fill(b);
  // b's header cannot be written, and a must not be replaced either.
  make_read_only(b.table().descriptor(), b.table().path());
  // a closes without error before b fails, and the exception leaves commit_all before
  // commit_results is called. Committing the tables one by one would already have replaced a.
  EXPECT_THROW(commit_all({&a, &b}), table_io_error);
  EXPECT_EQ(read_file(dir.path("a.dbf")), "earlier a");
  EXPECT_EQ(read_file(dir.path("b.dbf")), "earlier b");
}

TEST(StagedTable, MessagesNameTheResultPath) {
  ScratchDir dir;
  StagedTable staged(dir.path("out.dbf"));
  // shown_path() is for messages, path() is the temporary file that is really written.
  EXPECT_EQ(staged.table().shown_path(), dir.path("out.dbf"));
  EXPECT_NE(staged.table().path(), dir.path("out.dbf"));
  make_read_only(staged.table().descriptor(), staged.table().path());
  staged.table().add_field({"ARC_ID", 'N', 9, 0});
  try {
    // The error comes from the close() inside commit(), which stands outside the try block of
    // commit_all and so reaches the caller as raised.
    staged.commit();
    FAIL();
  } catch (const DBFException& e) {
    EXPECT_EQ(e.message(),
              "DBF Error: Unable to write the header of \"" + dir.path("out.dbf") + "\"");
  }
}

}  // namespace
