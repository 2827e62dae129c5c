// Broken tables given to the programs: every input table of both programs,
// broken in each documented way, ends the run with one "DBF Error:" line that
// names the file, status 1, nothing read from outside the file, and the
// folder as it was: earlier results byte for byte, no file added. Tables are
// broken by changing one header value of a good table, or by cutting it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dbf/test_header_bytes.h"
#include "tests/e2e_support.h"
#include "tests/model_tables.h"

namespace {

// The header values the breakages change, as the file holds them.
using dbf_bytes::record_count;
using dbf_bytes::record_length;
using dbf_bytes::set_header_length;
using dbf_bytes::set_record_count;
using dbf_bytes::set_record_length;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void edit(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = read_file(path);
  change(bytes);
  write_file(path, bytes);
}

// One input table of one program.
struct Slot {
  const char* what;
  const char* program;
  const char* file;    // the input broken
  const char* option;  // the option that names it
};

const std::vector<std::string> kReachcapArgs = {"-i",      "geo.dbf", "-o",
                                                "hab.dbf", "-p",      "hab.params.dbf"};

const Slot kSlots[] = {
    {"spawnrun_topology", SPAWNRUN_PATH, "topo.dbf", "-t"},
    {"spawnrun_habitat", SPAWNRUN_PATH, "cap.dbf", "-i"},
    {"spawnrun_parameters", SPAWNRUN_PATH, "pop.params.dbf", "-p"},
    // reachcap creates its habitat table between binding the geomorphology
    // table and reading its records.
    {"reachcap_geomorphology", REACHCAP_PATH, "geo.dbf", "-i"},
    {"reachcap_parameters", REACHCAP_PATH, "hab.params.dbf", "-p"},
};

class BrokenInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    write_model_inputs(dir.path());
    // Results of an earlier run, which no failed run may touch.
    for (const char* result : {"pop.dbf", "cycles.dbf", "hab.dbf"})
      write_file(dir / result, std::string("earlier ") + result);
  }

  // With unprivileged, as an ordinary user (see run).
  RunResult run_program(const Slot& slot, bool unprivileged = false) {
    const bool spawnrun = std::string(slot.program) == SPAWNRUN_PATH;
    return run(slot.program, spawnrun ? kSpawnrunInputs : kReachcapArgs, dir.path(), unprivileged);
  }

  // The run printed exactly message (its lines), ended with status 1 and
  // left the folder as it was before.
  void expect_failure(const Slot& slot, const std::string& message, bool unprivileged = false) {
    const auto before = folder_snapshot(dir.path());
    const RunResult r = run_program(slot, unprivileged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }

  ScratchDir dir;
};

// Where the run must stop.
enum class Stop {
  kOpening,  // "Unable to open <file> in mode read_only", before any record
  kReading,  // "Unable to read record <first record the file does not hold>"
};

struct Breakage {
  const char* what;
  std::function<void(const std::string& path)> apply;
  Stop stop;
  // Why, as the line after the message gives it, for a run stopped at
  // opening; kFieldsDoNotFit for the reason naming the record length.
  const char* reason = nullptr;
  bool needs_permissions = false;  // run as an ordinary user: root reads any file
};

constexpr const char* kFieldsDoNotFit = "fields";

const Breakage kBreakages[] = {
    // not even a record count
    {"empty_file", [](const std::string& p) { write_file(p, ""); }, Stop::kOpening,
     "is an empty file"},
    // shorter than the fixed header: 31 / 32 - 1 would be -1 descriptors
    {"header_length_31",
     [](const std::string& p) { edit(p, [](std::string& f) { set_header_length(f, 31); }); },
     Stop::kOpening, "has a header length of 31, below the 32 bytes of a dBase header"},
    // 2046 descriptors, records at 65535: both past the end
    {"header_length_past_end_of_file",
     [](const std::string& p) { edit(p, [](std::string& f) { set_header_length(f, 0xFFFF); }); },
     Stop::kOpening, "ends inside its field descriptors"},
    // record 0 would start one byte past the end; the descriptors counted
    // beyond the real ones are record bytes
    {"header_length_one_past_end_of_file",
     [](const std::string& p) {
       edit(p, [](std::string& f) { set_header_length(f, uint32_t(f.size() + 1)); });
     },
     Stop::kOpening, "is shorter than its own header"},
    // record 0 would end far past the end of the file
    {"record_length_past_end_of_file",
     [](const std::string& p) { edit(p, [](std::string& f) { set_record_length(f, 0xFFFF); }); },
     Stop::kReading},
    // -1 records
    {"negative_record_count",
     [](const std::string& p) { edit(p, [](std::string& f) { set_record_count(f, 0xFFFFFFFF); }); },
     Stop::kOpening, "has a negative record count in its header"},
    // -2^31 records
    {"lowest_record_count",
     [](const std::string& p) { edit(p, [](std::string& f) { set_record_count(f, 0x80000000); }); },
     Stop::kOpening, "has a negative record count in its header"},
    // 2^31 - 1 records, more than memory could hold
    {"highest_record_count",
     [](const std::string& p) { edit(p, [](std::string& f) { set_record_count(f, 0x7FFFFFFF); }); },
     Stop::kReading},
    // the last counted record is missing from the file
    {"one_record_more_than_the_file_holds",
     [](const std::string& p) {
       edit(p, [](std::string& f) { set_record_count(f, record_count(f) + 1); });
     },
     Stop::kReading},
    // the end marker and the last byte of the last record gone
    {"cut_inside_last_record",
     [](const std::string& p) { edit(p, [](std::string& f) { f.resize(f.size() - 2); }); },
     Stop::kReading},
    // the last field would run into the next record
    {"record_length_one_below_the_field_widths",
     [](const std::string& p) {
       edit(p, [](std::string& f) { set_record_length(f, uint32_t(record_length(f) - 1)); });
     },
     Stop::kOpening, kFieldsDoNotFit},
    // dBase 7 (version 0x8C: level 4, with memo): its 48-byte descriptors
    // start at offset 68 and would be read as garbage
    {"dbase_7_table",
     [](const std::string& p) { edit(p, [](std::string& f) { f[0] = char(0x8C); }); },
     Stop::kOpening, "is a dBase 7 table, which the programs do not read"},
    // not even the deletion flag
    {"record_length_0",
     [](const std::string& p) { edit(p, [](std::string& f) { set_record_length(f, 0); }); },
     Stop::kOpening, kFieldsDoNotFit},
    // opens, but reads nothing
    {"path_is_a_directory",
     [](const std::string& p) {
       std::filesystem::remove(p);
       std::filesystem::create_directory(p);
     },
     Stop::kOpening, "is a folder, not a table"},
    // mode 000, for an ordinary user (root reads it anyway)
    {"unreadable_file", [](const std::string& p) { chmod(p.c_str(), 0); }, Stop::kOpening,
     "may not be read: Permission denied", true},
};

void PrintTo(const Slot& slot, std::ostream* os) { *os << slot.what; }
void PrintTo(const Breakage& breakage, std::ostream* os) { *os << breakage.what; }

class BrokenInput : public BrokenInputs,
                    public ::testing::WithParamInterface<std::tuple<Slot, Breakage>> {};

TEST_P(BrokenInput, EndsWithOneMessageNamingTheFile) {
  const Slot& slot = std::get<0>(GetParam());
  const Breakage& breakage = std::get<1>(GetParam());
  // The ordinary user may enter the folder.
  if (breakage.needs_permissions)
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);

  const std::string path = dir / slot.file;
  // The widths of the fields of the good table, from their descriptors.
  const std::string good = read_file(path);
  uint32_t widths = 0;
  for (size_t field = 0; field < dbf_bytes::field_count(good); ++field)
    widths += dbf_bytes::field_width(good, field);
  breakage.apply(path);
  const std::string named = "\"" + std::string(slot.file) + "\" (" + slot.option + ") ";
  std::string message;
  if (breakage.stop == Stop::kOpening) {
    std::string reason = breakage.reason;
    if (reason == kFieldsDoNotFit) {
      const std::string f = read_file(path);
      reason = "has fields that do not fit its record length (the fields need " +
               std::to_string(1 + widths) + " bytes, a record holds " +
               std::to_string(record_length(f)) + ")";
    }
    message = "DBF Error: Unable to open \"" + std::string(slot.file) +
              "\" in mode \"read_only\"\n" + named + reason;
  } else {
    const std::string f = read_file(path);
    const size_t held = (f.size() - dbf_bytes::header_length(f)) / record_length(f);
    message = "DBF Error: Unable to read record " + std::to_string(held) + " of \"" + slot.file +
              "\"\n" + named + "holds " + std::to_string(held) + " of the " +
              std::to_string(record_count(f)) +
              " records its header counts (the file was cut short)";
  }
  expect_failure(slot, message, breakage.needs_permissions);
}

INSTANTIATE_TEST_SUITE_P(Tables, BrokenInput,
                         ::testing::Combine(::testing::ValuesIn(kSlots),
                                            ::testing::ValuesIn(kBreakages)),
                         [](const ::testing::TestParamInfo<std::tuple<Slot, Breakage>>& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::get<1>(info.param).what;
                         });

// Cut at every length short of the first record: the header and the
// descriptors are never read past the end of the file.
class CutHeader : public BrokenInputs, public ::testing::WithParamInterface<Slot> {};

TEST_P(CutHeader, FailsAtOpeningAtEveryLength) {
  const Slot& slot = GetParam();
  const std::string path = dir / slot.file;
  const std::string whole = read_file(path);
  const size_t header_length = dbf_bytes::header_length(whole);
  for (size_t length = 0; length < header_length; ++length) {
    SCOPED_TRACE(length);
    write_file(path, whole.substr(0, length));
    const std::string named = "\"" + std::string(slot.file) + "\" (" + slot.option + ") ";
    expect_failure(slot, "DBF Error: Unable to open \"" + std::string(slot.file) +
                             "\" in mode \"read_only\"\n" + named +
                             (length == 0   ? "is an empty file"
                              : length < 12 ? "is too short for a dBase header (" +
                                                  std::to_string(length) + " bytes)"
                              : length < 32 ? "ends inside its header"
                              // the last descriptor may lack its bytes after
                              // the decimal count, 15 with the terminator
                              : length < header_length - 15 ? "ends inside its field descriptors"
                                                            : "is shorter than its own header"));
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, CutHeader, ::testing::ValuesIn(kSlots),
                         [](const ::testing::TestParamInfo<Slot>& info) {
                           return std::string(info.param.what);
                         });

// Result tables that cannot be created: the earlier results stay as they
// were, also the per-arc table created before the per-cycle one; a folder in
// the way is left alone.
TEST_F(BrokenInputs, ResultTablesThatCannotBeCreated) {
  std::filesystem::create_directory(dir / "folder.dbf");
  const struct {
    const char* what;
    const char* program;
    const char* option;
    const char* path;
    const char* reason;
  } cases[] = {
      {"per-arc table in a missing folder", SPAWNRUN_PATH, "-o", "nodir/pop.dbf",
       "cannot be created: the folder nodir/ does not exist"},
      {"per-arc table is a folder", SPAWNRUN_PATH, "-o", "folder.dbf", "is a folder, not a file"},
      {"per-cycle table in a missing folder", SPAWNRUN_PATH, "-s", "nodir/cycles.dbf",
       "cannot be created: the folder nodir/ does not exist"},
      {"per-cycle table is a folder", SPAWNRUN_PATH, "-s", "folder.dbf", "is a folder, not a file"},
      {"habitat table in a missing folder", REACHCAP_PATH, "-o", "nodir/hab.dbf",
       "cannot be created: the folder nodir/ does not exist"},
      {"habitat table is a folder", REACHCAP_PATH, "-o", "folder.dbf", "is a folder, not a file"},
  };
  const auto before = folder_snapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool spawnrun = std::string(c.program) == SPAWNRUN_PATH;
    std::vector<std::string> args = spawnrun ? kSpawnrunInputs : kReachcapArgs;
    for (size_t i = 0; i + 1 < args.size(); i += 2)
      if (args[i] == c.option) args[i + 1] = c.path;
    const RunResult r = run(c.program, args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "DBF Error: Unable to open \"" + std::string(c.path) +
                         "\" in mode \"create_new\"\n\"" + c.path + "\" (" + c.option + ") " +
                         c.reason + "\n");
    EXPECT_EQ(folder_snapshot(dir.path()), before);
  }
}

}  // namespace
