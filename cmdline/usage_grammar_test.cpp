#include "cmdline/usage_grammar.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The two programs' own usage texts.
#include "cmdline/example_usages.h"

namespace {

// Every declaration in iteration order, as "name {sets}" joined by blanks.
std::string declared(const char* usage) {
  UsageGrammar grammar(usage);
  std::ostringstream out;
  const char* separator = "";
  for (const auto& [name, counts] : grammar) {
    out << separator << name << ' ' << counts;
    separator = " ";
  }
  return out.str();
}

// The report of a malformed usage text, or "parsed".
std::string report_for(const char* usage) {
  try {
    UsageGrammar grammar(usage);
  } catch (const command_line_exception& e) {
    return e.report();
  }
  return "parsed";
}

struct DeclarationCase {
  const char* usage;
  const char* declared;
};

void PrintTo(const DeclarationCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.usage));
}

class UsageGrammarDeclarationTest : public testing::TestWithParam<DeclarationCase> {};

TEST_P(UsageGrammarDeclarationTest, Declares) {
  EXPECT_EQ(GetParam().declared, declared(GetParam().usage));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageGrammarDeclarationTest,
    testing::Values(
        DeclarationCase{"-i <geomorphology dbf>", "-i {[1,2)}"},
        DeclarationCase{"-p <habparams dbf> [...]", "-p {[1,MAX)}"},
        DeclarationCase{"-v", "-v {[0,1)}"}, DeclarationCase{"-x [<a> <b>]", "-x {[0,1) [2,3)}"},
        DeclarationCase{"-x [<a>] [<a>]", "-x {[0,3)}"},
        DeclarationCase{"-x [<a> [<b>]]", "-x {[0,3)}"},
        // A second declaration adds to the first.
        DeclarationCase{"-x <a> -x <b>", "-x {[2,3)}"},
        // Terms before any name go under "-".
        DeclarationCase{"<file> -x <a>", "- {[1,2)} -x {[1,2)}"}, DeclarationCase{"", ""},
        DeclarationCase{" \t\r\n", "- {[0,1)}"},
        // Names in bytewise order: upper case before lower case.
        DeclarationCase{"-b <x> -a <y> -B <z>", "-B {[1,2)} -a {[1,2)} -b {[1,2)}"},
        // A placeholder is free text, blanks and brackets included.
        DeclarationCase{"-x <a b [c]>", "-x {[1,2)}"},
        // A word before ']' needs a blank in between.
        DeclarationCase{"-x [<a> b ]", "-x {[0,1) [2,3)}"},
        // A word runs through a line feed and swallows "-y".
        DeclarationCase{"-x w\n-y <a>", "-x {[2,3)}"},
        // After a placeholder or a group a line feed is a blank.
        DeclarationCase{"-x <a>\n-y [<b>]\r\n-z <c>", "-x {[1,2)} -y {[0,2)} -z {[1,2)}"},
        // Saturation: two unbounded groups are still ANY.
        DeclarationCase{"-x [...] [...]", "-x {[0,MAX)}"},
        DeclarationCase{"-x ... <a> ...", "-x {[1,MAX)}"},
        // "..." then the word "."; two full stops are a word.
        DeclarationCase{"-x .... <a>", "-x {[2,MAX)}"}, DeclarationCase{"-x .. <a>", "-x {[2,3)}"},
        // A '-' before a number character is a value, not a name ...
        DeclarationCase{"-x -5 -.5 <a>", "-x {[3,4)}"},
        // ... except at the very start of the text.
        DeclarationCase{"-5 <a>", "-5 {[1,2)}"},
        // Brackets touching a name belong to it.
        DeclarationCase{"-x[<a>] <b>", "-x[<a>] {[1,2)}"},
        // A word ends at '[' or '<' without a blank.
        DeclarationCase{"-x a[<b>] c<d> <e>", "-x {[4,6)}"}));

TEST(UsageGrammarTest, ProgramUsageTexts) {
  EXPECT_EQ("-i {[1,2)} -o {[1,2)} -p {[1,MAX)}", declared(kThreeTableUsage));
  EXPECT_EQ("-i {[1,2)} -o {[1,2)} -p {[1,MAX)} -s {[1,2)} -t {[1,2)}", declared(kFiveTableUsage));
}

TEST(UsageGrammarTest, Allows) {
  UsageGrammar grammar(kThreeTableUsage);
  EXPECT_TRUE(grammar.allows("-i", 1));
  EXPECT_FALSE(grammar.allows("-i", 0));
  EXPECT_FALSE(grammar.allows("-i", 2));
  EXPECT_FALSE(grammar.allows("-p", 0));
  EXPECT_TRUE(grammar.allows("-p", 1));
  EXPECT_TRUE(grammar.allows("-p", 1000000));
  // Undeclared names, "-" included, allow nothing, not even zero values.
  EXPECT_FALSE(grammar.allows("-", 0));
  EXPECT_FALSE(grammar.allows("-v", 0));
  EXPECT_FALSE(grammar.allows("-I", 1));

  UsageGrammar blanks(" ");
  EXPECT_TRUE(blanks.allows("-", 0));
  EXPECT_FALSE(blanks.allows("-", 1));
}

struct ErrorCase {
  const char* usage;
  std::ptrdiff_t position;  // offset of the failing character
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.usage));
}

class UsageGrammarErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(UsageGrammarErrorTest, FailsAt) {
  const ErrorCase& c = GetParam();
  try {
    UsageGrammar grammar(c.usage);
    FAIL() << "parsed";
  } catch (const command_line_exception& e) {
    EXPECT_EQ(c.usage, e.text);
    EXPECT_EQ(c.position, e.position - e.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageGrammarErrorTest,
    testing::Values(ErrorCase{"-x <a <b>", 6},        // '<' before '>': at that '<'
                    ErrorCase{"-x <a", 5},            // '<' never closed: at the end
                    ErrorCase{"-x [<a> -y <b>]", 8},  // group stopped by a name: its '-'
                    ErrorCase{"<a> [-x <b>]", 5},     // ... also in the "-" declaration
                    ErrorCase{"-x [<a>", 7},          // group runs to the end
                    ErrorCase{"-x [<a> [<b>]", 13},   // inner group closed, outer not
                    ErrorCase{"-x [<a> b]", 9},       // word directly before ']'
                    ErrorCase{"-x [<a> b\n]", 10},    // a line feed does not end a word
                    ErrorCase{"-x a> <b>", 4},        // word directly before '>'
                    ErrorCase{"-x > <b>", 3},         // '>' starting a term
                    ErrorCase{">", 0},                // ... at the start of the text
                    ErrorCase{"-x <a> ]", 7},         // ']' outside any group
                    ErrorCase{"-x [<a>]] <b>", 8},    // ... after a closed group
                    ErrorCase{"]", 0},                // ... as the whole text
                    ErrorCase{" \n]", 2},             // ... after blanks
                    ErrorCase{"-x <a> b", 8},         // a word ending the text
                    ErrorCase{"-x <a> b\n", 9},       // ... line feeds belong to it
                    ErrorCase{"-x <a> -", 8}));       // a last '-' is a word, too

// Every cut of a real usage text either parses or fails inside the text.
TEST(UsageGrammarTest, TruncatedProgramUsage) {
  const std::string usage = kFiveTableUsage;
  for (std::size_t length = 0; length <= usage.size(); ++length) {
    const std::string cut = usage.substr(0, length);
    try {
      UsageGrammar grammar(cut.c_str());
    } catch (const command_line_exception& e) {
      EXPECT_EQ(cut.c_str(), e.text) << length;
      EXPECT_LE(e.position - e.text, static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(e.report().empty());
    }
  }
}

TEST(CommandLineExceptionTest, Report) {
  {
    // Control characters show escaped; the caret counts their backslashes.
    EXPECT_EQ(
        "parse error:\n"
        "\\n\\t-i <geo\n"
        "           ^\n",
        report_for("\n\t-i <geo"));
  }
  {
    EXPECT_EQ(
        "parse error:\n"
        "-x\\r\\n<a <b>\n"
        "         ^\n",
        report_for("-x\r\n<a <b>"));
  }
  {
    // Only escapes before the failing character move the caret.
    EXPECT_EQ(
        "parse error:\n"
        "-x [<a> b\\n]\\n-y\n"
        "           ^\n",
        report_for("-x [<a> b\n]\n-y"));
  }
  {
    // A failing tab is marked at its backslash.
    const char text[] = "-x\t<a>";
    EXPECT_EQ(
        "parse error:\n"
        "-x\\t<a>\n"
        "  ^\n",
        (command_line_exception{text, text + 2}.report()));
  }
  {
    // 120 characters: lines of 50, 50 and 20; the caret follows the middle.
    const std::string usage = "-x <" + std::string(60, 'a') + "<" + std::string(55, 'b');
    EXPECT_EQ(
        "parse error:\n"
        "-x <aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
        "aaaaaaaaaaaaaa<bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
        "              ^\n"
        "bbbbbbbbbbbbbbbbbbbb\n",
        report_for(usage.c_str()));
  }
  {
    // Escapes push the caret from the first line onto the second.
    const std::string usage = "-x" + std::string(24, '\t') + "<a <b>";
    EXPECT_EQ(
        "parse error:\n"
        "-x\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t\n"
        "<a <b>\n"
        "   ^\n",
        report_for(usage.c_str()));
  }
  {
    // Failing at the end of a text of exactly 50: no line holds the caret.
    const std::string usage = "-x <" + std::string(46, 'a');
    EXPECT_EQ(
        "parse error:\n"
        "-x <aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
        report_for(usage.c_str()));
  }
  {
    // Failing at the end of a shorter text: the caret stands past its end.
    EXPECT_EQ(
        "parse error:\n"
        "-x [<a>\n"
        "       ^\n",
        report_for("-x [<a>"));
  }
  {
    EXPECT_EQ(
        "parse error:\n"
        "]\n"
        "^\n",
        report_for("]"));
  }
  {
    // An empty text has no lines at all.
    const char text[] = "";
    EXPECT_EQ("parse error:\n", (command_line_exception{text, text}.report()));
  }
}

}  // namespace
