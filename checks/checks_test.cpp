#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "checks/input_table.h"
#include "checks/number_texts.h"
#include "checks/parameter_check.h"
#include "checks/report.h"
#include "dbf/test_files.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"

namespace {

// How a field text is read, as the programs read it: a row per kind of text.
TEST(NumberTexts, ClassifiesTextsReadAsZeroOrInPart) {
  const struct {
    std::string text;
    TextProblem expected;
  } kCases[] = {
      {"   12.500", TextProblem::kNone},
      {"1.5E+002 ", TextProblem::kNone},
      {"     -.25", TextProblem::kNone},
      {"         ", TextProblem::kBlank},
      {"", TextProblem::kBlank},
      {std::string("\0\0\0", 3), TextProblem::kBlank},  // zero-padded by some writers
      {"*********", TextProblem::kAsterisks},
      {"   ******", TextProblem::kAsterisks},
      {"      n/a", TextProblem::kNoDigits},
      {"        -", TextProblem::kNoDigits},
      {"        .", TextProblem::kNoDigits},
      {"    0,018", TextProblem::kDecimalComma},
      {" 1,200.00", TextProblem::kThousands},
      {"1,200,000", TextProblem::kThousands},
      {" 0.018abc", TextProblem::kTrailing},
      {"    12 34", TextProblem::kTrailing},
      {"       1,", TextProblem::kTrailing},  // a comma without digits after it
      {"     1e5x", TextProblem::kTrailing},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(classify_number_text(c.text.data(), c.text.size()), c.expected)
        << '"' << c.text << '"';
  }
}

TEST(Report, FindingLines) {
  EXPECT_EQ(finding_line(Finding{Level::kError, "what; how"}), "error: what; how");
  EXPECT_EQ(finding_line(Finding{Level::kWarning, "w", 1, "arcs", {"ARC_ID 5"}}),
            "warning: w: 1 arc: ARC_ID 5");
  EXPECT_EQ(finding_line(Finding{Level::kNote, "n", 5, "slope classes", {"a", "b", "c"}}),
            "note: n: 5 slope classes: a, b, c, ...");
  EXPECT_EQ(finding_line(Finding{Level::kNote, "n", 1, "slope classes", {"a"}}),
            "note: n: 1 slope class: a");
  EXPECT_EQ(quoted_bytes("a\"b\x01"), "\"a\"\"b\\x01\"");
  EXPECT_EQ(number_in_message(17), "17");
  EXPECT_EQ(number_in_message(0.018), "0.018");
  EXPECT_EQ(number_in_message(55000100000017.0), "55000100000017");
}

TEST(Report, StatusFollowsTheWorstLevel) {
  Report report;
  EXPECT_EQ(report.status(), 0);
  report.add(Finding{Level::kNote, "n"});
  EXPECT_EQ(report.status(), 0);
  report.add(Finding{Level::kWarning, "w"});
  EXPECT_EQ(report.status(), 1);
  report.add(Finding{Level::kError, "e"});
  EXPECT_EQ(report.status(), 2);
}

}  // namespace
