/*
 * Sorts the text of a number field by how much of it reads as a number, and reports the problem
 * texts per field and kind. The classifier works from the scan's end position: nothing read means
 * blank, asterisks or no digits, while unread text after a number means a comma problem or
 * trailing text. The tally picks the number fields out of a binding, and its report words each
 * kind with its level and its effect on the program.
 */
#include "checks/number_texts.h"

#include "dbf/field_text.h"
#include "dbf/number_text.h"

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

TextProblem classify_number_text(const char* text, std::size_t size) {
  return classify_scanned_text(text, size, scan_number(text, size));
}

TextProblem classify_scanned_text(const char* text, std::size_t size, const NumberScan& scan) {
  if (scan.end == 0) {
    // Both start true and padding is skipped, so an empty or all-padding text is blank, " ** " is
    // asterisks and "*x" has no digits.
    bool blank = true, stars = true;
    for (std::size_t i = 0; i < size; ++i) {
      if (is_padding(text[i])) continue;
      blank = false;
      if (text[i] != '*') stars = false;
    }
    if (blank) return TextProblem::kBlank;
    return stars ? TextProblem::kAsterisks : TextProblem::kNoDigits;
  }
  // Padding after the number is no problem: "12  " shrinks back to the scan's end.
  std::size_t end = size;
  while (end > scan.end && is_padding(text[end - 1])) --end;
  if (end == scan.end) return TextProblem::kNone;
  const char* rest = text + scan.end;
  const std::size_t rest_size = end - scan.end;
  if (rest[0] == ',' && rest_size > 1 && is_digit(rest[1])) {
    // A point after the comma, or a second comma, makes the comma a
    // thousands separator: "1,200.00", "1,200,000".
    for (std::size_t i = 1; i < rest_size; ++i) {
      if (rest[i] == '.' || rest[i] == ',') return TextProblem::kThousands;
    }
    // A lone comma lands here, so "1,200" counts as a decimal comma just as "12,5" does.
    return TextProblem::kDecimalComma;
  }
  // Also takes a comma with no digit after it, as in "12,".
  return TextProblem::kTrailing;
}

NumberTextTally::NumberTextTally(const RecordSchema& schema, const RecordBinding& binding) {
  // A binding holds one field per schema field, in schema order.
  for (std::size_t i = 0; i < binding.fields().size(); ++i) {
    const BoundField& f = binding.fields()[i];
    if (f.kind != kNumberKind) continue;
    fields_.push_back(Field{schema.fields()[i].name, f.offset, std::size_t(f.width), {}});
  }
}

void NumberTextTally::report(const std::string& table, const std::string& program,
                             Report& report) const {
  struct Kind {
    Level level;
    const char* what;
    const char* read_as;
  };
  // Indexed by problem kind like found, so the rows must keep that order; row 0 only fills the
  // place of no problem, which the loop below skips.
  static const Kind kKinds[kTextProblems] = {
      {Level::kNote, "", ""},
      {Level::kWarning, "blank texts (no value)", "reads them as 0"},
      {Level::kWarning, "asterisks (the NULL of GIS tools, or a number too wide for its field)",
       "reads them as 0"},
      {Level::kWarning, "texts without digits", "reads them as 0"},
      {Level::kError, "numbers with a decimal comma", "reads them only up to the comma"},
      {Level::kError, "numbers with thousands separators", "reads them only up to the first comma"},
      {Level::kWarning, "numbers followed by other text", "reads the number and ignores the rest"},
  };
  for (const Field& f : fields_) {
    for (int k = 1; k < kTextProblems; ++k) {
      report.add(kKinds[k].level,
                 table + ": " + f.name + " holds " + kKinds[k].what + "; " + program + " " +
                     kKinds[k].read_as,
                 f.found[k], "records");
    }
  }
}
