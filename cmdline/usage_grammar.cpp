#include "cmdline/usage_grammar.h"

#include <cstring>

namespace {

// Escaped copies are cut into lines of this many characters.
constexpr std::size_t kReportWidth = 50;

// The character tests below all say no to the terminating NUL, which
// std::strchr would otherwise find in the set.
bool is_blank(char c) { return c != '\0' && std::strchr(" \t\r\n", c); }
bool is_number(char c) { return c != '\0' && std::strchr(".0123456789", c); }
// Line feed and carriage return do not end a word.
bool is_word_stop(char c) { return c != '\0' && std::strchr(" \t[]<>", c); }

bool is_escaped(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string command_line_exception::report() const {
  std::string escaped;
  std::size_t column = static_cast<std::size_t>(position - text);
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += *p;
        break;
    }
    if (p < position && is_escaped(*p)) ++column;
  }

  std::string out = "parse error:\n";
  for (std::size_t j = 0; j < escaped.size(); j += kReportWidth) {
    out.append(escaped, j, kReportWidth);
    out += '\n';
    if (j <= column && column < j + kReportWidth) {
      out.append(column - j, ' ');
      out += "^\n";
    }
  }
  return out;
}

UsageGrammar::UsageGrammar(const char* usage) : text_(usage), pos_(usage) { parse_usage(); }

bool UsageGrammar::allows(std::string_view name, std::size_t count) const {
  auto it = declarations_.find(name);
  if (it == declarations_.end()) return false;
  return count < CountSet::MAX && it->second.contains(static_cast<std::uint32_t>(count));
}

const CountSet* UsageGrammar::find(std::string_view name) const {
  auto it = declarations_.find(name);
  return it == declarations_.end() ? nullptr : &it->second;
}

std::string UsageGrammar::terms(std::string_view name) const {
  auto it = terms_.find(name);
  return it == terms_.end() ? std::string() : it->second;
}

// usage := { name sequence }
void UsageGrammar::parse_usage() {
  while (*pos_ != '\0') {
    std::string name = parse_name();
    const char* start = pos_;
    CountSet counts = parse_sequence();
    // A ']' here closes no group; no step would consume it.
    if (*pos_ == ']') fail(pos_);
    if (terms_.find(name) == terms_.end()) names_.push_back(name);
    std::string& terms = terms_[name];
    if (!terms.empty()) terms += ' ';
    for (const char* p = start; p < pos_; ++p) {
      if (!is_blank(*p)) {
        terms += *p;
      } else if (!terms.empty() && terms.back() != ' ') {
        terms += ' ';
      }
    }
    if (!terms.empty() && terms.back() == ' ') terms.pop_back();
    auto it = declarations_.try_emplace(std::move(name), CountSet::zero()).first;
    it->second = CountSet::plus(it->second, counts);
  }
}

// name := '-' up to the next blank; absent, the name is "-".
std::string UsageGrammar::parse_name() {
  skip_blanks();
  if (*pos_ != '-') return "-";
  const char* start = pos_;
  while (*pos_ != '\0' && !is_blank(*pos_)) ++pos_;
  return std::string(start, pos_);
}

// sequence := { term }, ending before ']', an option name or the end.
CountSet UsageGrammar::parse_sequence() {
  skip_blanks();
  CountSet counts = CountSet::zero();
  while (*pos_ != '\0') {
    if (*pos_ == ']') break;
    // "-5", "-.5" and a '-' last in the text are values, not names.
    if (*pos_ == '-' && pos_[1] != '\0' && !is_number(pos_[1])) break;
    counts = CountSet::plus(counts, parse_term());
    skip_blanks();
  }
  return counts;
}

// term := "..." | placeholder | group | word
CountSet UsageGrammar::parse_term() {
  skip_blanks();
  if (std::strncmp(pos_, "...", 3) == 0) {
    pos_ += 3;
    return CountSet::any();
  }
  switch (*pos_) {
    case '<':
      return parse_placeholder();
    case '[':
      return parse_group();
    default:
      return parse_word();
  }
}

// placeholder := '<' free text without '<' '>'
CountSet UsageGrammar::parse_placeholder() {
  ++pos_;  // '<'
  while (*pos_ != '>') {
    if (*pos_ == '\0' || *pos_ == '<') fail(pos_);
    ++pos_;
  }
  ++pos_;  // '>'
  return CountSet::one();
}

// group := '[' sequence ']'
// Nesting recurses one level per '['; usage texts are program constants, so
// the depth is whatever the program's own text holds.
CountSet UsageGrammar::parse_group() {
  ++pos_;  // '['
  CountSet inner = parse_sequence();
  // Stopped by an option name or the end of the text instead.
  if (*pos_ != ']') fail(pos_);
  ++pos_;
  return CountSet::unite(inner, CountSet::zero());
}

// word := characters up to a word stop, which must not be ']' or '>'.
// The end of the text is refused like ']' and '>': a usage text may not end
// in a word (ours never do), so "-x a" fails at its end. A '>' that closes
// no '<' is an empty word and fails here too.
CountSet UsageGrammar::parse_word() {
  while (*pos_ != '\0' && !is_word_stop(*pos_)) ++pos_;
  if (*pos_ == '\0' || *pos_ == ']' || *pos_ == '>') fail(pos_);
  return CountSet::one();
}

void UsageGrammar::skip_blanks() {
  while (is_blank(*pos_)) ++pos_;
}

void UsageGrammar::fail(const char* at) const { throw command_line_exception{text_, at}; }
