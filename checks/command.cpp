/*
 * Divides argv into cohocheck's own options and the checked program's command line, and matches
 * each against its own usage text. program_at sets the border for both cohocheck_mismatch and
 * split_command, so the two agree on it. split_command indexes argv without checks and relies on
 * an empty result from cohocheck_mismatch first.
 */
#include "checks/command.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "reachcap/driver.h"
#include "spawnrun/driver.h"

namespace {

// cohocheck's own options, matched as a usage text of their own.
const char kOwnUsage[] = "\n\t-f <flags dbf>";

const char* program_usage(const char* program) {
  if (std::strcmp(program, "reachcap") == 0) return kReachcapUsage;
  if (std::strcmp(program, "spawnrun") == 0) return kSpawnrunUsage;
  return nullptr;
}

// Where the checked program's name stands in argv: 1, or 3 after "-f path".
int program_at(int argc, char** argv) {
  // The result can lie past the end: "cohocheck -f" has argc 2 but gives 3.
  return argc > 1 && std::strcmp(argv[1], "-f") == 0 ? 3 : 1;
}

// argv[from, to) as a vector that ends with a null entry, led by first.
std::vector<const char*> part(const char* first, char** argv, int from, int to) {
  std::vector<const char*> args{first};
  for (int i = from; i < to; ++i) args.push_back(argv[i]);
  // CommandLine is given only the pointer, so the null entry marks the end.
  args.push_back(nullptr);
  return args;
}

}  // namespace

const char* cohocheck_usage() {
  // Static, so the returned pointer stays valid after the call.
  static const std::string usage =
      std::string("[-f <flags dbf>] reachcap|spawnrun <its arguments>") + "\nreachcap" +
      kReachcapUsage + "\nspawnrun" + kSpawnrunUsage;
  return usage.c_str();
}

std::string cohocheck_mismatch(int argc, char** argv) {
  const int at = program_at(argc, argv);
  // In "cohocheck -f spawnrun -t a.dbf" the program name stands where the path belongs. A flags
  // path spelled exactly like a program name is refused too.
  if (at > 1 && argc > 2 && program_usage(argv[2]) != nullptr)
    return std::string("-f needs a value: -f <flags dbf> before ") + argv[2];
  if (at > 1) {
    // The border may exceed argc, so it is capped before the copy.
    const std::string own =
        CommandLine(part(argv[0], argv, 1, std::min(at, argc)).data()).mismatch(kOwnUsage);
    if (!own.empty()) return own;
  }
  if (at >= argc || argv[at] == nullptr) return "name the program to check: reachcap or spawnrun";
  const char* usage = program_usage(argv[at]);
  if (usage == nullptr) {
    if (argv[at][0] == '-') return "unknown option " + escaped_argument(argv[at]);
    return "cannot check \"" + escaped_argument(argv[at]) + "\": name reachcap or spawnrun";
  }
  const CommandLine line(part(argv[at], argv, at + 1, argc).data());
  // Tested before the usage match, so that a misplaced -f gets this message and not a general one.
  if (line.has("-f")) return std::string("-f must come before ") + argv[at] + " and its tables";
  return line.mismatch(usage);
}

CheckedCommand split_command(int argc, char** argv) {
  const int at = program_at(argc, argv);
  return CheckedCommand{at > 1 ? argv[2] : "", argv[at],
                        CommandLine(part(argv[at], argv, at + 1, argc).data())};
}
