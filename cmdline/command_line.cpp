/*
 * Sorts command-line arguments into options with their values and compares them with a usage text.
 * Both constructors feed add one argument at a time, and the caller's current string carries the
 * open option from one call to the next; values before the first option go under the name "-".
 * mismatch returns the first disagreement as text, and an empty text means a match. first and
 * values throw for what is absent, so an option that may be missing needs has beforehand.
 */
#include "cmdline/command_line.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "failure/quoted.h"

namespace {

// A dash followed by a digit or a point is a value, so "-5" and "-.5" can be given as negative
// numbers; a lone "-" is a value too.
bool is_option(const char* argument) {
  return argument[0] == '-' && argument[1] != '\0' &&
         std::strchr(".0123456789", argument[1]) == nullptr;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  std::string current = "-";
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) add(argv[i], &current);
}

CommandLine::CommandLine(const char* const* argv) {
  // The loop below starts at argv + 1, which for an empty array would already lie past the closing
  // null.
  if (argv == nullptr || argv[0] == nullptr) return;
  std::string current = "-";
  for (const char* const* arg = argv + 1; *arg != nullptr; ++arg) {
    add(*arg, &current);
  }
}

// With "-p a b -t c -p d", -p ends up with the values a, b, d and times 2, and order_ holds -p,
// -t.
void CommandLine::add(const char* argument, std::string* current) {
  if (is_option(argument)) {
    *current = argument;
    Entry& entry = options_[*current];  // an option given again keeps its list
    // times is 0 only in an entry that operator[] has just created, so a name enters order_ once.
    if (entry.times++ == 0) order_.push_back(*current);
  } else {
    Entry& entry = options_[*current];
    if (entry.times == 0) {  // values before every option
      entry.times = 1;
      order_.push_back(*current);
    }
    entry.values.push_back(argument);
  }
}

std::string escaped_argument(const std::string& value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps bytes from 0x80 up from turning negative and passing for control
  // characters; UTF-8 text stays as it is. A newline becomes \x0A.
  for (const unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

bool CommandLine::matches(const char* usage) const { return mismatch(usage).empty(); }

bool CommandLine::matches(const char* usage, const char* optional) const {
  return mismatch(usage, optional).empty();
}

namespace {

// "-t <topology dbf>", "-H", "<dbf>": a declaration as the user would type it.
std::string shown(const std::string& name, const std::string& terms) {
  if (name == "-") return terms;
  return terms.empty() ? name : name + " " + terms;
}

// value as the user typed it, escaped, between double quotes.
std::string quoted_argument(const std::string& value) { return quoted(escaped_argument(value)); }

// The largest member of counts below n, or n when there is none.
std::size_t largest_below(const CountSet& counts, std::size_t n) {
  // hi lies one past an interval's last member, and the break relies on ascending intervals. For
  // [1,2) and [3,5), n = 3 gives 1 and n = 7 gives 4.
  std::size_t best = n;
  for (const CountSet::Interval& i : counts.intervals()) {
    if (i.lo >= n) break;
    best = std::min<std::size_t>(n - 1, std::size_t(i.hi) - 1);
  }
  return best;
}

}  // namespace

std::string CommandLine::mismatch(const char* usage, const char* optional) const {
  const UsageGrammar required(usage);
  const UsageGrammar allowed(optional ? optional : "");
  // The grammar that declares name, or null.
  const auto declaring = [&](const std::string& name) -> const UsageGrammar* {
    // The required grammar is asked first, so it decides for a name that both declare.
    if (required.find(name)) return &required;
    if (allowed.find(name)) return &allowed;
    return nullptr;
  };
  // Every name is looked up before any count is judged, which lets the next loop dereference
  // declaring(name) without a test. front() has a value to return, because add creates the "-"
  // entry only to store one.
  for (const std::string& name : order_) {
    if (declaring(name) != nullptr) continue;
    if (name != "-") return "unknown option " + escaped_argument(name);
    return "unexpected " + quoted_argument(options_.find(name)->second.values.front()) +
           " before the first option";
  }
  for (const std::string& name : order_) {
    const UsageGrammar& grammar = *declaring(name);
    const Entry& entry = options_.find(name)->second;
    const std::size_t count = entry.values.size();
    if (grammar.allows(name, count)) continue;
    const CountSet& counts = *grammar.find(name);
    const std::string declaration = shown(name, grammar.terms(name));
    // A fits below count is also the index of the first surplus value: with one value allowed and
    // "a b" given, fits is 1 and "b" is reported. When fits equals count, no smaller number is
    // allowed, so values are lacking.
    const std::size_t fits = largest_below(counts, count);
    if (fits < count) {
      // An option of at most one value written again.
      const bool single = counts.intervals().back().hi <= 2;
      // "-t a -t b" ends here, whereas "-t a b" has times 1 and gets the message about the
      // unexpected "b".
      if (single && entry.times == 2) return name + " given twice";
      if (single && entry.times > 2)
        return name + " given " + std::to_string(entry.times) + " times";
      return "unexpected " + quoted_argument(entry.values[fits]) + " after " + declaration;
    }
    if (name == "-") return "too few arguments: " + declaration;
    if (count == 0) return name + " needs a value: " + declaration;
    return name + " needs more values: " + declaration;
  }
  // Reached only when all the given options are in order, so a missing option is the last thing
  // reported.
  for (const std::string& name : required.names()) {
    if (!has(name)) return "missing " + shown(name, required.terms(name));
  }
  return "";
}

bool CommandLine::has(std::string_view name) const { return options_.find(name) != options_.end(); }

const std::string& CommandLine::first(std::string_view name) const {
  const std::vector<std::string>& list = values(name);
  // An option given without values is present but has an empty list; one that is absent has
  // already thrown in values.
  if (list.empty()) {
    throw std::out_of_range("option " + std::string(name) + " has no value");
  }
  return list.front();
}

const std::vector<std::string>& CommandLine::values(std::string_view name) const {
  auto it = options_.find(name);
  if (it == options_.end()) {
    throw std::out_of_range("option " + std::string(name) + " is not on the command line");
  }
  return it->second.values;
}

std::string usage_line(const char* program, const char* usage) {
  // A null program name is printed as nothing, since a std::string must not be built from a null
  // pointer.
  return std::string("usage: ") + (program ? program : "") + " " + usage + "\n";
}

std::string usage_line(const char* program, const char* usage, const char* optional) {
  return std::string("usage: ") + (program ? program : "") + " " + usage +
         "\noptional:" + optional + "\n";
}

std::string mismatch_line(const std::string& reason, const char* program) {
  return reason + "; see " + (program ? program : "") + " --help\n";
}

bool matches_or_show_usage(const CommandLine& command_line, const char* program, const char* usage,
                           const char* optional, std::ostream& out) {
  // Without optional usage the shorter overload takes over, so no bare "optional:" line is
  // printed.
  if (!optional) return matches_or_show_usage(command_line, program, usage, out);
  if (command_line.matches(usage, optional)) return true;
  out << usage_line(program, usage, optional) << std::flush;
  return false;
}

bool matches_or_show_usage(const CommandLine& command_line, const char* program, const char* usage,
                           std::ostream& out) {
  if (command_line.matches(usage)) return true;
  out << usage_line(program, usage) << std::flush;
  return false;
}
