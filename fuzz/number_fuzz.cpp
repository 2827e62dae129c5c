// Fuzz target for number texts. Any bytes read as a field; and a value from
// the input, written in an N and an F field of a width and decimal count
// from the input, reads back as that value rounded to the field.
//
// Input: byte 0 width, byte 1 decimal count, byte 2 bit 0 picks the value
// (set: the next 8 bytes as a double; clear: the number the rest forms).
#include <stddef.h>
#include <stdint.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbf/number_text.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// read_number against strtod in the C locale, where their grammars agree:
// strtod also takes hexadecimal, inf and nan.
void check_reading(const char* text, size_t size) {
  const double value = read_number(text, size);
  const std::string terminated(text, size);
  char* end = nullptr;
  const double expected = std::strtod(terminated.c_str(), &end);
  for (const char* p = terminated.c_str(); p != end; ++p)
    if (std::strchr("xXiInN", *p) != nullptr) return;
  require(std::memcmp(&value, &expected, sizeof value) == 0 || (value == 0 && expected == 0));
}

// The number of characters of the N text of finite x, without the field.
int fixed_length(double rounded, bool negative, int decimals) {
  char digits[400];
  const int n = rounded == 0 ? 0 : std::snprintf(digits, sizeof digits, "%.0f", rounded);
  const int int_len = n > decimals ? n - decimals : 0;
  return (negative ? 1 : 0) + (int_len > 0 ? int_len : (decimals == 0 ? 1 : 0)) +
         (decimals > 0 ? decimals + 1 : 0);
}

void check_fixed(double x, int width, int decimals) {
  char field[256];
  format_number(x, 'N', width, decimals, field);
  const std::string text(field, size_t(width));
  const double p = std::pow(10.0, decimals);
  const double rounded = std::floor(std::fabs(x) * p + 0.5);
  if (text == std::string(size_t(width), '*')) {
    // Stars only for a text that does not fit.
    require(!std::isfinite(rounded) || fixed_length(rounded, x < 0, decimals) > width);
    return;
  }
  require(std::isfinite(rounded) && fixed_length(rounded, x < 0, decimals) <= width);
  // Blanks, then [-]digits[.decimals digits].
  size_t i = text.find_first_not_of(' ');
  require(i != std::string::npos);
  if (text[i] == '-') ++i;
  const size_t point = text.find('.');
  require(decimals == 0 ? point == std::string::npos : point == size_t(width - decimals - 1));
  for (; i < text.size(); ++i) require((text[i] >= '0' && text[i] <= '9') || i == point);

  const double back = read_number(field, size_t(width));
  const double expected = (x < 0 ? -1 : 1) * (rounded / p);
  if (decimals <= 22)
    require(back == expected);  // exact powers of ten: one rounding each way
  else
    require(std::fabs(back - expected) <= std::fabs(expected) * 1e-15);
}

void check_exponent(double x, int width) {
  char field[256];
  format_number(x, 'F', width, 0, field);
  const std::string text(field, size_t(width));
  const int k = width - (x < 0 ? 8 : 7);
  if (!std::isfinite(x) || k < 0) {
    require(text == std::string(size_t(width), '*'));
    return;
  }
  // [-]D.<k digits>E±ddd
  size_t i = x < 0 ? 1 : 0;
  require(x >= 0 || text[0] == '-');
  require(text[i] >= '0' && text[i] <= '9' && text[i + 1] == '.');
  for (size_t j = i + 2; j < i + 2 + size_t(k); ++j) require(text[j] >= '0' && text[j] <= '9');
  const size_t e = i + 2 + size_t(k);
  require(text[e] == 'E' && (text[e + 1] == '+' || text[e + 1] == '-'));
  for (size_t j = e + 2; j < text.size(); ++j) require(text[j] >= '0' && text[j] <= '9');

  // The text's value is within half a unit of its last digit of x (ten
  // times that for a mantissa below 1) and the precision of a double. It is
  // taken in long double: rounded up, the largest doubles exceed the range.
  const long double value = std::strtold(text.c_str(), nullptr);
  const long double tolerance = std::fabs(x) * (5 * std::pow(10.0L, -k) + 1e-15L) + 1e-323L;
  require(std::fabs(value - x) <= tolerance);
  check_reading(field, size_t(width));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_reading(reinterpret_cast<const char*>(data), size);
  if (size < 3) return 0;
  const int width = data[0];
  const int decimals = data[1];
  double x;
  if (data[2] & 1) {
    if (size < 11) return 0;
    std::memcpy(&x, data + 3, sizeof x);
  } else {
    x = read_number(reinterpret_cast<const char*>(data + 3), size - 3);
  }
  check_fixed(x, width, decimals);
  check_exponent(x, width);
  return 0;
}
