/*
 * Carries out the steps run_program puts around a program's body: taking --progress off the
 * command line, answering --help and --version, and turning mismatches, failures and stop signals
 * into messages and exit statuses. Failure lines go through the first report_failure, which
 * escapes control characters; the overload for Failure adds a second line when a reason is known.
 * The order of calls matters: take_progress_option changes argc and argv, so it has to run before
 * the CommandLine is built from them and preamble looks at argv[1].
 */
#include "program/program.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "failure/printable.h"

#include "dbf/result_file.h"
#include "progress/progress_lines.h"

std::string version_line(const ProgramInfo& info) {
  return std::string(info.name) + " " + COHO_VERSION + "\n";
}

int report_failure(const ProgramInfo& info, const std::string& message) {
  if (info.name_in_messages) std::cerr << info.name << ": ";
  std::cerr << printable(message) << '\n' << std::flush;
  return kExitFailure;
}

std::string reason_line(const Failure& failure, int argc, const char* const* argv) {
  if (failure.reason().empty()) return "";
  if (failure.path().empty()) return failure.reason();
  // The options the path is given to: each the argument just before it. (A
  // path among the values that follow an option's first, or among values
  // that come before every option, is shown without one.)
  std::string option;
  // Starts at 2 so that the program's path in argv[0] is never taken for an option.
  for (int i = 2; i < argc && argv[i] != nullptr; ++i) {
    const char* before = argv[i - 1];
    // The letter test keeps a negative number such as -5 from passing as an option. Enclosing both
    // sides in ", " and "," compares whole options, so -s is still added after -st, while a
    // repeated -s is listed once.
    if (failure.path() == argv[i] && before[0] == '-' &&
        std::isalpha(static_cast<unsigned char>(before[1])) &&
        (", " + option + ",").find(", " + std::string(before) + ",") == std::string::npos) {
      option += (option.empty() ? "" : ", ") + std::string(before);
    }
  }
  return "\"" + failure.path() + "\" " + (option.empty() ? "" : "(" + option + ") ") +
         failure.reason();
}

int report_failure(const ProgramInfo& info, const Failure& failure, int argc,
                   const char* const* argv) {
  report_failure(info, failure.message());
  const std::string reason = reason_line(failure, argc, argv);
  if (!reason.empty()) report_failure(info, reason);
  return kExitFailure;
}

namespace {

extern "C" void stop_run(int signal) {
  // _exit runs no destructors, so the unfinished results have to be removed explicitly first.
  remove_unfinished_results();
  _exit(128 + signal);
}

}  // namespace

namespace program_internal {

// Rethrows the current exception to sort it by type. The handlers run from derived to base, since
// filesystem_error is a system_error and that is an exception; a base placed first would hide the
// more exact message.
std::string unexpected_failure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::filesystem::filesystem_error& e) {
    const std::string reason = e.code().message();
    if (e.path1().empty()) return reason;
    return "cannot use \"" + e.path1().string() + "\": " + reason;
  } catch (const std::system_error& e) {
    return e.code().message();
  } catch (const std::exception& e) {
    return std::string("unexpected failure: ") + e.what();
  } catch (...) {
    return "unexpected failure";
  }
}

void install_stop_handlers() {
  struct sigaction action = {};
  action.sa_handler = stop_run;
  sigemptyset(&action.sa_mask);
  // Holds back the other stop signals while the handler runs, so a second one cannot interrupt the
  // removal of files.
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) {
    struct sigaction before = {};
    // A null new action only queries the current one.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void take_progress_option(const ProgramInfo& info, int& argc, char**& argv) {
  // Once progress lines have been asked for, a further --progress is left on the command line as
  // an ordinary argument.
  if (!info.progress || progress_lines_asked() || argc < 2 ||
      std::strcmp(argv[1], kProgressOption) != 0)
    return;
  ask_progress_lines();
  // With argv {tool, --progress, -i, x} and argc 4, the program sees {tool, -i, x} and argc 3.
  argv[1] = argv[0];
  ++argv;
  --argc;
}

int preamble(int argc, char** argv, const CommandLine& command_line, const ProgramInfo& info) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << info.help << std::flush;
    return kExitSuccess;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << version_line(info) << std::flush;
    return kExitSuccess;
  }
  const std::string reason = info.mismatch != nullptr
                                 ? info.mismatch(argc, argv)
                                 : command_line.mismatch(info.usage, info.optional);
  // No exit status is negative, so run_program can take -1 as the sign to go on.
  if (reason.empty()) return -1;
  // argv[0] is null when there are no arguments at all.
  return report_mismatch(info, argc > 0 ? argv[0] : nullptr, reason);
}

int report_mismatch(const ProgramInfo& info, const char* program_path, const std::string& reason) {
  if (info.name_in_messages) std::cerr << info.name << ": ";
  std::cerr << mismatch_line(reason, info.name) << std::flush;
  std::cout << (info.optional != nullptr ? usage_line(program_path, info.usage, info.optional)
                                         : usage_line(program_path, info.usage))
            << std::flush;
  return kExitUsage;
}

}  // namespace program_internal
