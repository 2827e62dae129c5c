// Results written by the one result writer, end to end on real files, however
// a run ends: the rules every result follows (links, read-only and private
// files, FIFOs and devices, long names), the same-file guard of dbfmake and
// of shapefile companions, dbfconcat's -o, runs stopped by a signal, an
// input replaced while it is read, and a second run on the same results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "tests/e2e_support.h"
#include "tests/model_tables.h"

namespace fs = std::filesystem;

namespace {

// A program started and not yet waited for; its standard output and error go
// to files in a folder of their own, so that the folder it works in holds
// only what it writes.
class Started {
 public:
  Started(const std::string& program, const std::vector<std::string>& args, const std::string& cwd)
      : out_(streams_ / "out"), err_(streams_ / "err") {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // Whether the program is still running (not exited, perhaps stopped).
  bool running() {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG | WUNTRACED) == 0) return true;
    if (WIFSTOPPED(status)) return true;
    waited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }

  // Waits for the program to end: its exit status, output and error.
  RunResult finish() {
    if (!waited_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      waited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return RunResult{status_, read_file(out_), read_file(err_)};
  }

 private:
  ScratchDir streams_;
  std::string out_, err_;
  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = -1;
};

// Polls until done() holds or the program ends; whether done() held.
bool wait_until(Started& program, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (done()) return true;
    if (!program.running()) return done();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Whether folder holds a temporary result file (".<name>.<hex>.tmp").
bool holds_temporary_file(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.' && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      return true;
  }
  return false;
}

// Whether the program has path open.
bool has_open(pid_t pid, const std::string& path) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(fd.path(), unreadable) == file) return true;
  }
  return false;
}

void write_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// --- the rules of every result, on the report page --------------------------

// The small model basin, run through spawnrun: what cohoreport reads.
class ReportResult : public ::testing::Test {
 protected:
  void SetUp() override {
    write_model_inputs(dir.path());
    ASSERT_EQ(run(SPAWNRUN_PATH, kSpawnrunInputs, dir.path()).status, 0);
  }
  RunResult report(const std::string& page) {
    return run(COHOREPORT_PATH, {"-s", "cycles.dbf", "-o", "pop.dbf", "-t", "topo.dbf", "-r", page},
               dir.path());
  }
  // The page cohoreport writes, from a run to a fresh name.
  std::string fresh_page() {
    EXPECT_EQ(report("fresh.html").status, 0);
    const std::string page = read_file(dir / "fresh.html");
    fs::remove(dir / "fresh.html");
    return page;
  }
  ScratchDir dir;
};

TEST_F(ReportResult, LinkReplacesItsTargetPrivateStaysPrivateLongNameWorks) {
  const std::string page = fresh_page();
  ASSERT_GT(page.size(), 1000u);
  fs::create_directory(dir / "pages");
  write_file_bytes(dir / "pages/r.html", "earlier");
  fs::create_symlink("pages/r.html", dir / "link.html");
  write_file_bytes(dir / "private.html", "earlier");
  fs::permissions(dir / "private.html", fs::perms::owner_read | fs::perms::owner_write);
  const std::string long_name = std::string(250, 'r') + ".html";  // 255 bytes
  for (const std::string& name :
       {std::string("link.html"), std::string("private.html"), long_name}) {
    SCOPED_TRACE(name.substr(0, 20));
    const RunResult r = report(name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.html"));
  EXPECT_EQ(read_file(dir / "pages/r.html"), page);
  EXPECT_EQ(read_file(dir / "private.html"), page);
  EXPECT_EQ(unsigned(fs::status(dir / "private.html").permissions()), 0600u);
  EXPECT_EQ(read_file(dir / long_name), page);
  // Nothing else was made: no temporary or lock file stays.
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"cap.dbf", "cycles.dbf", "geo.dbf", "hab.params.dbf",
                                   "link.html", "pages", "pop.dbf", "pop.params.dbf",
                                   "private.html", "topo.dbf", long_name}));
}

TEST_F(ReportResult, FifoIsRefusedReadOnlyIsKept) {
  write_file_bytes(dir / "kept.html", "protected");
  fs::permissions(dir / "kept.html",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::all);  // the unprivileged run may write the folder
  // A snapshot would block reading the FIFO: it is made after, and removed
  // before the comparison.
  const auto before = folder_snapshot(dir.path());
  ASSERT_EQ(mkfifo((dir / "pipe.html").c_str(), 0644), 0);
  RunResult r = report("pipe.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohoreport: result \"pipe.html\" exists and is not a regular file; name a file "
            "to write\n");
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.html"));
  fs::remove(dir / "pipe.html");
  r = run(COHOREPORT_PATH,
          {"-s", "cycles.dbf", "-o", "pop.dbf", "-t", "topo.dbf", "-r", "kept.html"}, dir.path(),
          true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohoreport: cannot create the result \"kept.html\"\n"
            "cohoreport: \"kept.html\" (-r) is read-only\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// The discard case: a character device is written in place. The device is
// made in the test's folder (the null device's numbers), never the
// machine's /dev/null.
TEST_F(ReportResult, CharacterDeviceIsWrittenInPlace) {
  if (mknod((dir / "null.html").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "only root may make a device node";
  const auto before = folder_snapshot(dir.path());
  const RunResult r = report("null.html");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_TRUE(fs::is_character_file(dir / "null.html"));
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// A device that is always full (the numbers of /dev/full, made in the
// test's folder): the report cannot be written, and says why.
// The snapshots leave the device out: reading it never ends.
TEST_F(ReportResult, FullDeviceSaysTheDiskIsFull) {
  const auto before = folder_snapshot(dir.path());
  if (mknod((dir / "full.html").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "only root may make a device node";
  const RunResult r = report("full.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cohoreport: cannot write the result \"full.html\"\n"
            "cohoreport: \"full.html\" (-r) cannot be written: the disk is full\n");
  EXPECT_TRUE(fs::is_character_file(dir / "full.html"));
  fs::remove(dir / "full.html");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
}

// --- the same-file guard ----------------------------------------------------

TEST(SameFileGuard, SeesDbfmakesInputAndShapefileCompanionsAsNamed) {
  ScratchDir dir;
  write_file_bytes(dir / "p.csv", "A,B\n1,2\n");
  write_file_bytes(dir / "rivers.v2.dbf", "a table");
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {DBFMAKE_PATH,
       {"-i", "p.csv", "-o", "p.csv"},
       "dbfmake: result table \"p.csv\" is also the input table of -i"},
      {DBFMAKE_PATH,
       {"-i", "./p.csv", "-o", "p.csv"},
       "dbfmake: result table \"p.csv\" is also the input table of -i"},
      {BASINGEN_PATH,
       {"-n", "10", "-seed", "1", "-t", "t.dbf", "-g", "rivers.v2.dbf", "-l", "rivers.v2"},
       "basingen: result table \"rivers.v2.dbf\" is also the result table of -g"},
      {COHOREPORT_PATH,
       {"-s", "c.dbf", "-o", "o.dbf", "-t", "t.dbf", "-l", "rivers.v2", "-r", "rivers.v2.dbf"},
       "cohoreport: result table \"rivers.v2.dbf\" is also the input table of -l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = folder_snapshot(dir.path());
    const RunResult r = run(c.program, c.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }
}

TEST(Dbfconcat, TakesItsResultWithOAndRefusesTheFormWithout) {
  ScratchDir dir;
  write_table(dir / "part1.dbf", {{"V", 'N', 3, 0}}, {{"1"}});
  write_table(dir / "part2.dbf", {{"V", 'N', 3, 0}}, {{"2"}});
  const auto before = folder_snapshot(dir.path());
  RunResult r = run(DBFCONCAT_PATH, {"part1.dbf", "part2.dbf"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, std::string("usage: ") + DBFCONCAT_PATH + " \n\t-o <out dbf> <in dbf> [...]\n");
  EXPECT_EQ(r.err,
            "dbfconcat: unexpected \"part1.dbf\" before the first option; see dbfconcat --help\n");
  EXPECT_EQ(folder_snapshot(dir.path()), before);
  r = run(DBFCONCAT_PATH, {"-o", "all.dbf", "part1.dbf", "part2.dbf"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_table_undated(dir / "all.dbf"),
            table_bytes({{"V", 'N', 3, 0}}, {{"  1"}, {"  2"}}));
}

// --- however a run ends -----------------------------------------------------

// A generated basin of 100,000 arcs with each program's earlier results:
// large enough that a run can be caught while it writes.
class LargeBasin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    basin = new ScratchDir;
    const std::string d = basin->path();
    fs::copy(fs::path(EXAMPLES_DIR) / "habitat_params.dbf", *basin / "hab.params.dbf");
    fs::copy(fs::path(EXAMPLES_DIR) / "coho_params.dbf", *basin / "pop.params.dbf");
    ASSERT_EQ(
        run(BASINGEN_PATH, {"-n", "100000", "-seed", "5", "-t", "t.dbf", "-g", "g.dbf"}, d).status,
        0);
    ASSERT_EQ(
        run(REACHCAP_PATH, {"-i", "g.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"}, d).status, 0);
    ASSERT_EQ(run(SPAWNRUN_PATH, kSpawnrun, d).status, 0);
  }
  static void TearDownTestSuite() {
    delete basin;
    basin = nullptr;
  }
  static inline const std::vector<std::string> kSpawnrun = {
      "-t", "t.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "cyc.dbf", "-p", "pop.params.dbf"};
  static inline ScratchDir* basin = nullptr;
};

TEST_F(LargeBasin, StopSignalLeavesEveryResultAsItWasAndNoFileBehind) {
  const std::string d = basin->path();
  const struct {
    const char* program;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      // Its results are the other programs' inputs, and a shapefile that
      // did not exist.
      {BASINGEN_PATH,
       {"-n", "100000", "-seed", "6", "-t", "t.dbf", "-g", "g.dbf", "-l", "riv"},
       SIGINT},
      {REACHCAP_PATH, {"-i", "g.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"}, SIGTERM},
      {SPAWNRUN_PATH, kSpawnrun, SIGHUP},
      {DBFCONCAT_PATH, {"-o", "pop.dbf", "hab.dbf", "hab.dbf"}, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const auto before = folder_snapshot(d);
    Started program(c.program, c.args, d);
    ASSERT_TRUE(wait_until(program, [&] { return holds_temporary_file(d); }));
    kill(program.pid(), c.signal);
    const RunResult r = program.finish();
    EXPECT_EQ(r.status, 128 + c.signal);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(folder_snapshot(d), before);
  }
}

// An input replaced while a program reads it (the way GIS tools save a
// table: a new file renamed over the old) is not mixed in: the program reads
// the file it opened to the end.
TEST_F(LargeBasin, InputReplacedMidRunIsReadAsOpened) {
  ScratchDir dir;
  fs::copy(*basin / "hab.dbf", dir / "a.dbf");
  fs::copy(*basin / "hab.dbf", dir / "b.dbf");
  fs::copy(*basin / "t.dbf", dir / "other.dbf");
  const std::string a = read_table_undated(dir / "a.dbf");
  Started program(DBFCONCAT_PATH, {"-o", "all.dbf", "a.dbf", "b.dbf"}, dir.path());
  ASSERT_TRUE(wait_until(program, [&] {
    return has_open(program.pid(), dir / "a.dbf") && has_open(program.pid(), dir / "b.dbf");
  }));
  kill(program.pid(), SIGSTOP);
  ASSERT_TRUE(program.running());
  fs::rename(dir / "other.dbf", dir / "a.dbf");
  kill(program.pid(), SIGCONT);
  const RunResult r = program.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // The table opened, twice over: its header with the count doubled, its
  // records, again, and the end marker.
  const auto get = [&](size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(a[at + size_t(i)]);
    return v;
  };
  const size_t header = get(8, 2), length = get(10, 2), count = get(4, 4);
  const std::string records = a.substr(header, count * length);
  std::string expected = a.substr(0, header) + records + records + "\x1a";
  for (int i = 0; i < 4; ++i) expected[4 + size_t(i)] = char(uint32_t(2 * count) >> (8 * i));
  EXPECT_EQ(read_table_undated(dir / "all.dbf"), expected);
  EXPECT_EQ(read_table_undated(dir / "a.dbf"), read_table_undated(*basin / "t.dbf"));
  EXPECT_EQ(read_table_undated(dir / "b.dbf"), a);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.dbf", "all.dbf", "b.dbf"}));
}

// A second run on results another run is writing is refused with one line
// and leaves the folder as it was; the first completes as if alone.
TEST_F(LargeBasin, SecondRunOnTheSameResultsIsRefused) {
  ScratchDir dir;
  Started first(BASINGEN_PATH, {"-n", "100000", "-seed", "5", "-t", "t.dbf", "-g", "g.dbf"},
                dir.path());
  // Both results under way: each is locked from when the run starts it, and
  // its temporary file made once the lock is held (the lock file alone may
  // exist a moment before its lock).
  ASSERT_TRUE(wait_until(first, [&] {
    for (const std::string& name : names_in(dir.path()))
      if (name.rfind(".g.dbf.", 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0)
        return true;
    return false;
  }));
  kill(first.pid(), SIGSTOP);
  ASSERT_TRUE(first.running());
  const auto during = folder_snapshot(dir.path());
  const RunResult second =
      run(BASINGEN_PATH, {"-n", "10", "-seed", "1", "-t", "x.dbf", "-g", "g.dbf"}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err,
            "basingen: result \"g.dbf\" is being written by another run; run again "
            "when it has finished\n");
  EXPECT_EQ(folder_snapshot(dir.path()), during);
  kill(first.pid(), SIGCONT);
  const RunResult r = first.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // The basin's own tables, made with the same seed.
  EXPECT_EQ(read_table_undated(dir / "t.dbf"), read_table_undated(*basin / "t.dbf"));
  EXPECT_EQ(read_table_undated(dir / "g.dbf"), read_table_undated(*basin / "g.dbf"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"g.dbf", "t.dbf"}));
}

}  // namespace
