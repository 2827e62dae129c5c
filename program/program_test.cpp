/*
 * Checks how run_program turns an exception into a message and exit status, and how reason_line
 * words the reason for a table that cannot be used. The exception tests go through run_throwing,
 * which gives run_program a fixed command line and captures standard error. The reason_line test
 * skips run_program and passes its own arguments directly.
 */
#include "program/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// Runs a body that throws through the skeleton: the status and what
// standard error got.
std::pair<int, std::string> run_throwing(const std::function<void()>& body) {
  const ProgramInfo info{"tool", "\n\t-i <in>", "help\n", true};
  char name[] = "tool", option[] = "-i", value[] = "a.dbf";
  // The argument count of 3 leaves out the closing null pointer, as for main. The value a.dbf
  // follows -i, which is what lets a failure on that path be traced to its option.
  char* argv[] = {name, option, value, nullptr};
  std::ostringstream err;
  // Standard error is process-wide, so the old buffer is kept to be put back before err is
  // destroyed.
  std::streambuf* const was = std::cerr.rdbuf(err.rdbuf());
  const int status = run_program(3, argv, info, [&](const CommandLine&) {
    body();
    return 0;
  });
  std::cerr.rdbuf(was);
  return {status, err.str()};
}

// No exception ends a program with terminate: each is one line, status 1.
TEST(RunProgram, AnyOtherExceptionIsOneLineAndStatus1) {
  namespace fs = std::filesystem;
  const struct {
    const char* comment;
    std::function<void()> body;
    const char* line;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "tool: not enough memory\n"},
      {"a file system error names the path",
       [] {
         // The expected line holds the path and the text of the error code, but not the "status"
         // argument.
         throw fs::filesystem_error("status", fs::path("loop.shp"),
                                    std::make_error_code(std::errc::too_many_symbolic_link_levels));
       },
       "tool: cannot use \"loop.shp\": Too many levels of symbolic links\n"},
      {"a system error gives the system's reason",
       [] {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       "tool: Resource temporarily unavailable\n"},
      {"any other standard exception", [] { throw std::length_error("vector::reserve"); },
       "tool: unexpected failure: vector::reserve\n"},
      {"not even a standard exception", [] { throw 7; }, "tool: unexpected failure\n"},
      {"control characters of a message shown escaped",
       [] { throw program_failure{"no \"a\x1b[2J.dbf\""}; }, "tool: no \"a\\x1B[2J.dbf\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    const auto [status, err] = run_throwing(c.body);
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(err, c.line);
  }
}

// A failure with a reason: its line, then the reason naming the option that
// gave the path.
TEST(RunProgram, FailureReasonFollowsItsMessage) {
  // The path thrown must equal the value run_throwing gives to -i, or the reason could not show
  // (-i).
  const auto [status, err] = run_throwing(
      [] { throw table_creation_error("a.dbf", read_only, "is a folder, not a table"); });
  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(err,
            "tool: DBF Error: Unable to open \"a.dbf\" in mode \"read_only\"\n"
            "tool: \"a.dbf\" (-i) is a folder, not a table\n");
}

// Options are found by comparing their values with the path: c.dbf, given twice, lists -s and -x
// in command line order. In the third case b.dbf is the second value after -o, so no option is
// named. An empty reason gives an empty line.
TEST(ReasonLine, NamesTheOptionsThatGaveThePath) {
  const struct {
    std::vector<const char*> args;
    const char* path;
    const char* reason;
    const char* line;
  } cases[] = {
      {{"-t", "t.dbf", "-o", "o.dbf"}, "t.dbf", "does not exist", "\"t.dbf\" (-t) does not exist"},
      {{"-s", "c.dbf", "-x", "c.dbf"},
       "c.dbf",
       "has no field \"S\"",
       "\"c.dbf\" (-s, -x) has no field \"S\""},
      // a value before every option, and a second value of an option
      {{"-o", "all.dbf", "a.dbf", "b.dbf"},
       "b.dbf",
       "is an empty file",
       "\"b.dbf\" is an empty file"},
      {{"-p", "-5", "n.dbf"}, "n.dbf", "does not exist", "\"n.dbf\" does not exist"},
      {{"-t", "t.dbf"}, "t.dbf", "", ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"tool"};
    // The arguments go in after the program name. No null pointer closes this list, so its size
    // alone bounds it.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(reason_line(table_creation_error(c.path, read_only, c.reason), int(argv.size()),
                          argv.data()),
              c.line);
  }
}

}  // namespace
