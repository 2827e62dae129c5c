/*
 * Turns collected findings into printed lines and an exit status. Callers show table bytes with
 * quoted_bytes before they put them into a finding; finding_line joins the parts of one finding,
 * and Report::print escapes the finished line.
 */
#include "checks/report.h"

#include <cmath>
#include <cstdio>

#include "failure/printable.h"

void Report::add(Level level, std::string text, const Examples& examples, const char* noun) {
  if (examples.count == 0) return;
  add(Finding{level, std::move(text), examples.count, noun, examples.first});
}

std::size_t Report::count(Level level) const {
  std::size_t n = 0;
  for (const Finding& f : findings_) n += f.level == level;
  return n;
}

int Report::status() const {
  if (count(Level::kError) > 0) return 2;
  if (count(Level::kWarning) > 0) return 1;
  return 0;
}

namespace {

const char* level_word(Level level) {
  switch (level) {
    case Level::kError:
      return "error";
    case Level::kWarning:
      return "warning";
    case Level::kNote:
      return "note";
  }
  return "";
}

std::string counted(std::size_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace

std::string finding_line(const Finding& f) {
  std::string line = std::string(level_word(f.level)) + ": " + f.text;
  if (f.count == 0) return line;
  std::string noun = f.noun;
  // "arcs" -> "arc" for a count of one.
  if (f.count == 1 && !noun.empty() && noun.back() == 's') {
    noun.pop_back();
    // "classes", "reaches": the e goes too.
    const std::size_t n = noun.size();
    // Handles plurals in "es": "classes" has become "classe", ends in "sse" and loses the e too,
    // while "values" stops at "value". The length test keeps n - 3 from wrapping below 0, which
    // would make compare throw.
    if (n > 3 && (noun.compare(n - 3, 3, "sse") == 0 || noun.compare(n - 3, 3, "che") == 0)) {
      noun.pop_back();
    }
  }
  line += ": " + std::to_string(f.count) + " " + noun;
  for (std::size_t i = 0; i < f.examples.size(); ++i) {
    line += (i == 0 ? ": " : ", ") + f.examples[i];
  }
  // The dots tell that examples were left out: a count of 5 with 3 examples ends in ", ...", a
  // count of 3 does not.
  if (f.count > f.examples.size() && !f.examples.empty()) line += ", ...";
  return line;
}

void Report::print(std::ostream& out) const {
  // Lines quote paths and table texts: shown so that they cannot drive the
  // terminal.
  for (const std::string& line : description_) out << printable(line) << '\n';
  // One pass per level keeps findings of a level in the order found without sorting. A level added
  // to the enum must be listed here, or its findings are not printed.
  for (Level level : {Level::kError, Level::kWarning, Level::kNote}) {
    for (const Finding& f : findings_) {
      if (f.level == level) out << printable(finding_line(f)) << '\n';
    }
  }
  out << counted(count(Level::kError), "error", "errors") << ", "
      << counted(count(Level::kWarning), "warning", "warnings") << ", "
      << counted(count(Level::kNote), "note", "notes") << '\n';
}

std::string quoted_bytes(const std::string& text) {
  std::string out = "\"";
  // unsigned char keeps bytes from 0x80 up positive, so that the range test and %02X see 0xE9 and
  // not a negative number.
  for (unsigned char ch : text) {
    if (ch == '"') {
      out += "\"\"";
    } else if (ch < 0x20 || ch >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}
