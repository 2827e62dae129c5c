/*
 * Compares the output of both JSON writers with exact expected texts, and also parses finite
 * numbers back to the value they came from.
 */
#include "report/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string json_string(const std::string& text) {
  std::string out;
  append_json_string(text, out);
  return out;
}

TEST(JsonTextTest, StringsAreAsciiWithoutMarkup) {
  // Backslashes in the expected texts are doubled, so they match the escapes character by
  // character. The case with an embedded NUL passes its length explicitly, since construction from
  // the bare literal would stop after the first letter.
  const std::pair<std::string, std::string> cases[] = {
      {"baseline", "\"baseline\""},
      {"", "\"\""},
      // Nothing that ends the script element or starts markup.
      {"</script><img src=x onerror=alert(1)>",
       "\"\\u003c/script\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
      {"a&b 'c' \"d\" \\e", "\"a\\u0026b \\u0027c\\u0027 \\u0022d\\u0022 \\u005ce\""},
      {"line\nfeed\t\x01", "\"line\\u000afeed\\u0009\\u0001\""},
      // UTF-8, and bytes that are no UTF-8 read as Latin-1.
      {"Fl\xC3\xBC"
       "ss",
       "\"Fl\\u00fcss\""},
      {"Fl\xFC"
       "ss",
       "\"Fl\\u00fcss\""},
      {"\xE2\x80\xA8", "\"\\u2028\""},
      {"\xF0\x9F\x90\x9F", "\"\\ud83d\\udc1f\""},
      // Overlong, surrogate and cut sequences are no UTF-8.
      {"\xC0\xBC", "\"\\u00c0\\u00bc\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"ab\xE2\x80", "\"ab\\u00e2\\u0080\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(json_string(text), expected) << text;
}

TEST(JsonTextTest, NumbersReadBackExactly) {
  // The cases cover values for which 15 digits are enough, such as 0.1, and values that need all
  // 17, such as 0.30000000000000004.
  const std::pair<double, std::string> cases[] = {
      {0, "0"},           {0.1, "0.1"},       {-12.375, "-12.375"},
      {1e300, "1e+300"},  {907.1, "907.1"},   {0.30000000000000004, "0.30000000000000004"},
      {100000, "100000"}, {1e-5, "1e-05"},    {123456789012345678.0, "1.2345678901234568e+17"},
      {NAN, "null"},      {INFINITY, "null"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    append_json_g_round_trip(value, out);
    EXPECT_EQ(out, expected);
    // The null written for NaN and infinity is not a number to strtod, so those cases are checked
    // by their text alone.
    if (std::isfinite(value)) {
      EXPECT_EQ(std::strtod(out.c_str(), nullptr), value);
    }
  }
}

}  // namespace
