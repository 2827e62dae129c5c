/*
 * Pins how arguments are split into options and values, how a line is checked against a usage
 * text, and what the user is told when it does not fit. line_of builds a CommandLine from a bare
 * argument list, while the tests of the argv forms build their own arrays. Two parameterised
 * suites work as tables: one expects a yes or no from matches(), the other the message from
 * mismatch(). The plain tests cover the accessors, the exceptions and the printed usage. No test
 * leaves state behind for another, so they can run in any order.
 */
#include "cmdline/command_line.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The two programs' own usage texts.
#include "cmdline/example_usages.h"

namespace {

using Args = std::vector<const char*>;
using Values = std::vector<std::string>;

// The command line of "prog" followed by args.
CommandLine line_of(Args args) {
  // The constructor drops slot 0 as the program path, so without "prog" the first real argument
  // would be lost. No null entry is added at the end; the count alone bounds the array.
  args.insert(args.begin(), "prog");
  // args is destroyed on return, so the result must not refer to this array. The strings
  // themselves are literals in the callers and live on.
  return CommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, GroupsArgumentsByOption) {
  CommandLine line = line_of({"x", "-t", "-5", "-0.25", "-.5", "-", "", "--x", "-v", "-t", "y"});
  // Values ahead of the first option are filed under the name "-".
  EXPECT_EQ(Values({"x"}), line.values("-"));
  // Numbers, a lone '-' and empty arguments are values; a repeated option
  // continues its list.
  EXPECT_EQ(Values({"-5", "-0.25", "-.5", "-", "", "y"}), line.values("-t"));
  EXPECT_TRUE(line.has("--x"));
  // An option given without values still has an entry, with an empty list. For an absent option
  // values() throws instead, so has() is the way to test for a flag.
  EXPECT_EQ(Values(), line.values("--x"));
  EXPECT_TRUE(line.has("-v"));
  EXPECT_EQ(Values(), line.values("-v"));
  EXPECT_FALSE(line.has("-T"));
}

TEST(CommandLineTest, KeepsNoProgramPathAndNoEmptyDashEntry) {
  CommandLine line = line_of({"-a", "b"});
  EXPECT_FALSE(line.has("-"));
  EXPECT_FALSE(line.has("prog"));
  EXPECT_EQ(Values({"b"}), line.values("-a"));

  // argv as main gets it, ending with a null entry.
  const char* argv[] = {"prog", "a", "-b", "c", nullptr};
  // Without a count, the null entry is what ends the arguments. With the count of 4 below, the
  // null at index 4 lies outside the range and must not turn up among the values of -b.
  CommandLine terminated(argv);
  EXPECT_EQ(Values({"a"}), terminated.values("-"));
  EXPECT_EQ(Values({"c"}), terminated.values("-b"));
  CommandLine counted(4, argv);
  EXPECT_EQ(Values({"c"}), counted.values("-b"));

  // No arguments at all, not even the program path.
  const char* bare[] = {nullptr};
  // An empty usage declares no option and this line holds none, so they fit. Both constructors
  // have to cope with slot 0 missing: one meets the null at once, the other gets a count of 0.
  EXPECT_TRUE(CommandLine(bare).matches(""));
  EXPECT_TRUE(CommandLine(0, bare).matches(""));
}

// One row of the match tables: whether args, written without the program name, fits usage. The
// pointers refer to literals and constant arrays, so copies of a row stay valid.
struct MatchCase {
  const char* usage;
  Args args;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing row. The
// quotes keep an empty argument visible.
void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.usage)) << " with";
  for (const char* arg : c.args) *out << " '" << arg << "'";
}

class CommandLineMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(CommandLineMatchTest, Matches) {
  const MatchCase& c = GetParam();
  // line_of takes its list by value, so inserting "prog" leaves the shared parameter untouched.
  EXPECT_EQ(c.matches, line_of(c.args).matches(c.usage));
}

// UsageGrammar counts one value for each placeholder and any number for "...", so -i and -o take
// exactly 1 and -p takes [1,MAX). Values add up over repeated options: -p with a.dbf and later -p
// with b.dbf makes 2, which fits. The order of the options plays no part.
INSTANTIATE_TEST_SUITE_P(
    Reachcap, CommandLineMatchTest,
    testing::Values(
        MatchCase{
            kThreeTableUsage, {"-i", "geo.dbf", "-o", "hab.dbf", "-p", "a.dbf", "b.dbf"}, true},
        MatchCase{kThreeTableUsage,
                  {"-p", "a.dbf", "-i", "geo.dbf", "-p", "b.dbf", "-o", "hab.dbf"},
                  true},
        MatchCase{kThreeTableUsage, {"-o", "hab.dbf", "-i", "geo.dbf", "-p", "a.dbf"}, true},
        // -o missing.
        MatchCase{kThreeTableUsage, {"-i", "geo.dbf", "-p", "a.dbf"}, false},
        // -i with two values, then with none.
        MatchCase{
            kThreeTableUsage, {"-i", "a.dbf", "b.dbf", "-o", "hab.dbf", "-p", "c.dbf"}, false},
        MatchCase{kThreeTableUsage, {"-i", "-o", "hab.dbf", "-p", "a.dbf"}, false},
        // A value before the first option.
        MatchCase{
            kThreeTableUsage, {"x.dbf", "-i", "geo.dbf", "-o", "hab.dbf", "-p", "a.dbf"}, false},
        // -v is not declared, although it comes without values.
        MatchCase{kThreeTableUsage, {"-i", "geo.dbf", "-o", "hab.dbf", "-p", "a.dbf", "-v"}, false},
        // -p must have at least one value.
        MatchCase{kThreeTableUsage, {"-i", "geo.dbf", "-o", "hab.dbf", "-p"}, false},
        MatchCase{kThreeTableUsage, {}, false}));

// The row with -T is refused on two grounds: -T is declared nowhere, and the required -t is
// absent.
INSTANTIATE_TEST_SUITE_P(
    Spawnrun, CommandLineMatchTest,
    testing::Values(MatchCase{kFiveTableUsage,
                              {"-t", "top.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "sum.dbf",
                               "-p", "a.dbf", "b.dbf"},
                              true},
                    // "-5" is a value of -t, not an option.
                    MatchCase{kFiveTableUsage,
                              {"-t", "-5", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "sum.dbf", "-p",
                               "a.dbf"},
                              true},
                    // -s missing.
                    MatchCase{kFiveTableUsage,
                              {"-t", "top.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-p", "a.dbf"},
                              false},
                    // -t given twice with one value each has two values.
                    MatchCase{kFiveTableUsage,
                              {"-t", "a.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "sum.dbf",
                               "-p", "a.dbf", "-t", "b.dbf"},
                              false},
                    // Option names are case-sensitive.
                    MatchCase{kFiveTableUsage,
                              {"-T", "top.dbf", "-i", "hab.dbf", "-o", "pop.dbf", "-s", "sum.dbf",
                               "-p", "a.dbf"},
                              false},
                    MatchCase{kFiveTableUsage, {}, false}));

// "[<a> <b>]" gives the counts {[0,1) [2,3)}: the placeholders add up to 2 and the brackets also
// admit 0, so a single value falls into the gap. The usage " " differs from "": the parser sees a
// character, finds no name after the blank and so declares "-" with zero values.
INSTANTIATE_TEST_SUITE_P(
    Other, CommandLineMatchTest,
    testing::Values(MatchCase{"", {}, true}, MatchCase{"", {"x"}, false},
                    MatchCase{"", {"-v"}, false},
                    // A declared option is required even when it takes no values.
                    MatchCase{"-v", {}, false}, MatchCase{"-v", {"-v"}, true},
                    MatchCase{"-v", {"-v", "x"}, false},
                    // Values over several occurrences count together.
                    MatchCase{"-x <a> <b>", {"-x", "a", "-x", "b"}, true},
                    MatchCase{"-x [<a> <b>]", {"-x", "a"}, false},
                    MatchCase{"-x [<a> <b>]", {"-x"}, true},
                    // Leading values belong to "-", which is then required too.
                    MatchCase{"<file> -x <a>", {"f", "-x", "a"}, true},
                    MatchCase{"<file> -x <a>", {"-x", "a"}, false},
                    // "-" declared with no values can never be met: its entry only
                    // exists when it has a value.
                    MatchCase{" ", {}, false}));

TEST(CommandLineTest, ValuesAfterMatch) {
  CommandLine line = line_of({"-p", "a.dbf", "-i", "geo.dbf", "-p", "b.dbf", "-o", "hab.dbf"});
  // ASSERT ends the test on a mismatch, because the accessors below would throw for an absent
  // option.
  ASSERT_TRUE(line.matches(kThreeTableUsage));
  EXPECT_EQ("geo.dbf", line.first("-i"));
  EXPECT_EQ("hab.dbf", line.first("-o"));
  // The lists of both -p occurrences are joined in command-line order, so the earlier one supplies
  // the first value.
  EXPECT_EQ("a.dbf", line.first("-p"));
  EXPECT_EQ(Values({"a.dbf", "b.dbf"}), line.values("-p"));
}

TEST(CommandLineTest, MalformedUsagePassesTheException) {
  // The '<' at index 3 is not closed, so the parser runs on to the terminating NUL at index 5 and
  // fails there. The array stands outside the try block because the handler still compares against
  // it.
  const char usage[] = "-x <a";
  CommandLine line = line_of({"-x", "a"});
  try {
    line.matches(usage);
    FAIL() << "matched";
  } catch (const command_line_exception& e) {
    // These are pointers, so addresses are compared, not characters: the exception has to refer to
    // the caller's own text rather than to a copy.
    EXPECT_EQ(usage, e.text);
    EXPECT_EQ(usage + 5, e.position);
  }
}

// An absent option makes both accessors throw, while an option given without values is an error
// only for first(), which has nothing to return.
TEST(CommandLineTest, AccessorErrorsNameTheOption) {
  CommandLine line = line_of({"-v"});
  {
    try {
      line.first("-z");
      // FAIL returns from the test, so the later blocks run only if this call throws.
      FAIL() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ("option -z is not on the command line", e.what());
    }
  }
  {
    try {
      line.values("-z");
      FAIL() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ("option -z is not on the command line", e.what());
    }
  }
  {
    try {
      line.first("-v");
      FAIL() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ("option -v has no value", e.what());
    }
  }
  EXPECT_EQ(Values(), line.values("-v"));
}

TEST(CommandLineTest, UsageLine) {
  // The usage text is inserted as it stands after the program and one blank; its own "\n\t"
  // sequences put each option on a separate line.
  EXPECT_EQ(
      "usage: ./bin/reachcap \n\t-i <geomorphology dbf>\n\t-o <coho habitat "
      "dbf>\n\t-p <habparams dbf> [...]\n",
      usage_line("./bin/reachcap", kThreeTableUsage));
  // A null program name prints as nothing but the blanks on both sides of it stay, hence two
  // before -v.
  EXPECT_EQ("usage:  -v\n", usage_line(nullptr, "-v"));
}

TEST(CommandLineTest, UsageShownOnlyWhenTheLineDoesNotFit) {
  const char* fits[] = {"prog", "-v", nullptr};
  const char* extra[] = {"prog", "-v", "x", nullptr};
  // One stream serves both calls. It must still be empty after the fitting line, so the text
  // checked at the end comes from the second call alone.
  std::ostringstream out;
  EXPECT_TRUE(matches_or_show_usage(CommandLine(fits), "prog", "-v", out));
  EXPECT_EQ("", out.str());
  EXPECT_FALSE(matches_or_show_usage(CommandLine(extra), "prog", "-v", out));
  EXPECT_EQ("usage: prog -v\n", out.str());
}

TEST(CommandLineTest, OptionalOptionsMayBeLeftOutButMustFitWhenGiven) {
  const char usage[] = "-i <in> -o <out>";
  const char optional[] = "\n\t-j <threads>\n\t-l";
  struct {
    Args args;
    bool fits;
  } cases[] = {
      {{"-i", "a", "-o", "b"}, true},
      {{"-i", "a", "-o", "b", "-j", "2", "-l"}, true},
      {{"-j", "2", "-o", "b", "-i", "a"}, true},
      {{"-i", "a", "-j", "2"}, false},             // -o is still required
      {{"-i", "a", "-o", "b", "-j"}, false},       // -j without its value
      {{"-i", "a", "-o", "b", "-l", "x"}, false},  // -l takes none
      {{"-i", "a", "-o", "b", "-v"}, false},       // declared nowhere
      {{"x", "-i", "a", "-o", "b"}, false},        // a value before the options
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fits, line_of(c.args).matches(usage, optional)) << c.args.size();
  }
  std::ostringstream out;
  EXPECT_FALSE(matches_or_show_usage(line_of({"-i", "a"}), "prog", usage, optional, out));
  // The optional text opens with its own line feed, which is what breaks the line after
  // "optional:".
  EXPECT_EQ("usage: prog -i <in> -o <out>\noptional:\n\t-j <threads>\n\t-l\n", out.str());
}

}  // namespace

// Why a command line does not fit: the first fault in the order the user
// wrote the arguments, shown with what the option takes.
struct MismatchCase {
  const char* usage;
  // Null when no optional options are declared.
  const char* optional;
  Args args;
  // The whole expected message, or empty when the line fits.
  const char* reason;
};

// Must stay in the same namespace as MismatchCase for GoogleTest to find it.
void PrintTo(const MismatchCase& c, std::ostream* out) {
  for (const char* arg : c.args) *out << " '" << arg << "'";
}

class CommandLineMismatchTest : public testing::TestWithParam<MismatchCase> {};

TEST_P(CommandLineMismatchTest, NamesTheFault) {
  const MismatchCase& c = GetParam();
  EXPECT_EQ(c.reason, line_of(c.args).mismatch(c.usage, c.optional));
}

const char kSweepLike[] = "\n\t-t <topology dbf>\n\t-c <habitat dbf> [...]\n\t-o <out dbf>";
// -m takes one value, -l none and -e exactly two, so "-e a" can be short of a value without being
// empty.
const char kSweepOptional[] = "\n\t-m <draws>\n\t-l\n\t-e <from field> <to field>";

// The wording depends on how the count goes wrong. Two values after one -t name the surplus "b",
// while two separate -t name the repetition, as "twice" or, for three, by number. No value at all
// gives "needs a value", but one of the two for -e gives "needs more values". Leading values have
// no option name, so their messages show the placeholders alone. A line feed, code 10, is shown as
// \x0A.
INSTANTIATE_TEST_SUITE_P(
    Reasons, CommandLineMismatchTest,
    testing::Values(
        MismatchCase{kSweepLike, kSweepOptional, {"-t", "t", "-c", "c", "-o", "o"}, ""},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "c", "d", "-o", "o", "-m", "5", "-l", "-e", "a", "b"},
                     ""},
        // An unknown option is named before anything it may have caused.
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"--input", "t", "-c", "c", "-o", "o"},
                     "unknown option --input"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "c", "-o", "o", "-x", "-y"},
                     "unknown option -x"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"t.dbf", "-t", "t", "-c", "c", "-o", "o"},
                     "unexpected \"t.dbf\" before the first option"},
        // Faults of the given options, in the order they were written.
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-o", "o", "-t", "a", "-c", "c", "-t", "b"},
                     "-t given twice"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "a", "-t", "b", "-t", "c", "-c", "c", "-o", "o"},
                     "-t given 3 times"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "a", "b", "-c", "c", "-o", "o"},
                     "unexpected \"b\" after -t <topology dbf>"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "c", "-o", "o", "-l", "x"},
                     "unexpected \"x\" after -l"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "-c", "c", "-o", "o"},
                     "-t needs a value: -t <topology dbf>"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "-o", "o"},
                     "-c needs a value: -c <habitat dbf> [...]"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "c", "-o", "o", "-e", "a"},
                     "-e needs more values: -e <from field> <to field>"},
        MismatchCase{kSweepLike,
                     kSweepOptional,
                     {"-t", "t", "-c", "c", "-o", "o", "-m"},
                     "-m needs a value: -m <draws>"},
        // Then the required options left out, in the order of the usage text.
        MismatchCase{
            kSweepLike, kSweepOptional, {"-t", "t", "-m", "5"}, "missing -c <habitat dbf> [...]"},
        MismatchCase{kSweepLike, nullptr, {}, "missing -t <topology dbf>"},
        // Values that stand before every option.
        MismatchCase{
            "\n\t<out dbf> <in dbf> [...]", nullptr, {}, "missing <out dbf> <in dbf> [...]"},
        MismatchCase{"\n\t<out dbf> <in dbf> [...]",
                     nullptr,
                     {"a"},
                     "too few arguments: <out dbf> <in dbf> [...]"},
        MismatchCase{"\n\t<dbf>", nullptr, {"a", "b"}, "unexpected \"b\" after <dbf>"},
        // Control characters shown, so that the message stays one line.
        MismatchCase{
            "\n\t<dbf>", nullptr, {"a", "b\nc\x1b"}, "unexpected \"b\\x0Ac\\x1B\" after <dbf>"},
        MismatchCase{"\n\t<dbf>", nullptr, {"a", "-\tx"}, "unknown option -\\x09x"}));
