#include "program/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

// Runs a body that throws through the skeleton: the status and what
// standard error got.
std::pair<int, std::string> run_throwing(const std::function<void()>& body) {
  const ProgramInfo info{"tool", "\n\t-i <in>", "help\n", true};
  char name[] = "tool", option[] = "-i", value[] = "a.dbf";
  char* argv[] = {name, option, value, nullptr};
  std::ostringstream err;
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
         throw fs::filesystem_error("status", fs::path("loop.shp"),
                                    std::make_error_code(std::errc::too_many_symbolic_link_levels));
       },
       "tool: cannot use \"loop.shp\": Too many levels of symbolic links\n"},
      {"a system error gives the system's reason",
       [] {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       "tool: Resource temporarily unavailable\n"},
      {"any other standard exception",
       [] { throw std::length_error("vector::reserve"); },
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

}  // namespace
