// The fast paths for N field texts against the general ones: reading gives the
// same bits and the same end of the number for every text, writing the same
// bytes for every value, or no fast path at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbf/number_text.h"

// The number of random texts; a local run may set millions.
#ifndef COHO_RANDOM_NUMBER_TEXTS
#define COHO_RANDOM_NUMBER_TEXTS 300000
#endif

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Every way of reading text gives what the general reader gives: the value
// bit for bit and where its prefix ends. Returns whether the fast path took it.
bool expect_same(const std::string& text) {
  const NumberScan general = scan_number_general(text.data(), text.size());
  const NumberScan scan = scan_number(text.data(), text.size());
  const std::string shown = "\"" + text + "\" (" + std::to_string(text.size()) + " bytes)";
  EXPECT_EQ(bits(general.value), bits(scan.value)) << shown;
  EXPECT_EQ(general.end, scan.end) << shown;
  EXPECT_EQ(bits(general.value), bits(read_number(text.data(), text.size()))) << shown;
  NumberScan fast{-1, 12345};
  if (!scan_fixed_number(text.data(), text.size(), &fast)) return false;
  EXPECT_EQ(bits(general.value), bits(fast.value)) << shown;
  EXPECT_EQ(general.end, fast.end) << shown;
  return true;
}

std::string n_text(double value, int width, int decimals) {
  std::string field(size_t(width), '?');
  format_number(value, 'N', width, decimals, &field[0]);
  return field;
}

// The texts of writers: values of every magnitude in N fields of every usual
// width and decimals, and the same texts laid out as other writers do.
TEST(FixedNumberText, WrittenFieldsReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 random(36);
  std::vector<double> values = {0,    -0.0,   1,          -1,   0.25,   -0.25, 0.5,
                                0.1,  0.3,    2.675,      1e-7, 123456, 9e15,  9007199254740993.0,
                                1e19, 1.5e22, 0.000123456};
  for (int e = -16; e <= 20; ++e) {
    for (int i = 0; i < 6; ++i) {
      const double magnitude = std::uniform_real_distribution<double>(1, 10)(random);
      values.push_back((i % 2 ? -1 : 1) * magnitude * std::pow(10.0, e));
    }
  }
  int fast = 0, total = 0;
  for (int width = 1; width <= 24; ++width) {
    for (int decimals = 0; decimals <= 15; ++decimals) {
      for (double value : values) {
        const std::string text = n_text(value, width, decimals);
        std::vector<std::string> variants = {text};
        const size_t begin = text.find_first_not_of(' ');
        if (begin != std::string::npos && begin > 0) {
          const std::string bare = text.substr(begin);
          variants.push_back(bare + std::string(begin, ' '));   // left-aligned
          variants.push_back(bare + std::string(begin, '\0'));  // NUL padding
          variants.push_back(std::string(begin, '0') + bare);   // leading zeros
          variants.push_back(std::string(begin, '\t') + bare);  // other blanks
          variants.push_back(std::string(begin - 1, ' ') + "+" + bare.substr(bare[0] == '-'));
          variants.push_back(text.substr(0, begin - 1) + "e" + bare);
          variants.push_back(text.substr(1) + "E");  // an exponent without digits
          variants.push_back(text.substr(1) + "3");  // one digit more
          variants.push_back(text.substr(1) + ",");
        }
        for (const std::string& v : variants) {
          fast += expect_same(v) ? 1 : 0;
          ++total;
        }
      }
    }
  }
  // The usual texts take the fast path; the test would say nothing otherwise.
  EXPECT_GT(fast, total / 4);
}

TEST(FixedNumberText, HandPickedTexts) {
  const struct {
    const char* text;
    bool fast;  // whether the fast path reads it
  } cases[] = {
      {"    12.38", true},
      {"      .25", true},
      {"     -.50", true},
      {"       -0", true},
      {"   +1.500", true},
      {"        5.", true},
      {"12345678", true},
      {"123456789012345.6789", false},  // 19 digits, above 2^53
      {"   12345678901.2345", true},    // 15 digits
      {"9007199254740992", true},       // 2^53
      {"9007199254740993", false},      // above 2^53: the general path
      {" .000000000000001", true},      // 15 decimals
      {".123456789012345", true},       // the point in the first of 16 bytes
      {"-.12345678901234", true},
      {"  0.000000000000001", false},   // 17 bytes of number
      {"                 -1.5", true},  // more than 16 bytes, blanks before
      {"12345678901234567890", false},  // 20 digits
      {"00000000000000000001.5", false},
      {"*********", false},
      {"         ", false},
      {"        .", false},
      {"        -", false},
      {"   1.2.3", false},
      {"   1 234", false},
      {"  1.5E+002", false},
      {"   - 1.5", false},
      {"    0,018", false},
      {"1.2", false},  // shorter than a word
      {"\t     1.5", false},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(c.fast, expect_same(text)) << '"' << text << '"';
  }
}

// Texts from a small alphabet of the bytes that matter, in fields of 0 to 32
// bytes, most of them close to the usual form.
TEST(FixedNumberText, RandomTextsReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 random(2027);
  static const char kAlphabet[] = "0123456789012345678901234567890123456789    ..-+eE*,\t\0x";
  const int alphabet = int(sizeof kAlphabet) - 1;
  std::uniform_int_distribution<int> byte(0, alphabet - 1), length(0, 32), digit(0, 9);
  long fast = 0;
  for (long i = 0; i < COHO_RANDOM_NUMBER_TEXTS; ++i) {
    std::string text(size_t(length(random)), ' ');
    if (i % 2 == 0) {
      // The usual form: blanks, a sign, digits, a point, digits, with one
      // byte in four changed at random.
      const size_t n = text.size();
      size_t p = n > 0 ? size_t(random() % (n + 1)) : 0;
      if (p < n && random() % 3 == 0) text[p++] = '-';
      const size_t point = p + size_t(random() % (n - p + 1));
      for (size_t k = p; k < n; ++k) text[k] = k == point ? '.' : char('0' + digit(random));
      if (random() % 4 == 0 && n > 0) text[random() % n] = kAlphabet[byte(random)];
    } else {
      for (char& c : text) c = kAlphabet[byte(random)];
    }
    fast += expect_same(text) ? 1 : 0;
    if (::testing::Test::HasFailure()) break;  // one text is enough to see
  }
  EXPECT_GT(fast, COHO_RANDOM_NUMBER_TEXTS / 10);
}

// The N text of value worked out apart from the formatting code: the
// magnitude rounded as floor(|x| × 10^d + 0.5), its digits by snprintf, the
// point put before the last d of them and the integer part left out when it
// is 0 and there are decimals, right-aligned; stars when it does not fit.
std::string reference_n_text(double value, int width, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;  // exact up to 10^22
  const double rounded = std::floor(std::fabs(value) * scale + 0.5);
  if (!std::isfinite(rounded) || (decimals > 0 && decimals >= width))
    return std::string(size_t(width), '*');
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  std::string digits = buffer;
  std::string text;
  if (decimals == 0) {
    text = digits;
  } else {
    if (digits == "0") digits.clear();
    if (digits.size() < size_t(decimals)) digits.insert(0, size_t(decimals) - digits.size(), '0');
    text = digits.substr(0, digits.size() - size_t(decimals)) + "." +
           digits.substr(digits.size() - size_t(decimals));
  }
  if (value < 0) text.insert(0, "-");
  if (text.size() > size_t(width)) return std::string(size_t(width), '*');
  return std::string(size_t(width) - text.size(), ' ') + text;
}

// Values for N fields of d decimals: every magnitude, both signs, the ties
// and their neighbours at the last decimal, the edges of the fast path's
// 10^15 units and of 2^53, and no number at all.
std::vector<double> values_for_decimals(int d, std::mt19937_64& random) {
  double scale = 1;
  for (int i = 0; i < d; ++i) scale *= 10;
  std::vector<double> values = {0,       -0.0, 1,        -1,        0.5,  1e-300,
                                -1e-300, NAN,  INFINITY, -INFINITY, 1e300};
  for (int e = -18; e <= 18; ++e)
    for (int i = 0; i < 4; ++i) {
      const double magnitude = std::uniform_real_distribution<double>(1, 10)(random);
      values.push_back((i % 2 ? -1 : 1) * magnitude * std::pow(10.0, e));
    }
  for (double units : {0.0, 1.0, 4.0, 12.0, 99.0, 12345.0, 99999999.0, 1e14 - 1, 1e15 - 1, 1e15,
                       9007199254740991.0, 9007199254740992.0}) {
    const double tie = (units + 0.5) / scale;
    for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), units / scale})
      values.insert(values.end(), {v, -v});
  }
  return values;
}

// The fast path of format_number writes what the general path writes and
// what the rule gives, byte for byte, or declines and writes nothing.
TEST(FixedNumberText, FastFormattingWritesTheGeneralText) {
  std::mt19937_64 random(53);
  long fast = 0, total = 0;
  for (int decimals = 0; decimals <= 15; ++decimals) {
    const std::vector<double> values = values_for_decimals(decimals, random);
    for (int width : {1, 2, 7, 8, 9, 10, 12, 13, 15, 16, 17, 19, 20, 24, 40}) {
      for (double value : values) {
        const std::string expected = reference_n_text(value, width, decimals);
        std::string general(size_t(width), '?'), any(size_t(width), '?'), alone(size_t(width), '?');
        format_number_general(value, 'N', width, decimals, &general[0]);
        format_number(value, 'N', width, decimals, &any[0]);
        const bool took = format_fixed_number(value, width, decimals, &alone[0]);
        const std::string shown = std::to_string(value) + " in N " + std::to_string(width) + " " +
                                  std::to_string(decimals);
        ASSERT_EQ(expected, general) << shown;
        ASSERT_EQ(expected, any) << shown;
        ASSERT_EQ(took ? expected : std::string(size_t(width), '?'), alone) << shown;
        // Into a buffer of the writer's own.
        char buffer[kFormatSpill + 40];
        char* const end = buffer + sizeof buffer;
        if (format_fixed_into(value, width, decimals, end)) {
          ASSERT_EQ(expected, std::string(end - width, size_t(width))) << shown;
        }
        fast += took;
        ++total;
      }
    }
  }
  EXPECT_GT(fast, total / 4);  // the test would say little otherwise
}

// The words of a field laid out in a buffer of the writer's own end at the
// field's end and begin no further than kFormatSpill bytes before it.
TEST(FixedNumberText, FastFormattingStaysInItsBounds) {
  for (int width : {1, 5, 8, 9, 12, 13, 16, 20, 24, 32}) {
    for (int decimals : {0, 3, 8, 15}) {
      for (double value : {-1.5, 123456.789, 1e7, -0.0001, 0.0}) {
        std::string bytes(size_t(kFormatSpill + width + 16), '#');
        char* const end = &bytes[size_t(kFormatSpill + width)];
        if (!format_fixed_into(value, width, decimals, end)) continue;
        EXPECT_EQ(std::string(16, '#'), bytes.substr(bytes.size() - 16)) << width << " " << value;
        EXPECT_EQ(reference_n_text(value, width, decimals),
                  bytes.substr(size_t(kFormatSpill), size_t(width)));
      }
    }
  }
}

// The fast reading of a field's texts, for fields of every width up to 16
// and every decimals, with and without SSSE3: on the texts of writers in their own field, laid out
// as others lay them out, and on random texts, after bytes of all kinds, it
// gives what read_number gives bit for bit, or declines.
TEST(FixedNumberText, FieldTextReaderReadsAsTheGeneralReader) {
  std::mt19937_64 random(16);
  std::vector<double> values = {0, -0.0, 1, -1, 0.25, -0.5, 2.675, 1e-7, 123456, 9e15, 1e19};
  for (int e = -10; e <= 16; ++e)
    for (int i = 0; i < 4; ++i)
      values.push_back((i % 2 ? -1 : 1) * std::uniform_real_distribution<double>(1, 10)(random) *
                       std::pow(10.0, e));
  static const char kBytes[] = "0123456789 .-+eE*\t";
  long fast = 0, total = 0;
  for (int width = 1; width <= 17; ++width) {
    for (int decimals = 0; decimals <= 16; ++decimals) {
      const FieldTextReader reader(width, decimals), plain(width, decimals, false);
      std::vector<std::string> texts;
      for (double value : values) {
        const std::string text = n_text(value, width, std::min(decimals, width - 1));
        texts.push_back(text);
        const size_t begin = text.find_first_not_of(' ');
        if (begin != std::string::npos && begin > 0) {
          const std::string bare = text.substr(begin);
          texts.push_back(bare + std::string(begin, ' '));  // left-aligned
          texts.push_back(std::string(begin, '0') + bare);  // leading zeros
          const std::string plus = "+" + bare.substr(bare[0] == '-');
          texts.push_back(std::string(size_t(width) - plus.size(), ' ') + plus);
          texts.push_back(text.substr(0, begin - 1) + "-" + bare);  // two signs
        }
      }
      for (int i = 0; i < 200; ++i) {
        std::string text(size_t(width), ' ');
        for (char& c : text) c = kBytes[random() % (sizeof kBytes - 1)];
        texts.push_back(text);
      }
      const std::string* previous = &texts.back();
      for (const std::string& text : texts) {
        ASSERT_EQ(size_t(width), text.size()) << '"' << text << '"';  // the readers read 16 bytes
        // The record of three fields read at once, the second holding
        // another text: each of the pairs read together gives what each
        // field's reader gives alone.
        for (const FieldTextReader* r : {&reader, &plain}) {
          const std::string record = "9.9.9.9.9.9.9.9." + text + *previous + text;
          const FastNumberField fields[] = {{*r, 16, 0},
                                            {*r, 16 + width, sizeof(double)},
                                            {*r, 16 + 2 * width, 2 * sizeof(double)}};
          double values[3] = {-7, -7, -7};
          const uint64_t declined =
              read_number_fields(fields, 3, record.data(), reinterpret_cast<char*>(values));
          for (int k = 0; k < 3; ++k) {
            double alone = -7;
            const bool took = r->read(record.data() + fields[k].offset, &alone);
            ASSERT_EQ(took, (declined >> k & 1) == 0) << '"' << record << "\" " << k;
            ASSERT_EQ(bits(alone), bits(values[k])) << '"' << record << "\" " << k;
          }
        }
        previous = &text;
        // 16 bytes of digits and points before the field, which the reader
        // reads and must not take for the field's own.
        const std::string bytes = "9.9.9.9.9.9.9.9." + text;
        const char* field = bytes.data() + 16;
        double value = -12345;
        const bool took = reader.read(field, &value);
        double plain_value = -12345;
        ASSERT_EQ(took, plain.read(field, &plain_value)) << '"' << text << '"';
        if (took) {
          ASSERT_EQ(bits(read_number(field, size_t(width))), bits(value))
              << '"' << text << "\" in N " << width << " " << decimals;
          ASSERT_EQ(bits(value), bits(plain_value)) << '"' << text << '"';
        }
        fast += took;
        ++total;
      }
    }
  }
  EXPECT_GT(fast, total / 10);
}

}  // namespace
