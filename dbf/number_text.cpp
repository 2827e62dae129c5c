#include "dbf/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double power_of_ten(int e) {
  return e >= 0 && e <= 22 ? kExactPowers[e] : std::pow(10.0, e);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void fill_stars(char* field, int width) {
  if (width > 0) std::memset(field, '*', size_t(width));
}

// Writes the decimal digits of n, most significant first, into out; returns
// their count. n = 0 gives no digit.
int digits_of(uint64_t n, char* out) {
  char reversed[20];
  int count = 0;
  while (n > 0) {
    reversed[count++] = char('0' + n % 10);
    n /= 10;
  }
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// The digits of the rounded magnitude, which may exceed 64 bits: either
// written from a 64-bit integer or, for a larger double (an integer anyway),
// printed exactly.
std::string magnitude_digits(double rounded) {
  char buffer[400];
  if (rounded < 18446744073709551616.0) {
    int n = digits_of(uint64_t(rounded), buffer);
    return std::string(buffer, size_t(n));
  }
  int n = std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  return std::string(buffer, size_t(n));
}

void format_fixed(double x, int w, int d, char* field) {
  if (!std::isfinite(x)) return fill_stars(field, w);
  // The magnitude rounded half up to d decimals; a wide integer, so that
  // only the field width decides between digits and stars.
  const double rounded = std::floor(std::fabs(x) * power_of_ten(d) + 0.5);
  if (!std::isfinite(rounded)) return fill_stars(field, w);
  std::string digits = magnitude_digits(rounded);
  // digits holds the integer part followed by the last d digits.
  if (int(digits.size()) < d) digits.insert(0, size_t(d) - digits.size(), '0');
  std::string text;
  if (x < 0) text += '-';
  const size_t int_len = digits.size() - size_t(d);
  if (int_len > 0)
    text.append(digits, 0, int_len);
  else if (d == 0)
    text += '0';
  if (d > 0) {
    text += '.';
    text.append(digits, int_len, size_t(d));
  }
  if (int(text.size()) > w) return fill_stars(field, w);
  const size_t pad = size_t(w) - text.size();
  std::memset(field, ' ', pad);
  std::memcpy(field + pad, text.data(), text.size());
}

void format_exponent(double x, int w, char* field) {
  const bool negative = x < 0;
  if (!std::isfinite(x) || w < (negative ? 8 : 7)) return fill_stars(field, w);
  const double magnitude = std::fabs(x);
  // The exponent is the logarithm cut toward zero, so a magnitude below 1
  // has a mantissa below 1 (0.05 gives 0.5E-001).
  int e = magnitude == 0 ? 0 : int(std::trunc(std::log10(magnitude)));
  const double m = magnitude * power_of_ten(-e);
  const int k = w - (negative ? 8 : 7);  // fraction digits

  // The mantissa's digits, its last one rounded half up from the rest, the
  // carry running into the digits before it.
  std::string digits;
  if (k <= 17) {
    digits = magnitude_digits(std::floor(m * power_of_ten(k) + 0.5));
  } else {
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", k, m);
    for (int i = 0; i < n; ++i)
      if (buffer[i] != '.') digits += buffer[i];
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  }
  if (digits.size() < size_t(k) + 1) digits.insert(0, size_t(k) + 1 - digits.size(), '0');
  // A carry out of the leading digit (9.99995 to 10.0000) moves to the next
  // exponent.
  if (digits.size() > size_t(k) + 1) {
    digits.resize(size_t(k) + 1);
    ++e;
  }
  if (e > 999 || e < -999) return fill_stars(field, w);

  char* p = field;
  if (negative) *p++ = '-';
  *p++ = digits[0];
  *p++ = '.';
  std::memcpy(p, digits.data() + 1, size_t(k));
  p += k;
  *p++ = 'E';
  *p++ = e >= 0 ? '+' : '-';
  const int a = e >= 0 ? e : -e;
  *p++ = char('0' + a / 100);
  *p++ = char('0' + a / 10 % 10);
  *p++ = char('0' + a % 10);
}

}  // namespace

double read_number(const char* text, size_t size) {
  const char* p = text;
  const char* end = text + size;
  while (p < end && is_space(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* start = p;  // the unsigned number begins here

  // Mantissa: up to 19 significant digits gathered for the fast path.
  uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;  // power of ten applied to mantissa
  bool any_digit = false;
  for (; p < end && is_digit(*p); ++p) {
    any_digit = true;
    if (significant < 19) {
      if (mantissa != 0 || *p != '0') ++significant;
      mantissa = mantissa * 10 + uint64_t(*p - '0');
    } else {
      ++scale;
      ++significant;
    }
  }
  if (p < end && *p == '.') {
    ++p;
    for (; p < end && is_digit(*p); ++p) {
      any_digit = true;
      if (significant < 19) {
        if (mantissa != 0 || *p != '0') ++significant;
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        --scale;
      } else {
        ++significant;
      }
    }
  }
  if (!any_digit) return 0;

  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exp_negative = false;
    if (q < end && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
    if (q < end && is_digit(*q)) {
      for (; q < end && is_digit(*q); ++q)
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      if (exp_negative) exponent = -exponent;
      p = q;
    }
  }

  double value;
  const int total = scale + exponent;
  if (significant <= 19 && mantissa <= (uint64_t(1) << 53) && total >= -22 &&
      total <= 22) {
    // Exact operands and one rounding: the correctly rounded result.
    value = double(mantissa);
    value = total >= 0 ? value * kExactPowers[total] : value / kExactPowers[-total];
  } else {
    value = 0;
    std::from_chars(start, p, value, std::chars_format::general);
    // from_chars leaves value untouched on overflow; keep the sign of the
    // magnitude it stands for.
    if (value == 0 && mantissa != 0 && total > 0) value = HUGE_VAL;
  }
  return negative ? -value : value;
}

void format_number(double value, char type, int width, int decimals, char* field) {
  if (type == 'F')
    format_exponent(value, width, field);
  else
    format_fixed(value, width, decimals, field);
}
