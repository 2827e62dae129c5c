// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// Number texts that the programs read as 0 or only in part: how a field text
// is classified, and the tally of such texts per field while a table is read.
#ifndef CHECKS_NUMBER_TEXTS_H_
#define CHECKS_NUMBER_TEXTS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "checks/report.h"
#include "dbf/field_text.h"
#include "dbf/number_text.h"
#include "dbf/record_schema.h"

enum class TextProblem {
  kNone,          // a number and blanks around it: read in full
  kBlank,         // blanks only (a NULL of most writers): read as 0
  kAsterisks,     // asterisks (a NULL of GDAL, shapelib, pyshp; or overflow): 0
  kNoDigits,      // other text without digits ("n/a", "-"): 0
  kDecimalComma,  // "0,018": read up to the comma
  kThousands,     // "1,200.00": read up to the first comma
  kTrailing,      // "0.018abc": read without the text after the number
};
constexpr int kTextProblems = 7;

// How the programs read text[0, size): by the prefix that read_number takes
// (dbf/number_text.h) and what follows it.
TextProblem classify_number_text(const char* text, std::size_t size);

// The same for a text already read: scan is scan_number(text, size).
TextProblem classify_scanned_text(const char* text, std::size_t size, const NumberScan& scan);

// The number fields of one binding and the problem texts found in them.
class NumberTextTally {
 public:
  // The number fields of binding, named as in schema (the schema it binds).
  NumberTextTally(const RecordSchema& schema, const RecordBinding& binding);

  // The number fields it tallies, in binding order.
  std::size_t size() const { return fields_.size(); }

  // Classifies every number field of one record's bytes, scans[i] the scan
  // of the i-th (RecordBinding::read_record); returns whether any holds a
  // problem text. label(field name) names the record in examples.
  template <class Label>
  bool check(const char* bytes, const NumberScan* scans, Label&& label) {
    bool any = false;
    for (Field& f : fields_) {
      const char* text = bytes + f.offset;
      const TextProblem problem = classify_scanned_text(text, f.width, *scans++);
      if (problem == TextProblem::kNone) continue;
      any = true;
      f.found[int(problem)].add([&] {
        return label(f.name) + " " +
               quoted_bytes(std::string(trimmed(std::string_view(text, f.width))));
      });
    }
    return any;
  }

  // One finding per field and kind of problem; table names the table
  // ("-t topology.dbf"), program the program that reads it.
  void report(const std::string& table, const std::string& program, Report& report) const;

 private:
  struct Field {
    std::string name;
    int offset;
    std::size_t width;
    Examples found[kTextProblems];
  };
  std::vector<Field> fields_;
};

#endif  // CHECKS_NUMBER_TEXTS_H_
