/*
 * Runs manual_text on whole pages and compares the exact text or error message. One page exercises
 * the requests and escapes together, one checks line filling, and a table of small pages checks
 * the refusals.
 */
#include "program/manual_text.h"

#include <gtest/gtest.h>

namespace {

// A page using every request the renderer knows, against its text worked out
// by hand: headings flush left, body indented 2, tagged bodies 4 more, lines
// kept as written under .nf, the table formats left out.
TEST(ManualTextTest, RendersThePage) {
  const std::string page =
      ".TH TOOL 1 \"\" \"coho salmon models\" \"User Commands\"\n"
      ".\\\" a comment\n"
      ".nh\n"
      ".ad l\n"
      ".SH NAME\n"
      "tool \\- does a thing\n"
      ".SH SYNOPSIS\n"
      ".B tool\n"
      ".BI \\-i \" in.dbf\"\n"
      ".IR out.dbf \" ...\"\n"
      ".br\n"
      ".B tool \\-\\-help\n"
      ".SH OPTIONS\n"
      "Some \\fBbold\\fR and \\fIitalic\\fP text, a\\ kept\\ group, \\(aqq\\(aq \\(dqd\\(dq\\&.\n"
      ".TP\n"
      ".BI \\-i \" file\"\n"
      "Read.\n"
      ".IP \"\\-x\"\n"
      "Tagged.\n"
      ".PP\n"
      "Next.\n"
      ".RS\n"
      "Deeper \\e.\n"
      ".RE\n"
      ".SS Sub\n"
      ".nf\n"
      "A   1\n"
      "\n"
      "B   2\n"
      ".fi\n"
      ".sp\n"
      "After.\n"
      ".SH TABLE FORMATS\n"
      "Only in the manual.\n"
      ".TP\n"
      ".B x\n"
      ".SH EXIT STATUS\n"
      ".TP\n"
      ".B 0\n"
      "Zero.\n";
  // The empty line between A and B passes because .nf is in force. "Next." is back at 2 after the
  // tagged bodies, and .RS puts "Deeper" at 6. EXIT STATUS shows that the heading after TABLE
  // FORMATS ends the skipping, with no trace of the .TP inside it.
  EXPECT_EQ(manual_text(page),
            "NAME\n"
            "  tool - does a thing\n"
            "\n"
            "SYNOPSIS\n"
            "  tool -i in.dbf out.dbf ...\n"
            "  tool --help\n"
            "\n"
            "OPTIONS\n"
            "  Some bold and italic text, a kept group, 'q' \"d\".\n"
            "\n"
            "  -i file\n"
            "      Read.\n"
            "\n"
            "  -x\n"
            "      Tagged.\n"
            "\n"
            "  Next.\n"
            "      Deeper \\.\n"
            "\n"
            " Sub\n"
            "  A   1\n"
            "\n"
            "  B   2\n"
            "\n"
            "  After.\n"
            "\n"
            "EXIT STATUS\n"
            "  0\n"
            "      Zero.\n");
}

// Thirty equal words make two full lines, so both the break and the last, unbroken line are
// covered.
TEST(ManualTextTest, FillsLinesUpTo79Characters) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += "abcd ";
  // 2 blanks of indent, then 15 words of 4 letters and 14 blanks: 76.
  const std::string text = manual_text(".SH A\n" + words + "\n");
  const size_t first = text.find('\n') + 1;
  const std::string first_line = text.substr(first, text.find('\n', first) - first);
  EXPECT_EQ(first_line.size(), 76u);
  // The input line ends in a blank, which must not reach the output.
  EXPECT_EQ(text.substr(text.size() - 2), "d\n");
  // The output ends in a line feed, so find succeeds for each line and next - at is that line's
  // length without it.
  for (size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\n', at);
    EXPECT_LE(next - at, 79u);
  }
}

// Each page fails after its heading, so the expected line number also checks the count, which
// starts at 1 and includes headings and empty lines.
TEST(ManualTextTest, RefusesWhatItCannotShow) {
  const struct {
    const char* page;
    const char* message;
  } cases[] = {
      {".SH A\n.TS\n", "line 2: the request .TS is not one that --help shows"},
      {".SH A\nx \\(mu y\n", "line 2: the escape \\( is not one that --help shows"},
      {".SH A\n\\f3x\n", "line 2: a font other than \\fB, \\fI, \\fR or \\fP"},
      {".SH A\nx\n\ny\n", "line 3: an empty line; use .PP between paragraphs"},
      {".SH A\nx \\\n", "line 2: a line ends in a backslash"},
  };
  // The \(mu case names just the character after the backslash, since a two-letter name is
  // recognised only for aq and dq.
  for (const auto& c : cases) {
    try {
      manual_text(c.page);
      ADD_FAILURE() << c.page;
    } catch (const manual_error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

}  // namespace
