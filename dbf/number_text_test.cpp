/*
 * Checks the number texts in two ways: tables that pair a value or text with its exact result, and
 * a seeded run that compares writing, reading and through_field with each other and with the
 * rounding formula. The tables pin single edges, such as ties, carries and widths one character
 * short; the seeded run covers combinations of value, width and decimals. Two small helpers turn
 * the buffer interface into strings. The locale test changes a setting of the whole process, so it
 * has to put the old one back on each way out.
 */
#include "dbf/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The field starts as question marks, so a byte that format_number leaves unwritten shows up in
// the comparison. Width 0 gives an empty string, in which nothing may be written.
std::string format(double value, char type, int width, int decimals) {
  std::string field(size_t(width), '?');
  format_number(value, type, width, decimals, &field[0]);
  return field;
}

// Passes the size along, so a NUL byte inside text reaches read_number as an ordinary character.
double read(const std::string& text) { return read_number(text.data(), text.size()); }

// The text comes from floor(|x| * 10^d + 0.5): 12.375 with two decimals gives 1238, hence "12.38".
// For 1.005 the product falls just short of 100.5, so the floor is 100 and the text "1.00". The
// values from 2^64 up leave the 64-bit path and have their digits printed by snprintf.
TEST(NumberTextTest, FixedPoint) {
  const struct {
    double value;
    int width, decimals;
    const char* expected;
  } cases[] = {
      {12.375, 9, 2, "    12.38"},
      {0.25, 9, 2, "      .25"},  // no digit before the point
      {-0.5, 9, 2, "     -.50"},
      {10000000, 9, 2, "*********"},  // 10000000.00 has 11 characters
      {0, 9, 0, "        0"},
      {-0.25, 9, 0, "       -0"},  // the sign of the value, not of the text
      {-0.001, 5, 2, " -.00"},
      {-0.0, 5, 2, "  .00"},
      {1e-300, 5, 2, "  .00"},
      // Half up, never to even.
      {0.5, 1, 0, "1"},
      {2.5, 1, 0, "3"},
      {-2.5, 2, 0, "-3"},
      {0.125, 4, 2, " .13"},
      {1.005, 5, 2, " 1.00"},  // the double lies below 1.005
      // Width limits.
      {999999.99, 9, 2, "999999.99"},
      {999999.995, 9, 2, "*********"},  // rounds to 1000000.00
      {-99999.99, 9, 2, "-99999.99"},
      {-999999.99, 9, 2, "*********"},
      {9.4, 1, 0, "9"},
      {9.5, 1, 0, "*"},
      {0.5, 4, 3, ".500"},
      {0.5, 3, 3, "***"},
      // Past 32 and 64 bits only the width decides.
      {50000000.25, 16, 2, "     50000000.25"},
      {2147483647.5, 12, 0, "  2147483648"},
      {-4294967296.125, 16, 2, "  -4294967296.13"},
      {18446744073709551616.0, 20, 0, "18446744073709551616"},
      {1e20, 22, 0, " 100000000000000000000"},
      {1e20, 20, 0, "********************"},
      {kNaN, 5, 2, "*****"},
      {kInf, 5, 0, "*****"},
      {-kInf, 5, 0, "*****"},
      {1.5, 0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, format(c.value, 'N', c.width, c.decimals))
        << c.value << " in N " << c.width << " " << c.decimals;
  EXPECT_EQ("  1.5", format(1.5, 'C', 5, 1)) << "other letters are written as N";
}

// A positive value has width - 7 fraction digits, a negative one width - 8, which is why 5 fits in
// width 7 and -5 needs 8. Up to 17 fraction digits are made from a rounded integer: 9.999996 in
// width 12 gives 1000000, one digit too many, so the text becomes 1.00000 with the exponent raised
// to 1. The widths 30, 40 and 100 take the other path, through snprintf.
TEST(NumberTextTest, Exponent) {
  const struct {
    double value;
    int width;
    std::string expected;
  } cases[] = {
      {250, 12, "2.50000E+002"},
      {0.125, 12, "0.12500E+000"},  // e = 0: the mantissa below 1
      {0.05, 12, "0.50000E-001"},
      {-0.5, 12, "-0.5000E+000"},
      {0, 12, "0.00000E+000"},
      {-1e-5, 12, "-1.0000E-005"},
      {5, 7, "5.E+000"},
      {5, 6, "******"},
      {-5, 7, "*******"},
      {-5, 8, "-5.E+000"},
      {1234.5, 12, "1.23450E+003"},
      {1234.5, 11, "1.2345E+003"},
      {1234.25, 10, "1.234E+003"},
      {10584.5, 11, "1.0585E+004"},  // a decimal tie goes up
      // Carries: into the digits before, out of the leading digit.
      {1.99996, 11, "2.0000E+000"},
      {9.999996, 12, "1.00000E+001"},
      {-99999.95, 12, "-1.0000E+005"},
      {0.99999996, 12, "1.00000E+000"},
      {999.9999999999999, 12, "1.00000E+003"},
      // The ends of the double range.
      {1.7976931348623157e308, 12, "1.79769E+308"},
      {2.2250738585072014e-308, 12, "0.22251E-307"},
      {1e-309, 12, "1.00000E-309"},
      {5e-324, 12, "0.49407E-323"},
      {kNaN, 12, "************"},
      {kInf, 12, "************"},
      {-kInf, 12, "************"},
      // Wide fields: the exact digits of the double, rounded half up.
      {250, 30, "2.50000000000000000000000E+002"},
      {1.0 / 3, 40, "0.333333333333333314829616256247391E+000"},
      {1.5, 100, "1.5" + std::string(92, '0') + "E+000"},
  };
  // The 3 decimals have no effect here: format_number hands only the width on for F.
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, format(c.value, 'F', c.width, 3)) << c.value << " in F " << c.width;
}

// Results are compared exactly, with no tolerance. Several texts are chosen to miss the fast path:
// "1e23" needs a power above 10^22, and "9007199254740993" is 2^53 + 1, a tie that goes to the
// even neighbour 2^53. For "1e400" from_chars leaves 0 behind, which a positive power of ten turns
// into infinity, while "1e-400" stays 0.
TEST(NumberTextTest, Reading) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"   12.500", 12.5},
      {"1.5E+002", 150},
      {"*********", 0},
      {"         ", 0},
      {"", 0},
      {" \t\n\v\f\r7", 7},
      {"+3", 3},
      {"-3", -3},
      {".5", 0.5},
      {"5.", 5},
      {"-.5e1", -5},
      {"2e-3", 0.002},
      // The longest valid prefix.
      {"1e", 1},
      {"1e+", 1},
      {"1.5e3x", 1500},
      {"12abc", 12},
      {"1,5", 1},
      {"1 2", 1},
      {"1..5", 1},
      {"1e5e5", 100000},
      {"0x1A", 0},
      // No digits: 0.
      {".", 0},
      {"-", 0},
      {"+.e5", 0},
      {"--1", 0},
      {"+-1", 0},
      {"- 1", 0},
      {"inf", 0},
      {"-infinity", 0},
      {"nan", 0},
      {"E5", 0},
      // Correctly rounded, also off the fast path.
      {"0.1", 0.1},
      {"1e23", 1e23},
      {"9007199254740993", 9007199254740992.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.00000000000000000000000000000000000001", 1e-38},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"4.9e-324", 4.9406564584124654e-324},
      {"1e-400", 0},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e99999999999", kInf},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, read(c.text)) << '"' << c.text << '"';
  EXPECT_EQ(123, read_number("12345", 3)) << "reads no further than its size";
  // The literal is split because "\05" would be a single octal escape. The NUL byte is no digit,
  // so the number ends there with 5 unread.
  EXPECT_EQ(1, read(std::string("1\0"
                                "5",
                                3)));
}

// The decimal point is '.' whatever the locale.
TEST(NumberTextTest, LocaleWithDecimalComma) {
  const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "nl_NL.UTF-8", "de_DE",      "fr_FR"};
  // Copied into a string, because a later setlocale call may overwrite the text its result points
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* found = nullptr;
  for (const char* name : comma_locales) {
    // A locale that can be set is not enough: the test proves something only if the decimal point
    // really is a comma.
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      found = name;
      break;
    }
  }
  // The old locale is restored first, since both FAIL and GTEST_SKIP return from the test at once.
  // With COHO_REQUIRE_PEERS=1 a missing locale counts as a failure, so that such a run cannot pass
  // without this check.
  if (found == nullptr) {
    std::setlocale(LC_ALL, saved.c_str());
    const char* required = std::getenv("COHO_REQUIRE_PEERS");
    if (required != nullptr && std::string(required) == "1")
      FAIL() << "no locale with a decimal comma installed and COHO_REQUIRE_PEERS=1";
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  // These are EXPECT and not ASSERT checks, so a failure still reaches the line that restores the
  // locale.
  EXPECT_EQ(12.5, read("12.5"));
  EXPECT_EQ(12, read("12,5"));
  EXPECT_EQ(0.1, read("0.1000000000000000000000001"));  // off the fast path
  EXPECT_EQ("    12.38", format(12.375, 'N', 9, 2));
  // This width goes through snprintf, which writes the comma of the locale; format_exponent copies
  // the digits on either side of it and sets the point itself.
  EXPECT_EQ("0.333333333333333314829616256247391E+000", format(1.0 / 3, 'F', 40, 0));
  std::setlocale(LC_ALL, saved.c_str());
}

// Values of many sizes, in random fields: N text reads back as the value
// rounded half up to its decimals, F text within its last digit.
TEST(NumberTextTest, SeededRoundTrips) {
  // The seed is fixed so that a failure can be repeated.
  std::mt19937_64 random(20240611);
  auto value = [&random]() {
    const double sign = random() % 2 ? -1 : 1;
    switch (random() % 4) {
      case 0:  // short decimals, ties included
        return sign * double(random() % 20000001) / std::pow(10.0, double(random() % 9));
      // The shift leaves 53 bits, which a double holds exactly, so ldexp only moves the exponent.
      case 1:  // any magnitude
        return sign * std::ldexp(double(random() >> 11), int(random() % 200) - 150);
      case 2:  // halves
        return sign * (double(random() % 100000) + 0.5) / std::pow(10.0, double(random() % 5));
      default:  // any bit pattern
        // Random bits can also form NaN, infinity and subnormal values.
        uint64_t bits = random();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
  };
  for (int i = 0; i < 200000; ++i) {
    const double x = value();
    // Decimals run from 0 to 12 and widths from 1 to 29, so fields too narrow for their decimals
    // occur as well.
    const int d = int(random() % 13);
    const int w = int(random() % 30) + 1;
    const std::string n = format(x, 'N', w, d);
    const double back = through_field(x, 'N', w, d), text_back = read(n);
    // Compares the bytes because == takes -0.0 and 0.0 as equal: -0.25 without decimals is written
    // "-0", and through_field must return the negative zero too.
    EXPECT_EQ(0, std::memcmp(&back, &text_back, sizeof back)) << "through_field " << back;
    SCOPED_TRACE(std::to_string(x) + " N " + std::to_string(w) + " " + std::to_string(d) + " [" +
                 n + "]");
    if (n == std::string(size_t(w), '*')) {
      // Stars are wrong for a finite value below a million once the width is d + 9: a sign, seven
      // digits (999999.999 may round up to 1000000), the point and d decimals.
      EXPECT_FALSE(std::isfinite(x) == true && std::fabs(x) < 1e6 && w >= d + 9);
    } else {
      const double p = std::pow(10.0, d);
      // Both operands are exact doubles, so the division rounds once, as reading the digits does,
      // and the results can be compared for equality.
      const double rounded = std::floor(std::fabs(x) * p + 0.5) / p;
      EXPECT_EQ(x < 0 ? -rounded : rounded, read(n));
      const size_t first = n.find_first_not_of(' ');
      // Without this stop a blank field would pass the next check, as a search from npos finds
      // nothing.
      ASSERT_NE(std::string::npos, first);
      EXPECT_EQ(std::string::npos, n.find(' ', first)) << "right-aligned";
    }

    // Widths 7 to 26 give up to 19 fraction digits, enough to reach both ways of making the
    // mantissa. A negative value in width 7 gives k = -1 and must be stars.
    const int fw = int(random() % 20) + 7;
    const std::string f = format(x, 'F', fw, 0);
    SCOPED_TRACE("F " + std::to_string(fw) + " [" + f + "]");
    const int k = fw - (x < 0 ? 8 : 7);
    if (!std::isfinite(x) || k < 0) {
      EXPECT_EQ(std::string(size_t(fw), '*'), f);
      continue;
    }
    // The exponent part, such as "E+002", takes the last five characters. In width 12 a positive
    // value has its E at index 7 and its point at 7 - 5 - 1 = 1.
    const size_t e = f.size() - 5;
    EXPECT_EQ('.', f[e - size_t(k) - 1]);
    EXPECT_EQ('E', f[e]);
    EXPECT_TRUE(f[e + 1] == '+' || f[e + 1] == '-');
    EXPECT_EQ(std::string::npos, f.find_first_not_of("0123456789", e + 2));
    // Half a unit of the last digit; ten times that for a mantissa below 1.
    const double tolerance = std::fabs(x) * (5 * std::pow(10.0, -k) + 1e-15) + 5e-324;
    EXPECT_NEAR(x, read(f), tolerance);
  }
}

}  // namespace
