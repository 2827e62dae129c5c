// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// The report of a check: opening lines that describe the tables, then one
// line per finding, and the exit status that the findings decide.
#ifndef CHECKS_REPORT_H_
#define CHECKS_REPORT_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

enum class Level { kError, kWarning, kNote };

// One finding, printed as one line:
//   <level>: <text>[: <count> <noun>[: <example>, <example>, ...]]
// text says what is wrong and what the program will do with it; count says
// how many records (arcs, names) it concerns and examples name the first few.
struct Finding {
  Level level;
  std::string text;
  std::size_t count = 0;  // 0: the line ends after text
  std::string noun = {};  // "arcs", "records", "names" (the plural)
  std::vector<std::string> examples = {};
};

// How many examples a finding lists.
constexpr std::size_t kExamples = 3;

// Collects the examples of one finding while records are read: the count of
// all, the texts of the first kExamples.
struct Examples {
  std::size_t count = 0;
  std::vector<std::string> first;
  template <class Text>
  void add(Text&& text) {
    if (count++ < kExamples) first.push_back(text());
  }
};

class Report {
 public:
  // A line of the opening description ("-t topology.dbf: 300 records").
  void describe(std::string line) { description_.push_back(std::move(line)); }

  void add(Finding finding) { findings_.push_back(std::move(finding)); }
  // A finding from collected examples; nothing when there are none.
  void add(Level level, std::string text, const Examples& examples, const char* noun);

  std::size_t count(Level level) const;

  // 2 with errors, 1 with warnings, 0 otherwise (notes allowed).
  int status() const;

  // The description, the findings (errors, then warnings, then notes, each
  // in the order found) and a closing line counting them, control
  // characters shown escaped (printable.h).
  void print(std::ostream& out) const;

  const std::vector<Finding>& findings() const { return findings_; }

 private:
  std::vector<std::string> description_;
  std::vector<Finding> findings_;
};

// The line of one finding, without line feed.
std::string finding_line(const Finding& finding);

// The bytes of a table (a field's text, a name in a record, a field name)
// in double quotes, with a double quote doubled and each byte outside
// printable ASCII as \xHH: "a""b\x01" for a"b and byte 1, so that a finding
// shows exactly what the table holds. Texts of the program's own, such as
// the names of its parameters, take failure/quoted.h.
std::string quoted_bytes(const std::string& text);

#endif  // CHECKS_REPORT_H_
