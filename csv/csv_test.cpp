/*
 * Tests run CSV text through three layers: the reader that splits it into rows, the grammar that
 * decides which values are numbers, and the table that turns both into dBase fields and record
 * bytes. Input comes from string streams, so no test touches a file. Most tests walk a table of
 * cases and attach the case's label or text to a failed check. Error messages are compared whole,
 * so a change of wording in the library has to be made here too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csv/csv_error.h"
#include "csv/csv_reader.h"
#include "csv/csv_table.h"
#include "csv/number_grammar.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row of text, with the line each began on.
Rows read_rows(const std::string& text, std::vector<int>* lines = nullptr) {
  std::istringstream in(text);
  CsvReader reader(in);
  Rows rows;
  std::vector<std::string> values;
  while (reader.next_row(values)) {
    rows.push_back(values);
    // Asked right after next_row, as the line belongs to the row just read.
    if (lines) lines->push_back(reader.row_line());
  }
  return rows;
}

// The message csv_error carries for text, or "" when it reads whole.
template <class Read>
std::string error_of(Read&& read) {
  // Only csv_error is turned into text. Any other exception leaves this function and fails the
  // test that called it, instead of passing for a message.
  try {
    read();
  } catch (const csv_error& e) {
    return e.message();
  }
  return "";
}

TEST(CsvReader, SplitsRowsAndValues) {
  struct Case {
    const char* label;
    std::string text;
    Rows rows;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"crlf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"no final line feed", "a,b", {{"a", "b"}}, {1}},
      {"empty lines skipped, counted", "a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},
      {"empty values", ",,\na,\n", {{"", "", ""}, {"a", ""}}, {1, 2}},
      {"blanks kept", " a , b \n", {{" a ", " b "}}, {1}},
      {"quoted comma and quotes", "\"a, b\",\"say \"\"hi\"\"\"\n", {{"a, b", "say \"hi\""}}, {1}},
      {"quoted empty", "\"\",a\n", {{"", "a"}}, {1}},
      {"quoted over lines", "\"x\ny\",z\nw\n", {{"x\ny", "z"}, {"w"}}, {1, 3}},
      {"quoted CR LF kept", "\"a\r\nb\"\r\nc\n", {{"a\r\nb"}, {"c"}}, {1, 3}},
      {"lone CR is a byte", "a\rb,c\n", {{"a\rb", "c"}}, {1}},
      {"byte-order mark dropped",
       "\xEF\xBB\xBF"
       "a,b\n",
       {{"a", "b"}},
       {1}},
      {"EF not a mark", "\xEFx\n", {{"\xEFx"}}, {1}},
      {"nothing", "", {}, {}},
      {"only empty lines", "\n\r\n\n", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> lines;
    // The label stands in for the text in a failure, since the texts hold line breaks and bytes
    // that print badly.
    EXPECT_EQ(read_rows(c.text, &lines), c.rows) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
  }
}

// Each input must fail with exactly this message; one that read whole would give "" and fail the
// comparison.
TEST(CsvReader, NamesTheLineAndColumnOfAMalformedRow) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"\"ab\n", "line 1, column 1: a quoted value is never closed"},
      // The line the quoted value began on.
      {"x,\"ab\n\ncd", "line 1, column 2: a quoted value is never closed"},
      {"a\"b\n", "line 1, column 1: a quote inside an unquoted value; quote the whole value"},
      {"a, \"b\"\n", "line 1, column 2: a quote inside an unquoted value; quote the whole value"},
      {"\"a\"b\n", "line 1, column 1: a closing quote must end the value"},
      {"\"a\"\rb\n", "line 1, column 1: a closing quote must end the value"},
      // The line the fault is on, after a value over two lines.
      {"x\n\"a\nb\"c\n", "line 3, column 1: a closing quote must end the value"},
      {"\xEF\xBB"
       "A\n",
       "line 1: the input starts with a broken byte-order mark"},
      {"\xEF\xBB", "line 1: the input starts with a broken byte-order mark"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { read_rows(c.text); }), c.message) << c.text;
  }
}

// The shape is what the table sizes a field from, so digits are counted after the exponent has
// moved the point. For "123.456e-5", three whole digits less five is raised to the minimum of 1,
// and three decimals plus five make 8.
TEST(NumberGrammar, AcceptsDecimalNumbersWithTheirShape) {
  struct Case {
    std::string text;
    int whole_digits, decimals;
    bool negative;
  };
  const Case cases[] = {
      {"1", 1, 0, false},       {"-1", 1, 0, true},          {"+1.5", 1, 1, false},
      {".5", 1, 1, false},      {"5.", 1, 0, false},         {"0", 1, 0, false},
      {"-0.0", 1, 1, true},     {"0012.50", 2, 2, false},    {"1.5e2", 3, 0, false},
      {"1e-3", 1, 3, false},    {"-2.5E+1", 2, 0, true},     {"  12  ", 2, 0, false},
      {"1e300", 301, 0, false}, {"123.456e-5", 1, 8, false}, {"007", 1, 0, false},
  };
  for (const Case& c : cases) {
    NumberShape shape;
    // Stops the test here, because a refused text leaves the shape unfilled and the checks below
    // would mean nothing.
    ASSERT_TRUE(is_number(c.text, &shape)) << c.text;
    EXPECT_EQ(shape.whole_digits, c.whole_digits) << c.text;
    EXPECT_EQ(shape.decimals, c.decimals) << c.text;
    EXPECT_EQ(shape.negative, c.negative) << c.text;
  }
}

// Near misses of the grammar: signs or an exponent without digits, a second point, and forms that
// C's strtod would take, such as "0x10", "inf" and "nan". Blanks are accepted around a number but
// not inside it, and a tab is no blank.
TEST(NumberGrammar, RefusesWhatIsNoDecimalNumber) {
  for (const std::string text :
       {"",    "   ",   ".",   "-",    "+",   "+-1", "--1", "1-",  "e3",    "1e",
        "1e+", "1.2.3", "1,5", "0x10", "inf", "nan", "1 2", "\t1", "1e3.5", "1_000"}) {
    EXPECT_FALSE(is_number(text)) << '"' << text << '"';
  }
}

// The two checks are independent: "00,5" passes both, since the first looks only at the leading
// characters and the second at the text with its comma made a point. "5," and ",5" fail the second
// for want of a digit on each side.
TEST(NumberGrammar, LeadingZerosAndDecimalCommas) {
  struct Case {
    std::string text;
    bool leading_zero, decimal_comma;
  };
  const Case cases[] = {
      {"007", true, false},     {" -01 ", true, false}, {"+00", true, false},
      {"0", false, false},      {"-0", false, false},   {"0.5", false, false},
      {"10", false, false},     {"", false, false},     {"0,05", false, true},
      {" -12,5 ", false, true}, {"1,5e3", false, true}, {"00,5", true, true},
      {",5", false, false},     {"5,", false, false},   {"1,2,3", false, false},
      {"a,b", false, false},    {"1, 5", false, false}, {"1.5", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_leading_zero(c.text), c.leading_zero) << c.text;
    EXPECT_EQ(has_decimal_comma(c.text), c.decimal_comma) << c.text;
  }
}

CsvTable table_of(const std::string& text) {
  std::istringstream in(text);
  return read_csv_table(in, "dbfmake");
}

TEST(CsvTable, ChoosesFieldsFromPlainNamesAndKeepsDeclaredOnes) {
  // VALUE: a sign, two whole digits and two decimals; ID keeps its zeros as
  // text; EMPTY holds nothing and is one blank wide.
  const CsvTable plain = table_of("NAME,VALUE,ID,EMPTY\nocean,0.05,007,\nsmolt,-12,8,\n");
  // Must hold before the loop below indexes four fields.
  ASSERT_EQ(plain.fields.size(), 4u);
  // VALUE takes its sign and whole digits from -12 and its decimals from 0.05: 1 + 2 + 1 for the
  // point + 2 = 6. In ID, "007" alone makes the column text, though 8 is a number.
  const DBFFieldDesc expected[] = {
      {"NAME", 'C', 5, 0}, {"VALUE", 'N', 6, 2}, {"ID", 'C', 3, 0}, {"EMPTY", 'C', 1, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(plain.fields[i].name, expected[i].name);
    EXPECT_EQ(plain.fields[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(plain.fields[i].width, expected[i].width) << expected[i].name;
    EXPECT_EQ(plain.fields[i].decimals, expected[i].decimals) << expected[i].name;
  }
  EXPECT_EQ(plain.count, 2);
  // An N field writes no zero before the point (dbf/number_text.h).
  EXPECT_EQ(plain.records, " ocean   .05007  smolt-12.008   ");

  // Declared fields keep their widths whatever the values are, so a record is 1 + 8 + 4 = 13 bytes
  // and the blank second row is 13 blanks.
  const CsvTable declared = table_of("V:N:8:3,T:C:4\n1.5,ab\n , \n");
  ASSERT_EQ(declared.fields.size(), 2u);
  EXPECT_EQ(declared.fields[0].type, 'N');
  EXPECT_EQ(declared.fields[0].decimals, 3);
  EXPECT_EQ(declared.count, 2);
  // A blank numeric value leaves the field blank; a text keeps its blank.
  EXPECT_EQ(declared.records, std::string("    1.500ab  ") + std::string(13, ' '));
}

// Without commas the header is a single column named "A;B", which is no field name; that is how
// semicolons are recognised. The error comes from the header, before any row is read.
TEST(CsvTable, NamesTheReaderInTheMessageForSemicolons) {
  std::istringstream in("A;B\n1;2\n");
  EXPECT_EQ(error_of([&] { read_csv_table(in, "mytool"); }),
            "line 1: \"A;B\": the values are separated by semicolons; mytool reads commas: save "
            "the file as CSV with commas between values (and a point as the decimal separator)");
}

}  // namespace
