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

  std::map<std::string, std::vector<std::string>, std::less<>> options_;
};

// "usage: " + program + " " + usage + "\n": the line a driver prints when
// its command line does not match. A null program prints as "".
std::string usage_line(const char* program, const char* usage);

// The usage line of a program with options that may be left out: as above,
// then "optional:" and the optional text before the line feed.
std::string usage_line(const char* program, const char* usage, const char* optional);

// Whether command_line fits usage; when it does not, writes
// usage_line(program, usage) to out and flushes it. Raises
// command_line_exception for a malformed usage text.
bool matches_or_show_usage(const CommandLine& command_line, const char* program,
                           const char* usage, std::ostream& out);

// The same with options that may be left out (optional may be null).
bool matches_or_show_usage(const CommandLine& command_line, const char* program,
                           const char* usage, const char* optional, std::ostream& out);

#endif  // CMDLINE_COMMAND_LINE_H_
