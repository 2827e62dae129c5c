#include "dbf/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "dbf/field_text.h"

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double power_of_ten(int e) { return e >= 0 && e <= 22 ? kExactPowers[e] : std::pow(10.0, e); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the processor has SSSE3 (byte shuffles and multiply-adds of
// bytes), which faster ways of reading and writing field texts take.
bool has_ssse3() {
#if defined(__SSE2__) && defined(__GNUC__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
#else
  return false;
#endif
}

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

#if defined(__SIZEOF_INT128__) && defined(__SSE2__)
__extension__ typedef unsigned __int128 Wide;

// n / 10^d by one multiplication for every n < 10^15: the high word of n
// times the reciprocal 2^(64+s) / 10^d rounded up, 2^s <= 10^d < 2^(s+1),
// shifted right by s. Its error stays below 1/10^d since 10^15 × 10^d <
// 2^(64+s).
struct Reciprocal {
  uint64_t multiplier;
  int shift;
  uint64_t power;  // 10^d
};

constexpr Reciprocal reciprocal_of_power(int d) {
  uint64_t p = 1;
  for (int i = 0; i < d; ++i) p *= 10;
  int s = 0;
  while ((uint64_t(2) << s) <= p) ++s;
  return {uint64_t(((Wide(1) << (64 + s)) + p - 1) / p), s, p};
}

constexpr Reciprocal kReciprocals[] = {{0, 0, 1},  // no division for 0 decimals
                                       reciprocal_of_power(1),
                                       reciprocal_of_power(2),
                                       reciprocal_of_power(3),
                                       reciprocal_of_power(4),
                                       reciprocal_of_power(5),
                                       reciprocal_of_power(6),
                                       reciprocal_of_power(7),
                                       reciprocal_of_power(8)};

// The 8 digits of each of a and b, both below 10^8, leading zeros included,
// as text: a's in bytes 0 to 7, b's in bytes 8 to 15. Each number is cut in
// 4-digit halves, each half set in four 16-bit lanes and divided there by
// 1000, 100, 10 and 1 (multiplications by reciprocals), and each quotient
// less ten times the one before is a digit.
inline __m128i sixteen_digit_text(uint64_t a, uint64_t b) {
  const __m128i x = _mm_set_epi64x(int64_t(b), int64_t(a));
  // x / 10000 is (x * 0xD1B71759) >> 45 for x < 10^8.
  const __m128i high = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(int(0xD1B71759))), 45);
  const __m128i low = _mm_sub_epi32(x, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  const __m128i halves = _mm_slli_epi64(_mm_or_si128(high, _mm_slli_epi64(low, 16)), 2);
  const __m128i reciprocals = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i shifts =
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  const auto digits = [&](__m128i pair) {  // the halves of one number, 4 lanes each
    pair = _mm_unpacklo_epi16(pair, pair);
    pair = _mm_unpacklo_epi32(pair, pair);
    const __m128i leading = _mm_mulhi_epu16(_mm_mulhi_epu16(pair, reciprocals), shifts);
    const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(leading, _mm_set1_epi16(10)), 16);
    return _mm_sub_epi16(leading, tens);
  };
  const __m128i first = digits(halves);                               // a's halves, lanes 0 and 1
  const __m128i second = digits(_mm_unpackhi_epi64(halves, halves));  // b's
  return _mm_add_epi8(_mm_packus_epi16(first, second), _mm_set1_epi8('0'));
}

// What turns the leading zeros of an 8-digit integer part into blanks, the
// last of them into the sign: for a sign (0 none, 1 '-') and a count of
// zeros (0 to 8), -16 ('0' to ' ') in each of those bytes, and 13 more
// (' ' to '-') in the last of them for a '-'.
struct LeadingZeros {
  alignas(16) signed char bytes[2][9][16];
};

constexpr LeadingZeros leading_zeros() {
  LeadingZeros t{};
  for (int negative = 0; negative < 2; ++negative)
    for (int zeros = 0; zeros <= 8; ++zeros)
      for (int i = 0; i < 16; ++i)
        t.bytes[negative][zeros][i] = (signed char)((i < zeros ? '0' - ' ' : 0) * -1 +
                                                    (negative && i == zeros - 1 ? '-' - ' ' : 0));
  return t;
}
constexpr LeadingZeros kLeadingZeros = leading_zeros();

// format_fixed for the usual field, at most 8 decimals and an integer part
// below 10^8, written with a few stores that end at the field's end and may
// begin up to kFormatSpill bytes before the field: 16 blanks, the integer
// part in one word with its leading zeros blanked, the point, and the
// decimals in another word. Returns false, writing nothing, for any other
// field.
// Whether format_fixed_words may take a field of width w and decimals d.
bool takes_fixed_words(int w, int d) {
  return w >= 1 && d >= 0 && d <= 8 && w <= 24 && (d == 0 || d < w);
}

// format_fixed_words for a field that takes_fixed_words.
__attribute__((always_inline)) inline bool format_taken_field(double x, int w, int d, char* end) {
  const double y = std::fabs(x) * kExactPowers[d] + 0.5;
  if (!(y < 1e15)) return false;            // NaN, infinity, 16 digits and more
  const uint64_t n = uint64_t(int64_t(y));  // floor(y), y being positive
  uint64_t integer = n;
  uint64_t fraction = 0;
  if (d > 0) {
    const Reciprocal r = kReciprocals[d];
    integer = uint64_t((Wide(n) * r.multiplier) >> 64) >> r.shift;
    fraction = n - integer * r.power;
  }
  if (integer >= 100000000) return false;
  __m128i text = sixteen_digit_text(integer, fraction);
  // Leading zeros of the integer part: all 8 for 0, but the last when it
  // is the whole text.
  const unsigned zero_digits =
      unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))));
  // (No branch: whether the integer part is 0 changes from value to value.)
  const int zeros =
      __builtin_ctz(~zero_digits | 0x100) - int(d == 0 && (zero_digits & 0xFF) == 0xFF);
  const bool negative = x < 0;
  const int length = negative + (8 - zeros) + (d > 0 ? d + 1 : 0);
  if (negative && zeros == 0) return false;  // the sign before the word
  if (length > w) {
    std::memset(end - w, '*', size_t(w));
    return true;
  }
  // The leading zeros become blanks ('0' - 16), and the last of them the
  // sign ('-' - ' ' = 13 more).
  text = _mm_add_epi8(
      text,
      _mm_load_si128(reinterpret_cast<const __m128i*>(kLeadingZeros.bytes[int(negative)][zeros])));
  const __m128i blanks = _mm_set1_epi8(' ');
  if (d == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 24), blanks);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(end - 8), text);
    return true;
  }
  // The decimals: d digits after 8 - d zeros, which the integer part covers.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(end - 8), _mm_unpackhi_epi64(text, text));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - d - 25), blanks);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(end - d - 9), text);
  end[-d - 1] = '.';
  return true;
}

bool format_fixed_words(double x, int w, int d, char* end) {
  return takes_fixed_words(w, d) && format_taken_field(x, w, d, end);
}

// The fields of one record as format_number_fields writes them.
uint64_t format_taken_fields(const FastFormatField* fields, int count, const char* object,
                             char* record) {
  uint64_t declined = 0;
  for (int i = 0; i < count; ++i) {
    const FastFormatField& f = fields[i];
    if (!format_taken_field(*reinterpret_cast<const double*>(object + f.member), f.width,
                            f.decimals, record + f.end))
      declined |= uint64_t(1) << i;
  }
  return declined;
}
#else
bool takes_fixed_words(int, int) { return false; }
bool format_fixed_words(double, int, int, char*) { return false; }
uint64_t format_taken_fields(const FastFormatField*, int count, const char*, char*) {
  return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}
#endif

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

// The fixed-width texts of N fields, 16 bytes a step with SSE2, which every
// x86-64 processor has (and with it, words in little-endian order: a text's
// first byte is a word's lowest); elsewhere every text takes the general path.
constexpr uint64_t kOnes = 0x0101010101010101;  // 1 in every byte

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The point taken out of 16 bytes of digit values (low the first 8, high
// the last) at byte k, whose value is 0: the bytes before it move up one,
// and the first becomes a leading 0.
void take_out_point(int k, uint64_t& low, uint64_t& high) {
  if (k >= 8) {
    const uint64_t before = (uint64_t(1) << (8 * (k - 8))) - 1;
    high = (high & ~before) | (high & before) << 8 | low >> 56;
    low <<= 8;
  } else {
    const uint64_t before = (uint64_t(1) << (8 * k)) - 1;
    low = (low & ~before) | (low & before) << 8;
  }
}

// The number that 8 bytes of digit values (0 to 9) form, the first (lowest)
// byte the most significant: pairs, then quadruples, then the whole.
uint64_t eight_digit_number(uint64_t v) {
  v = v * 10 + (v >> 8);  // bytes 0, 2, 4, 6: the value of a pair
  const uint64_t pairs = 0x000000FF000000FF;
  return ((v & pairs) * (100 + (uint64_t(1000000) << 32)) +
          ((v >> 16) & pairs) * (1 + (uint64_t(10000) << 32))) >>
         32;
}

#if defined(__SSE2__)
// The fast path of scan_number, for the usual N field text: blanks, an
// optional sign, digits with at most one point, all within the last 16
// bytes, then only padding. The 16 bytes are classified at once, the point taken
// out and the digits converted 8 at a time. The
// mantissa is the integer the general path gathers and the power of ten the
// same exact double, so its one correctly rounded division gives the same
// bits.
inline bool scan_fixed(const char* text, size_t size, NumberScan* scan) {
  const char* last = text + size;  // the end of the text without its padding
  while (last > text && is_padding(last[-1])) --last;
  const size_t n = size_t(last - text);
  if (n < 8) return false;
  // Bytes [last - 16, last), a text shorter than 16 bytes taken as led by
  // blanks; no byte before text is read.
  __m128i x;
  if (n >= 16) {
    for (const char* p = text; p < last - 16; ++p)
      if (*p != ' ') return false;
    x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16));
  } else {
    uint64_t low = ' ' * kOnes;
    if (n > 8) {
      const int missing = int(16 - n);  // 1 to 7 bytes before the text
      low = (load8(text) << (8 * missing)) | (low >> (8 * (8 - missing)));
    }
    x = _mm_set_epi64x(int64_t(load8(last - 8)), int64_t(low));
  }
  const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
  if (blanks == 0xFFFF) return false;
  int start = __builtin_ctz(~blanks);  // the first byte after the blanks
  const char sign = last[start - 16];
  const bool negative = sign == '-';
  if (negative || sign == '+') ++start;
  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const unsigned digits = unsigned(_mm_movemask_epi8(is_digit));
  const unsigned points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))));
  // Digits and one point at most fill the bytes from start.
  if ((digits | points) != (0xFFFFu << start & 0xFFFFu) || (points & (points - 1)) != 0 ||
      digits == 0)
    return false;
  // Digit values, 0 for every other byte.
  const __m128i number = _mm_and_si128(values, is_digit);
  uint64_t low = uint64_t(_mm_cvtsi128_si64(number));
  uint64_t high = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(number, number)));
  int fraction_digits = 0;
  if (points != 0) {
    const int k = __builtin_ctz(points);
    fraction_digits = 15 - k;
    take_out_point(k, low, high);
  }
  const uint64_t mantissa = eight_digit_number(low) * 100000000 + eight_digit_number(high);
  if (mantissa > (uint64_t(1) << 53)) return false;
  double value = double(mantissa);
  value = fraction_digits == 0 ? value * kExactPowers[0] : value / kExactPowers[fraction_digits];
  *scan = {negative ? -value : value, n};
  return true;
}
#else
inline bool scan_fixed(const char*, size_t, NumberScan*) { return false; }
#endif

}  // namespace

FieldTextReader::FieldTextReader(int width, int decimals, bool ssse3) {
  form_.width = width >= 1 && width <= 16 && decimals >= 0 && decimals <= 15 ? width : 0;
  form_.decimals = decimals;
  const int point = form_.decimals > 0 ? 15 - form_.decimals : -1;  // the byte of the point
  for (int i = 0; i < 16; ++i) {
    const bool own = i >= 16 - form_.width;
    form_.keep[i] = own ? 0xFF : 0;
    form_.fill[i] = own ? 0 : ' ';
    // The bytes up to the point move up one over it, a 0 (0x80) first.
    form_.squeeze[i] = (unsigned char)(i > point ? i : i == 0 ? 0x80 : i - 1);
  }
#if defined(__SSE2__) && defined(__GNUC__)
  form_.ssse3 = ssse3 && has_ssse3();
#endif
}

#if defined(__SSE2__)
namespace {

// The classification of a field's last 16 bytes, those before the field
// (keep 0) taken as blanks (fill): whether they are blanks from the first
// byte on, then at most a minus, then digits with the point at byte point
// (none for -1), a digit last; then their digit values, 0 in every other
// byte, in *number and the sign in *negative.
inline bool classify_field(const char* last16, const unsigned char* keep, const unsigned char* fill,
                           int point, __m128i* number, bool* negative) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last16));
  x = _mm_or_si128(_mm_and_si128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep))),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(fill)));
  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const unsigned digits = unsigned(_mm_movemask_epi8(is_digit));
  const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
  const unsigned points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))));
  const unsigned minus = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('-'))));
  const unsigned after_blanks = blanks + 1;  // one bit: blanks run from byte 0
  if (points != (point >= 0 ? 1u << point : 0) || (blanks & after_blanks) != 0 ||
      (digits | points | blanks | minus) != 0xFFFF || (minus & ~after_blanks) != 0 ||
      (digits & 0x8000) == 0)
    return false;
  *number = _mm_and_si128(values, is_digit);
  *negative = minus != 0;
  return true;
}

// The number mantissa / 10^decimals, as the general reader gives it: one
// correctly rounded division of exact operands.
inline bool finish_field(uint64_t mantissa, int decimals, bool negative, double* value) {
  if (mantissa > (uint64_t(1) << 53)) return false;
  double magnitude = double(mantissa);
  if (decimals > 0) magnitude /= kExactPowers[decimals];
  *value = negative ? -magnitude : magnitude;
  return true;
}

// The number that the digit values of number (0 for every other byte) form
// with the point squeezed out by one shuffle (squeeze), then pairs,
// quadruples and octets of digits gathered by multiply-adds.
__attribute__((target("ssse3"))) inline uint64_t gathered_ssse3(__m128i number,
                                                                const unsigned char* squeeze) {
  number = _mm_shuffle_epi8(number, _mm_loadu_si128(reinterpret_cast<const __m128i*>(squeeze)));
  const __m128i pairs = _mm_maddubs_epi16(
      number, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i octets =
      _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
  const uint64_t both = uint64_t(_mm_cvtsi128_si64(octets));
  return (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
}

// The digits gathered with SSSE3, where the processor has it: the point
// squeezed out by one shuffle, then pairs, quadruples and octets of digits
// by multiply-adds.
__attribute__((target("ssse3"))) bool read_field_ssse3(const char* last16,
                                                       const unsigned char* keep,
                                                       const unsigned char* fill,
                                                       const unsigned char* squeeze, int decimals,
                                                       double* value) {
  __m128i number;
  bool negative;
  if (!classify_field(last16, keep, fill, decimals > 0 ? 15 - decimals : -1, &number, &negative))
    return false;
  return finish_field(gathered_ssse3(number, squeeze), decimals, negative, value);
}

// The mantissa of one field's text, gathered as read_field_ssse3 does, and
// the power of ten it is divided by, both as doubles and exact; false
// (mantissa 0, power 1) for a text the field's reader does not take.
__attribute__((target("ssse3"))) inline bool field_quotient_ssse3(const FastNumberField& f,
                                                                  const char* record,
                                                                  double* operands) {
  const FieldTextReader::Form& form = f.reader.form();
  const unsigned char* const keep = form.keep;
  const unsigned char* const fill = form.fill;
  const unsigned char* const squeeze = form.squeeze;
  const int decimals = form.decimals;
  operands[0] = 0;
  operands[1] = 1;
  operands[2] = 0;
  __m128i number;
  bool negative;
  if (form.width == 0 || !classify_field(record + f.offset + form.width - 16, keep, fill,
                                         decimals > 0 ? 15 - decimals : -1, &number, &negative))
    return false;
  const uint64_t mantissa = gathered_ssse3(number, squeeze);
  if (mantissa > (uint64_t(1) << 53)) return false;
  operands[0] = double(int64_t(mantissa));
  operands[1] = kExactPowers[decimals];  // 1 for 0 decimals: an exact division
  operands[2] = negative ? -0.0 : 0.0;   // the sign bit
  return true;
}

__attribute__((target("ssse3"))) uint64_t read_fields_ssse3(const FastNumberField* fields,
                                                            int count, const char* record,
                                                            char* object) {
  uint64_t declined = 0;
  for (int i = 0; i < count; i += 2) {
    const bool pair = i + 1 < count;
    alignas(16) double a[3], b[3];
    const bool took_a = field_quotient_ssse3(fields[i], record, a);
    bool took_b = false;
    b[0] = 0;
    b[1] = 1;
    b[2] = 0;
    if (pair) {
      took_b = field_quotient_ssse3(fields[i + 1], record, b);
    }
    const __m128d quotients = _mm_xor_pd(
        _mm_div_pd(_mm_setr_pd(a[0], b[0]), _mm_setr_pd(a[1], b[1])), _mm_setr_pd(a[2], b[2]));
    if (took_a)
      _mm_storel_pd(reinterpret_cast<double*>(object + fields[i].member), quotients);
    else
      declined |= uint64_t(1) << i;
    if (took_b)
      _mm_storeh_pd(reinterpret_cast<double*>(object + fields[i + 1].member), quotients);
    else if (pair)
      declined |= uint64_t(2) << i;
  }
  return declined;
}

}  // namespace

uint64_t read_number_fields(const FastNumberField* fields, int count, const char* record,
                            char* object) {
  if (count > 0 && fields[0].reader.form().ssse3)
    return read_fields_ssse3(fields, count, record, object);
  uint64_t declined = 0;
  for (int i = 0; i < count; ++i) {
    const FastNumberField& f = fields[i];
    if (!f.reader.read(record + f.offset, reinterpret_cast<double*>(object + f.member)))
      declined |= uint64_t(1) << i;
  }
  return declined;
}

bool FieldTextReader::read(const char* text, double* value) const {
  if (form_.width == 0) return false;
  const char* const last16 = text + form_.width - 16;
  if (form_.ssse3)
    return read_field_ssse3(last16, form_.keep, form_.fill, form_.squeeze, form_.decimals, value);
  __m128i number;
  bool negative;
  if (!classify_field(last16, form_.keep, form_.fill, form_.decimals > 0 ? 15 - form_.decimals : -1,
                      &number, &negative))
    return false;
  uint64_t low = uint64_t(_mm_cvtsi128_si64(number));
  uint64_t high = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(number, number)));
  if (form_.decimals > 0) {
    take_out_point(15 - form_.decimals, low, high);
  }
  return finish_field(eight_digit_number(low) * 100000000 + eight_digit_number(high),
                      form_.decimals, negative, value);
}
#else
bool FieldTextReader::read(const char*, double*) const { return false; }

uint64_t read_number_fields(const FastNumberField*, int count, const char*, char*) {
  return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}
#endif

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
  else if (!format_fixed_number(value, width, decimals, field))
    format_fixed(value, width, decimals, field);
}

void format_number_general(double value, char type, int width, int decimals, char* field) {
  if (type == 'F')
    format_exponent(value, width, field);
  else
    format_fixed(value, width, decimals, field);
}

bool formats_fast(int width, int decimals) { return takes_fixed_words(width, decimals); }

uint64_t format_number_fields(const FastFormatField* fields, int count, const char* object,
                              char* record) {
  return format_taken_fields(fields, count, object, record);
}

bool format_fixed_into(double value, int width, int decimals, char* end) {
  return format_fixed_words(value, width, decimals, end);
}

bool format_fixed_number(double value, int width, int decimals, char* field) {
  // The words written into a buffer of their own, then the field copied.
  char text[kFormatSpill + 24];
  char* const end = text + sizeof text;
  if (width < 1 || width > 24 || !format_fixed_words(value, width, decimals, end)) return false;
  std::memcpy(field, end - width, size_t(width));
  return true;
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
