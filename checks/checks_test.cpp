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
  EXPECT_EQ(quoted("a\"b\x01"), "\"a\"\"b\\x01\"");
  EXPECT_EQ(number_text(17), "17");
  EXPECT_EQ(number_text(0.018), "0.018");
  EXPECT_EQ(number_text(55000100000017.0), "55000100000017");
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

// A valid table written by the table library, then one documented byte
// changed or the file cut: the reason in plain words.
class UnreadableTable : public ::testing::Test {
 protected:
  void SetUp() override {
    DBFTable table(path_, create_new);
    table.add_field(DBFFieldDesc{"ARC_ID", 'N', 9, 0});
    table.add_field(DBFFieldDesc{"LENGTH", 'N', 9, 3});
    DBFCursor cursor(table, 0);
    for (int i = 0; i < 3; ++i) {
      cursor.append();
      std::memcpy(cursor.record_for_update() + 1, "        1    1.000", 18);
      cursor.next();
    }
    cursor.flush();
    table.close();
    bytes_ = read_file(path_);
  }
  std::string with(std::size_t offset, unsigned char value) {
    std::string b = bytes_;
    b[offset] = char(value);
    write_file(path_, b);
    return unreadable_reason(path_);
  }
  std::string cut(std::size_t size) {
    write_file(path_, bytes_.substr(0, size));
    return unreadable_reason(path_);
  }
  TempDir dir_;
  std::string path_ = dir_.path("t.dbf");
  std::string bytes_;
};

TEST_F(UnreadableTable, SaysWhy) {
  EXPECT_EQ(unreadable_reason(path_), "");
  EXPECT_EQ(unreadable_reason(dir_.path("none.dbf")), "does not exist");
  EXPECT_EQ(unreadable_reason(dir_.dir()), "is a folder, not a table");
  EXPECT_EQ(cut(11), "is too short for a dBase header (11 bytes)");
  EXPECT_EQ(with(0, 0x8C), "is a dBase 7 table, which the programs do not read");
  EXPECT_EQ(with(7, 0x80), "has a negative record count in its header");
  EXPECT_EQ(with(8, 31), "has a header length of 31, below the 32 bytes of a dBase header");
  EXPECT_EQ(with(10, 18),
            "has fields that do not fit its record length (the fields need 19 bytes, a record "
            "holds 18)");
  EXPECT_EQ(cut(60), "ends inside its field descriptors");
  EXPECT_EQ(cut(97 + 19 * 2),
            "holds 2 of the 3 records its header counts (the file was cut short)");
}

}  // namespace
