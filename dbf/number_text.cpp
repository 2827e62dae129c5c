#include "dbf/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbf/field_text.h"

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double power_of_ten(int e) { return e >= 0 && e <= 22 ? kExactPowers[e] : std::pow(10.0, e); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void fill_stars(char* field, int width) {
  if (width > 0) std::memset(field, '*', size_t(width));
}

// Digits of a finite, non-negative integral double: at most 309.
constexpr int kMaxIntegerDigits = 320;

// Writes the decimal digits of the integral value rounded, most significant
// first, into out; returns their count. 0 gives no digit. Values beyond 64
// bits (integers anyway) are printed exactly by snprintf.
int digits_of(double rounded, char* out) {
  if (rounded >= 18446744073709551616.0)
    return std::snprintf(out, kMaxIntegerDigits, "%.0f", rounded);
  uint64_t n = uint64_t(rounded);
  char reversed[20];
  int count = 0;
  while (n > 0) {
    reversed[count++] = char('0' + n % 10);
    n /= 10;
  }
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// Writes the two digits of v < 100 before p; returns the new start.
char* put_two_digits(char* p, unsigned v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  p -= 2;
  std::memcpy(p, kPairs + 2 * v, 2);
  return p;
}

// N: "[-]integer part[.d digits]" right-aligned in w bytes. Negative decimal
// counts (possible only through DBFTable::add_field) count as 0.
void format_fixed(double x, int w, int d, char* field) {
  if (w <= 0) return;
  if (d < 0) d = 0;
  // The point and d digits alone would not fit; this also bounds d below.
  if (!std::isfinite(x) || (d > 0 && d >= w)) return fill_stars(field, w);
  // The magnitude rounded half up to d decimals, in a wide integer, so that
  // only the field width decides between digits and stars.
  const double rounded = std::floor(std::fabs(x) * power_of_ten(d) + 0.5);
  if (!std::isfinite(rounded)) return fill_stars(field, w);
  if (rounded < 18446744073709551616.0 && w <= 40) {
    // The usual field: the text built from its last digit in a small buffer.
    char text[64];  // up to 39 decimals, the point, 20 digits and the sign
    char* const end = text + sizeof text;
    char* p = end;
    uint64_t n = uint64_t(rounded);
    // Two digits a step: the divisions form the critical path.
    int i = 0;
    for (; i + 2 <= d; i += 2, n /= 100) p = put_two_digits(p, unsigned(n % 100));
    if (i < d) {
      *--p = char('0' + n % 10);
      n /= 10;
    }
    if (d > 0) *--p = '.';
    for (; n >= 10; n /= 100)
      p = n >= 100 ? put_two_digits(p, unsigned(n % 100)) : put_two_digits(p, unsigned(n));
    if (n > 0 || (d == 0 && p == end)) *--p = char('0' + n);
    if (x < 0) *--p = '-';
    const int len = int(end - p);
    if (len > w) return fill_stars(field, w);
    std::memset(field, ' ', size_t(w - len));
    std::memcpy(field + (w - len), p, size_t(len));
    return;
  }
  char digits[kMaxIntegerDigits];
  const int n = digits_of(rounded, digits);  // integer part, then d decimals
  const int int_len = n > d ? n - d : 0;
  const int len =
      (x < 0 ? 1 : 0) + (int_len > 0 ? int_len : (d == 0 ? 1 : 0)) + (d > 0 ? d + 1 : 0);
  if (len > w) return fill_stars(field, w);

  char* p = field;
  std::memset(p, ' ', size_t(w - len));
  p += w - len;
  if (x < 0) *p++ = '-';
  if (int_len > 0) {
    std::memcpy(p, digits, size_t(int_len));
    p += int_len;
  } else if (d == 0) {
    *p++ = '0';
  }
  if (d > 0) {
    *p++ = '.';
    const int fraction_digits = n < d ? n : d;  // the rest are leading zeros
    std::memset(p, '0', size_t(d - fraction_digits));
    std::memcpy(p + (d - fraction_digits), digits + (n - fraction_digits), size_t(fraction_digits));
  }
}

// magnitude × 10^-e without overflowing the power of ten: dividing by an
// exact power where there is one, and in two steps below 1e-308.
double scale_down(double magnitude, int e) {
  if (e >= 0) return magnitude / power_of_ten(e);
  if (e >= -308) return magnitude * power_of_ten(-e);
  return magnitude * 1e308 * power_of_ten(-e - 308);
}

// F: "[-]D.<k digits>E±ddd", filling w bytes.
void format_exponent(double x, int w, char* field) {
  const bool negative = x < 0;
  if (w <= 0) return;
  if (!std::isfinite(x) || w < (negative ? 8 : 7)) return fill_stars(field, w);
  const double magnitude = std::fabs(x);
  // The exponent is the logarithm cut toward zero, so a magnitude below 1
  // has a mantissa below 1 (0.05 gives 0.5E-001).
  int e = magnitude == 0 ? 0 : int(std::trunc(std::log10(magnitude)));
  double m = scale_down(magnitude, e);
  // log10 may round to the next integer near a power of ten.
  if (magnitude >= 1 && m < 1) m = scale_down(magnitude, --e);
  if (m >= 10) m = scale_down(magnitude, ++e);
  const int k = w - (negative ? 8 : 7);  // fraction digits

  char* p = field;
  if (negative) *p++ = '-';
  char* lead = p;          // the mantissa's integer digit
  char* fraction = p + 2;  // its k fraction digits, after the point
  lead[1] = '.';
  bool round_up = false;
  if (k <= 17) {
    // m × 10^k in one rounding from |x| (exact for the usual exponents, so
    // that a decimal tie such as 1.23445 stays a tie), then rounded half up.
    const double scaled = scale_down(magnitude, e - k);
    double rounded = std::floor(scaled);
    if (scaled - rounded >= 0.5) rounded += 1;
    char digits[24];
    const int n = digits_of(rounded, digits);
    if (n > k + 1) {
      // A carry out of the leading digit (9.99995 to 10.0000) moves to the
      // next exponent.
      *lead = '1';
      std::memset(fraction, '0', size_t(k));
      ++e;
    } else {
      const int zeros = k + 1 - n;  // a mantissa below 1
      char all[24];
      std::memset(all, '0', size_t(zeros));
      std::memcpy(all + zeros, digits, size_t(n));
      *lead = all[0];
      std::memcpy(fraction, all + 1, size_t(k));
    }
  } else {
    // Wide fields: the exact expansion of m, which ends within 60 fraction
    // digits since m >= 2^-4, cut after k digits and rounded half up.
    constexpr int kExact = 64;
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.*f", kExact, m);  // "D.<64 digits>"
    *lead = exact[0];
    const int copied = k < kExact ? k : kExact;
    std::memcpy(fraction, exact + 2, size_t(copied));
    std::memset(fraction + copied, '0', size_t(k - copied));
    round_up = k < kExact && exact[2 + k] >= '5';
  }
  if (round_up) {
    // The carry runs into the digits before; out of the leading digit it
    // moves to the next exponent.
    char* q = fraction + k;
    while (q != fraction && *(q - 1) == '9') *--q = '0';
    if (q != fraction) {
      ++*(q - 1);
    } else if (*lead != '9') {
      ++*lead;
    } else {
      *lead = '1';
      ++e;
    }
  }
  if (e > 999 || e < -999) return fill_stars(field, w);

  p = fraction + k;
  *p++ = 'E';
  *p++ = e >= 0 ? '+' : '-';
  const int a = e >= 0 ? e : -e;
  *p++ = char('0' + a / 100);
  *p++ = char('0' + a / 10 % 10);
  *p++ = char('0' + a % 10);
}

// The fixed-width texts of N fields, 8 bytes a step. A byte is the lowest
// of a word's when loaded: the loads below read memory in little-endian order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

constexpr uint64_t kOnes = 0x0101010101010101;  // 1 in every byte

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// 0x80 in each byte of v that is 0, nothing elsewhere (no false positives:
// no carry crosses a byte).
uint64_t zero_bytes(uint64_t v) {
  const uint64_t low7 = 0x7F * kOnes;
  return ~(((v & low7) + low7) | v | low7);
}

// Whether all 8 bytes of v are digits '0' to '9'.
bool eight_digits(uint64_t v) {
  return ((v & 0xF0 * kOnes) | (((v + 0x06 * kOnes) & 0xF0 * kOnes) >> 4)) == 0x33 * kOnes;
}

// The number that 8 digit bytes form, the first (lowest) byte the most
// significant: pairs, then quadruples, then the whole in three multiplies.
uint64_t eight_digit_value(uint64_t v) {
  v -= 0x30 * kOnes;
  v = v * 10 + (v >> 8);  // each even byte: a pair's value
  const uint64_t pairs = 0x000000FF000000FF;
  v = ((v & pairs) * (100 + (uint64_t(1000000) << 32)) +
       ((v >> 16) & pairs) * (1 + (uint64_t(10000) << 32))) >>
      32;
  return v;
}

// The value of the digits [begin, end), 0 < end - begin <= 8, reading no byte
// before text; false when one is no digit.
bool digit_chunk(const char* text, const char* begin, const char* end, uint64_t* value) {
  const int k = int(end - begin);
  if (end - 8 < text) {
    uint64_t n = 0;
    for (const char* p = begin; p < end; ++p) {
      if (!is_digit(*p)) return false;
      n = n * 10 + uint64_t(*p - '0');
    }
    *value = n;
    return true;
  }
  // The k digits are the highest bytes of the word ending at end; the bytes
  // below them become leading zeros.
  uint64_t v = load8(end - 8);
  if (k < 8) {
    const uint64_t below = (uint64_t(1) << (8 * (8 - k))) - 1;
    v = (v & ~below) | (0x30 * kOnes & below);
  }
  if (!eight_digits(v)) return false;
  *value = eight_digit_value(v);
  return true;
}

// The value of the digits [begin, end), end - begin <= 19; false when one is
// no digit.
bool digits_value(const char* text, const char* begin, const char* end, uint64_t* value) {
  uint64_t n = 0;
  const char* p = begin;
  const int first = int((end - begin) % 8);
  if (first > 0) {
    if (!digit_chunk(text, p, p + first, &n)) return false;
    p += first;
  }
  for (; p < end; p += 8) {
    uint64_t chunk;
    if (!digit_chunk(text, p, p + 8, &chunk)) return false;
    n = n * 100000000 + chunk;
  }
  *value = n;
  return true;
}

// The fast path of scan_number, for the usual N field text: blanks, an
// optional sign, digits with at most one point (19 digits at most, some
// before or after it), then only padding. The mantissa is the same integer
// and the power of ten the same exact double as on the general path, so
// the one correctly rounded division gives the same bits.
inline bool scan_fixed(const char* text, size_t size, NumberScan* scan) {
  if (!kLittleEndian || size < 8 || size > 64) return false;
  const char* last = text + size;  // the end of the text without its padding
  while (last > text && is_padding(last[-1])) --last;
  if (last - text < 8) return false;
  const char* p = text;
  for (; p + 8 <= last; p += 8) {
    const uint64_t other = load8(p) ^ (' ' * kOnes);
    if (other != 0) {
      p += __builtin_ctzll(other) >> 3;
      break;
    }
  }
  while (p < last && *p == ' ') ++p;
  bool negative = false;
  if (p < last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (last - p > 20) return false;
  // The point: within the last 8 bytes in the usual field, else before.
  const char* point = nullptr;
  const uint64_t points = zero_bytes(load8(last - 8) ^ ('.' * kOnes));
  if (points != 0) {
    point = last - 8 + ((63 - __builtin_clzll(points)) >> 3);
    if (point < p) point = nullptr;
  }
  if (point == nullptr) {
    for (const char* q = p; q < last - 8; ++q)
      if (*q == '.') point = q;
  }
  const char* integer_end = point != nullptr ? point : last;
  const char* fraction = point != nullptr ? point + 1 : last;
  const int integer_digits = int(integer_end - p);
  const int fraction_digits = int(last - fraction);
  if (integer_digits + fraction_digits == 0 || integer_digits + fraction_digits > 19) return false;
  uint64_t integer = 0, decimals = 0;
  if (integer_digits > 0 && !digits_value(text, p, integer_end, &integer)) return false;
  if (fraction_digits > 0 && !digits_value(text, fraction, last, &decimals)) return false;
  const uint64_t mantissa = integer * uint64_t(kExactPowers[fraction_digits]) + decimals;
  if (mantissa > (uint64_t(1) << 53)) return false;
  double value = double(mantissa);
  value = fraction_digits == 0 ? value * kExactPowers[0] : value / kExactPowers[fraction_digits];
  *scan = {negative ? -value : value, size_t(last - text)};
  return true;
}

}  // namespace

bool scan_fixed_number(const char* text, size_t size, NumberScan* scan) {
  return scan_fixed(text, size, scan);
}

double read_number(const char* text, size_t size) {
  NumberScan scan;
  if (scan_fixed(text, size, &scan)) return scan.value;
  return scan_number_general(text, size).value;
}

NumberScan scan_number(const char* text, size_t size) {
  NumberScan scan;
  if (scan_fixed(text, size, &scan)) return scan;
  return scan_number_general(text, size);
}

NumberScan scan_number_general(const char* text, size_t size) {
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
  if (!any_digit) return {0, 0};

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
  if (significant <= 19 && mantissa <= (uint64_t(1) << 53) && total >= -22 && total <= 22) {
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
  return {negative ? -value : value, size_t(p - text)};
}

int fixed_text_length(double x, int d) {
  if (!std::isfinite(x)) return 0;
  if (d < 0) d = 0;
  const double rounded = std::floor(std::fabs(x) * power_of_ten(d) + 0.5);
  if (!std::isfinite(rounded)) return kMaxIntegerDigits + d + 2;
  char digits[kMaxIntegerDigits];
  const int n = digits_of(rounded, digits);
  const int int_len = n > d ? n - d : 0;
  return (x < 0 ? 1 : 0) + (int_len > 0 ? int_len : (d == 0 ? 1 : 0)) + (d > 0 ? d + 1 : 0);
}

void format_number(double value, char type, int width, int decimals, char* field) {
  if (type == 'F')
    format_exponent(value, width, field);
  else
    format_fixed(value, width, decimals, field);
}

double through_field(double value, char type, int width, int decimals) {
  // The N text of format_fixed: "[-]<integer digits>[.<decimals digits>]",
  // the integer part left out when it is 0 and there are decimals.
  if (type != 'F' && width > 0 && width <= 40 && decimals >= 0 && decimals <= 22 &&
      decimals < width && std::isfinite(value)) {
    const double scale = power_of_ten(decimals);
    const double rounded = std::floor(std::fabs(value) * scale + 0.5);
    if (rounded < 9007199254740992.0) {  // 2^53: every integer below is exact
      int digits = 0;
      for (uint64_t n = uint64_t(rounded); n > 0; n /= 10) ++digits;
      int integer_digits = digits > decimals ? digits - decimals : 0;
      if (decimals == 0 && integer_digits == 0) integer_digits = 1;
      const int length = (value < 0 ? 1 : 0) + integer_digits + (decimals > 0 ? decimals + 1 : 0);
      if (length > width) return 0;  // stars
      // Correctly rounded division, as reading the digits is.
      const double magnitude = rounded / scale;
      return value < 0 ? -magnitude : magnitude;
    }
  }
  char text[kMaxIntegerDigits + 64];
  if (width < 0 || width > int(sizeof text)) {
    std::string buffer(size_t(width > 0 ? width : 0), ' ');
    format_number(value, type, width, decimals, buffer.data());
    return read_number(buffer.data(), buffer.size());
  }
  format_number(value, type, width, decimals, text);
  return read_number(text, size_t(width));
}
