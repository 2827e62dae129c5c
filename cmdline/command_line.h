// Part of cmdline/, the subsystem that checks command lines against a program's usage text.
// CommandLine: a program's arguments grouped by option, checked against the
// program's usage text (see usage_grammar.h), and the option values for the
// driver.
//
// An argument is an option when it starts with '-' and its second character
// is neither the end nor one of ".0123456789"; every other argument (-5,
// -.5, a lone -, an empty argument) is a value of the option before it.
// Values before the first option are kept under the name "-".
#ifndef CMDLINE_COMMAND_LINE_H_
#define CMDLINE_COMMAND_LINE_H_

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/usage_grammar.h"

class CommandLine {
 public:
  // Groups argv[1] .. argv[argc - 1], stopping early at a null entry; the
  // program path argv[0] is not kept. All texts are copied.
  CommandLine(int argc, const char* const* argv);

  // The same for a vector that ends with a null entry (argv[0] included).
  explicit CommandLine(const char* const* argv);

  // True when every option the usage text declares has an entry and every
  // entry, "-" included, has a number of values the text allows. Raises
  // command_line_exception if the usage text is malformed.
  bool matches(const char* usage) const;

  // The same, except that the options declared in optional may be left out;
  // when given, they must fit their declarations too. Raises
  // command_line_exception if either text is malformed.
  bool matches(const char* usage, const char* optional) const;

  // Why the command line does not fit usage (and optional, when not null):
  // one line naming the first fault, in the order the arguments were given,
  // or "" when it fits. The faults, in the order they are looked for:
  //   unknown option --input
  //   unexpected "x" before the first option
  //   -t given twice                     (an option of one value, repeated)
  //   unexpected "b" after -t <topology dbf>
  //   -t needs a value: -t <topology dbf>
  //   -e needs more values: -e <a> <b>
  //   too few arguments: <out dbf> <in dbf> [...]
  //   missing -o <coho pop dbf>           (or "missing <dbf>" for values
  //                                        that come before every option)
  // Raises command_line_exception if either text is malformed.
  std::string mismatch(const char* usage, const char* optional = nullptr) const;

  // Whether the option was given (with or without values).
  bool has(std::string_view name) const;

  // The option's first value. Raises std::out_of_range if the option was not
  // given or has no value.
  const std::string& first(std::string_view name) const;

  // The option's values in command-line order, valid as long as this object.
  // Raises std::out_of_range if the option was not given.
  const std::vector<std::string>& values(std::string_view name) const;

 private:
  // Files one argument; *current is the option that values go to.
  void add(const char* argument, std::string* current);

  struct Entry {
    std::vector<std::string> values;
    unsigned times = 0;  // how often the option was written
  };
  std::map<std::string, Entry, std::less<>> options_;
  std::vector<std::string> order_;  // the names, first appearance first
};

// "usage: " + program + " " + usage + "\n": the line a driver prints when
// its command line does not match. A null program prints as "".
std::string usage_line(const char* program, const char* usage);

// The usage line of a program with options that may be left out: as above,
// then "optional:" and the optional text before the line feed.
std::string usage_line(const char* program, const char* usage, const char* optional);

// argument with control characters shown as \xNN ("a\x0Ab"), so that a
// message that holds it stays one line.
std::string escaped_argument(const std::string& argument);

// "<reason>; see <program> --help": the line on standard error that comes
// before the usage line, naming what to fix. A null program prints as "".
std::string mismatch_line(const std::string& reason, const char* program);

// Whether command_line fits usage; when it does not, writes
// usage_line(program, usage) to out and flushes it. Raises
// command_line_exception for a malformed usage text.
bool matches_or_show_usage(const CommandLine& command_line, const char* program, const char* usage,
                           std::ostream& out);

// The same with options that may be left out (optional may be null).
bool matches_or_show_usage(const CommandLine& command_line, const char* program, const char* usage,
                           const char* optional, std::ostream& out);

#endif  // CMDLINE_COMMAND_LINE_H_
