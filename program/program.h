// Part of program/, the entry skeleton every program and tool shares.
// The entry skeleton that every program and tool shares: --help and
// --version, the command line matched against the program's usage text, the
// failure families caught and printed as one line, and the exit statuses.
//
//   int main(int argc, char** argv) {
//     return run_program(argc, argv, kInfo, [](const CommandLine& line) {
//       ...            // the work; throws a failure family to report it
//       return 0;
//     });
//   }
#ifndef PROGRAM_PROGRAM_H_
#define PROGRAM_PROGRAM_H_

#include <string>
#include <utility>

#include "cmdline/command_line.h"
#include "dbf/dbf_error.h"
#include "dbf/result_file.h"
#include "dbf/result_paths.h"
#include "failure/failure.h"
#include "failure/program_failure.h"
#include "params/parameter_set.h"

// What a program tells the skeleton about itself.
struct ProgramInfo {
  const char* name;   // as typed on a command line: "reachcap"
  const char* usage;  // the usage text its command line must fit
  const char* help;   // the text --help prints, ending in a line feed
  // Whether failure lines begin with "<name>: ". The models print their
  // messages bare; the tools name themselves.
  bool name_in_messages;
  // Options that may be left out, in the same grammar as usage; null when
  // every option is required. The usage line shows them after "optional:".
  const char* optional = nullptr;
  // When set, decides in place of the grammar of usage whether a command
  // line fits, for a program whose command line embeds another program's:
  // returns why it does not fit (as CommandLine::mismatch does), or "" when
  // it fits. The usage line still shows usage.
  std::string (*mismatch)(int argc, char** argv) = nullptr;
  // Whether the program shows progress, and so takes --progress as its
  // first argument: "PROGRESS <fraction>" lines on standard error for a
  // program that drives it (progress/progress_lines.h).
  bool progress = false;
};

// Raised by a body for a command line that fits the grammar but not a rule
// of the program's own ("-m needs -s <seed>"): handled as one that does not
// fit the grammar, reason first.
struct usage_mismatch {
  std::string reason;
};

// The exit statuses every program shares.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 255;

// "<name> <project version>\n": what --version prints.
std::string version_line(const ProgramInfo& info);

// Writes message (and the program's name first, when the program asks for
// it) as one line on standard error, its control characters shown escaped
// (failure/printable.h); returns kExitFailure.
int report_failure(const ProgramInfo& info, const std::string& message);

// The line that follows a failure's message when it knows its reason (see
// failure/failure.h): "\"none.dbf\" (-t) does not exist", the option being
// the argument just before the failure's path among argv[1] ..
// argv[argc - 1] (every such option, "(-s, -x)", when the path is given to
// several), left out when that is no option. Empty when the failure has no
// reason.
std::string reason_line(const Failure& failure, int argc, const char* const* argv);

// report_failure for failure's message, then for its reason_line when it
// has one.
int report_failure(const ProgramInfo& info, const Failure& failure, int argc,
                   const char* const* argv);

namespace program_internal {

// The line for the exception being handled, one that no failure family
// covers: "not enough memory", "cannot use \"<path>\": <reason>" for a
// file system error, the system's reason otherwise. REQUIRES: called from
// a catch block.
std::string unexpected_failure();

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary and lock files of
// the results being written (remove_unfinished_results) and end the program
// with status 128 + the signal's number, every result path left as it was.
// A signal ignored when the program started (nohup) stays ignored.
void install_stop_handlers();

// When info.progress and argv[1] is --progress: asks for progress lines and
// takes the option off the command line (argv[1] becomes the program's
// path, argv and argc move past it).
void take_progress_option(const ProgramInfo& info, int& argc, char**& argv);

// Handles --help, --version and a command line that does not fit. Returns
// the exit status when one of them applies, -1 when the body is to run.
int preamble(int argc, char** argv, const CommandLine& command_line, const ProgramInfo& info);

// Prints why the command line does not fit and the usage line; returns
// kExitUsage.
int report_mismatch(const ProgramInfo& info, const char* program_path, const std::string& reason);

template <class Body>
int run(const ProgramInfo& /*info*/, Body& body) {
  return body();
}

// Catches the first of the extra failure families around the others.
template <class First, class... Rest, class Body>
int run(const ProgramInfo& info, Body& body) {
  try {
    return run<Rest...>(info, body);
  } catch (const First& e) {
    return report_failure(info, e.message());
  }
}

}  // namespace program_internal

// Runs body(command_line) under the shared conventions and returns the exit
// status for main:
// - with info.progress, a first argument --progress: taken off the command
//   line, progress lines asked for (take_progress_option);
// - the only argument "--help": info.help on standard output, 0;
// - the only argument "--version": version_line(info) on standard output, 0;
// - a command line that does not fit info.usage, or a usage_mismatch raised
//   by the body: mismatch_line (the reason, then "see <program> --help") on
//   standard error, the usage line on standard output, 255;
// - stopped by SIGINT, SIGTERM or SIGHUP: no temporary file left, every
//   result path as it was, 128 + the signal's number (install_stop_handlers);
// - otherwise what body returns, or 1 when it raises command_line_exception,
//   missing_parameter_exception, result_path_clash (from
//   check_result_paths), program_failure or one of the Extra types (each
//   with message()): the failure's line on standard error; for a Failure
//   (DBFException, result_file_error) its line and the reason_line after it;
// - as a last resort, 1 for any other exception (out of memory, a file
//   system or system error), with unexpected_failure()'s line. Results
//   being written are removed by their owners as the stack unwinds.
template <class... Extra, class Body>
int run_program(int argc, char** argv, const ProgramInfo& info, Body&& body) {
  program_internal::install_stop_handlers();
  program_internal::take_progress_option(info, argc, argv);
  auto guarded = [&]() -> int {
    const CommandLine command_line(argc, argv);
    const int status = program_internal::preamble(argc, argv, command_line, info);
    if (status >= 0) return status;
    return body(command_line);
  };
  try {
    return program_internal::run<Extra...>(info, guarded);
  } catch (const usage_mismatch& e) {
    return program_internal::report_mismatch(info, argc > 0 ? argv[0] : nullptr, e.reason);
  } catch (const command_line_exception& e) {
    return report_failure(info, e.report());
  } catch (const Failure& e) {
    return report_failure(info, e, argc, argv);
  } catch (const missing_parameter_exception& e) {
    return report_failure(info, e.message());
  } catch (const result_path_clash& e) {
    return report_failure(info, e.message());
  } catch (const program_failure& e) {
    return report_failure(info, e.message());
  } catch (...) {
    return report_failure(info, program_internal::unexpected_failure());
  }
}

#endif  // PROGRAM_PROGRAM_H_
