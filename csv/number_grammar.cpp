/*
 * Decides by a single left-to-right scan whether a text is a decimal number, and works out from
 * the digit counts how many places it needs. The two other checks trim the text first; the one for
 * decimal commas swaps the comma for a point and hands the result to the same scan.
 */
#include "csv/number_grammar.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "dbf/field_text.h"

namespace {

// text without the blanks (and NUL bytes) around it (field_text.h).
std::string trimmed(const std::string& text) {
  return std::string(::trimmed(std::string_view(text)));
}

}  // namespace

bool is_number(const std::string& text, NumberShape* shape) {
  size_t i = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ') + 1;
  if (i == std::string::npos) return false;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const size_t whole_start = i;
  while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
  const size_t whole = i - whole_start;
  size_t fraction = 0;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
  }
  if (whole + fraction == 0) return false;
  long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool minus = i < end && text[i] == '-';
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits) {
      // The cap keeps the exponent from overflowing, while the loop still consumes further digits
      // so that the end check below holds.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (minus) exponent = -exponent;
  }
  // Anything left over, such as the second point of "1.2.3", makes the text no number.
  if (i != end) return false;
  if (shape != nullptr) {
    // Leading zeros of the whole part count for nothing; the exponent moves
    // the point.
    size_t skip = 0;
    while (skip < whole && text[whole_start + skip] == '0') ++skip;
    // For "12.5e-3", 2 - 3 is raised to 1 whole digit, and 1 + 3 gives 4 decimals.
    shape->whole_digits = int(std::max<long>(1, long(whole - skip) + exponent));
    shape->decimals = int(std::max<long>(0, long(fraction) - exponent));
    shape->negative = negative;
  }
  return true;
}

bool has_leading_zero(const std::string& text) {
  const std::string t = trimmed(text);
  const size_t at = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  return t.size() > at + 1 && t[at] == '0' && t[at + 1] >= '0' && t[at + 1] <= '9';
}

bool has_decimal_comma(const std::string& text) {
  const std::string t = trimmed(text);
  const size_t comma = t.find(',');
  if (comma == std::string::npos || t.find(',', comma + 1) != std::string::npos) return false;
  std::string pointed = t;
  pointed[comma] = '.';
  // The bounds come first, guarding the characters read on either side. The digits are checked
  // separately because "5." and ".5" are numbers by themselves.
  return comma > 0 && comma + 1 < t.size() && std::isdigit((unsigned char)t[comma - 1]) &&
         std::isdigit((unsigned char)t[comma + 1]) && is_number(pointed);
}
