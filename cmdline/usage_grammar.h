// Part of cmdline/, the subsystem that checks command lines against a program's usage text.
// UsageGrammar: a program's usage text read as the rules of its command line,
// giving for each declared option the numbers of values it may take; and
// command_line_exception, raised for a malformed usage text.
//
// A usage text is a run of declarations, each an option name followed by the
// terms that stand for its values:
//   -x          a name: '-' up to the next blank (blanks: " \t\r\n")
//   <free text> one value; anything but '<' may stand between the brackets
//   word        one value; runs up to one of " \t[]<>", so through line
//               feeds, and must be followed by a blank, '[' or '<'
//   ...         any number of values
//   [ terms ]   the terms, or nothing; groups values, never options
// Terms before the first name belong to the name "-". An option declared
// twice takes the sum of both declarations.
#ifndef CMDLINE_USAGE_GRAMMAR_H_
#define CMDLINE_USAGE_GRAMMAR_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/count_set.h"

// Where a usage text failed to parse. Both pointers point into the usage
// text, which must outlive the exception.
struct command_line_exception {
  const char* text;      // first character of the usage text
  const char* position;  // failing character, possibly the terminating NUL

  // "parse error:\n", then the text with tab, line feed and carriage return
  // shown as \t, \n and \r, in lines of 50 characters each ending in a line
  // feed, with "^\n" indented under the failing character after the line
  // that holds it.
  std::string report() const;
};

class UsageGrammar {
 public:
  using Declarations = std::map<std::string, CountSet, std::less<>>;
  using const_iterator = Declarations::const_iterator;

  // Parses the whole NUL-terminated usage text. Raises command_line_exception
  // if it is malformed. The text is not copied and must outlive the grammar.
  explicit UsageGrammar(const char* usage);

  // False when no option of that name is declared; otherwise whether count
  // lies in the option's set.
  bool allows(std::string_view name, std::size_t count) const;

  // The set of value counts declared for name, or null when no option of
  // that name is declared. Valid as long as the grammar.
  const CountSet* find(std::string_view name) const;

  // The terms declared for name as written, runs of blanks shown as one
  // space ("<topology dbf>", "<habitat params dbf> [...]"); empty for a flag
  // and for a name not declared. For messages that show what an option takes.
  std::string terms(std::string_view name) const;

  // The declared names in the order the text first declares them.
  const std::vector<std::string>& names() const { return names_; }

  // The declared names with their sets, in bytewise ascending name order.
  const_iterator begin() const { return declarations_.begin(); }
  const_iterator end() const { return declarations_.end(); }

 private:
  void parse_usage();
  std::string parse_name();
  CountSet parse_sequence();
  CountSet parse_term();
  CountSet parse_placeholder();
  CountSet parse_group();
  CountSet parse_word();
  void skip_blanks();
  [[noreturn]] void fail(const char* at) const;

  const char* text_;
  const char* pos_;  // moves forward only
  Declarations declarations_;
  std::map<std::string, std::string, std::less<>> terms_;
  std::vector<std::string> names_;
};

#endif  // CMDLINE_USAGE_GRAMMAR_H_
