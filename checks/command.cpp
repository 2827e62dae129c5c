#include "checks/command.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "failure/quoted.h"
#include "reachcap/usage.h"
#include "spawnrun/usage.h"
#include "streamlayer/netbuild_usage.h"

namespace {

// cohocheck's own options, matched as a usage text of their own.
const char kOwnUsage[] = "\n\t-f <flags dbf>";

// A program whose command line cohocheck checks.
struct Checked {
  const char* name;
  const char* usage;
  const char* optional;  // the options it may leave out, or null
  bool flags;            // whether cohocheck's -f table has rows for it
};

const Checked kChecked[] = {
    {"reachcap", kReachcapUsage, nullptr, true},
    {"spawnrun", kSpawnrunUsage, nullptr, true},
    {"netbuild", kNetbuildUsage, kNetbuildOptional, false},
};

const Checked* checked(const char* program) {
  for (const Checked& c : kChecked) {
    if (std::strcmp(program, c.name) == 0) return &c;
  }
  return nullptr;
}

std::string no_flags_for(const char* program) {
  return "-f writes a flags table for reachcap and spawnrun only: leave it out before " +
         std::string(program);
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
  static const std::string usage =
      std::string("[-f <flags dbf>] reachcap|spawnrun <its arguments> | netbuild <its arguments>") +
      "\nreachcap" + kReachcapUsage + "\nspawnrun" + kSpawnrunUsage + "\nnetbuild" +
      kNetbuildUsage + "\noptional:" + kNetbuildOptional;
  return usage.c_str();
}

std::string cohocheck_mismatch(int argc, char** argv) {
  const int at = program_at(argc, argv);
  if (at > 1 && argc > 2 && checked(argv[2]) != nullptr) {
    if (!checked(argv[2])->flags) return no_flags_for(argv[2]);
    return std::string("-f needs a value: -f <flags dbf> before ") + argv[2];
  }
  if (at > 1) {
    const std::string own =
        CommandLine(part(argv[0], argv, 1, std::min(at, argc)).data()).mismatch(kOwnUsage);
    if (!own.empty()) return own;
  }
  const char* names = "reachcap, spawnrun or netbuild";
  if (at >= argc || argv[at] == nullptr) return std::string("name the program to check: ") + names;
  const Checked* program = checked(argv[at]);
  if (program == nullptr) {
    if (argv[at][0] == '-') return "unknown option " + escaped_argument(argv[at]);
    return "cannot check " + quoted(escaped_argument(argv[at])) + ": name " + names;
  }
  if (at > 1 && !program->flags) return no_flags_for(program->name);
  const CommandLine line(part(argv[at], argv, at + 1, argc).data());
  // netbuild has a -f of its own.
  if (program->flags && line.has("-f")) {
    return std::string("-f must come before ") + argv[at] + " and its tables";
  }
  return line.mismatch(program->usage, program->optional);
}

CheckedCommand split_command(int argc, char** argv) {
  const int at = program_at(argc, argv);
  return CheckedCommand{at > 1 ? argv[2] : "", argv[at],
                        CommandLine(part(argv[at], argv, at + 1, argc).data())};
}
