#include "report/page_encoding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

TEST(VarintTest, SevenBitsAByteLowestFirst) {
  std::string out;
  for (uint64_t v : {0ull, 127ull, 128ull, 300ull, 16384ull}) append_varint(v, out);
  EXPECT_EQ(out, bytes({0x00, 0x7F, 0x80, 0x01, 0xAC, 0x02, 0x80, 0x80, 0x01}));
  EXPECT_EQ(zigzag(0), 0u);
  EXPECT_EQ(zigzag(-1), 1u);
  EXPECT_EQ(zigzag(1), 2u);
  EXPECT_EQ(zigzag(-64), 127u);
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
  EXPECT_EQ(base64(bytes({0xFF, 0xFE, 0x00})), "//4A");
}

TEST(EncodeColumnTest, TableTextsAsScaledIntegersAboveTheirMinimum) {
  // 1.5, 0.25 and -1 with two decimals: 150, 25, -100; minus -100: 250, 125, 0.
  const EncodedColumn c = encode_column({1.5, 0.25, -1}, 2);
  EXPECT_TRUE(c.scaled);
  EXPECT_EQ(c.decimals, 2);
  EXPECT_EQ(c.offset, -100);
  EXPECT_EQ(c.bytes, bytes({0xFA, 0x01, 0x7D, 0x00}));
}

TEST(EncodeColumnTest, OtherValuesAsDoubles) {
  // 0.125 is no text of one decimal; NaN and 2^60 are no scaled integers.
  for (const std::vector<double>& values :
       {std::vector<double>{0.5, 0.125}, std::vector<double>{1, NAN},
        std::vector<double>{0x1p60}}) {
    const EncodedColumn c = encode_column(values, 1);
    EXPECT_FALSE(c.scaled);
    ASSERT_EQ(c.bytes.size(), 8 * values.size());
  }
  // Little-endian IEEE: 0.5 is 0x3FE0000000000000.
  EXPECT_EQ(encode_column({0.5, 0.125}, 1).bytes.substr(0, 8),
            bytes({0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  EXPECT_FALSE(encode_column({1}, 16).scaled);
}

TEST(EncodeLinesTest, ArcsInTableOrderPointsAsGridSteps) {
  LineParts lines;
  lines.begin_part(lines.size(), 20);  // (0,0) to (10,5), a point in the first cell between
  lines.add_point(100, 50);
  lines.add_point(100.2, 50.1);
  lines.add_point(110, 55);
  lines.begin_part(lines.size(), 99);  // no arc has it
  lines.add_point(100, 50);
  lines.begin_part(lines.size(), 10);  // (10,5) to (10,10)
  lines.add_point(110, 55);
  lines.add_point(110, 60);
  // Bounding box 10 x 10 on a grid of 10 steps: a step is 1.
  const EncodedLines e = encode_lines(lines, {10, 20, 30}, 10);
  EXPECT_EQ(e.min_x, 100);
  EXPECT_EQ(e.min_y, 50);
  EXPECT_EQ(e.cell, 1);
  EXPECT_EQ(e.arcs_without_line, 1u);
  EXPECT_EQ(e.lines_without_arc, 1u);
  EXPECT_EQ(e.bytes, bytes({
                         1, 2, 20, 10, 0, 10,   // arc 10: (10,5), (10,10)
                         1, 2, 19, 19, 20, 10,  // arc 20: (0,0), (10,5)
                         0,                     // arc 30: no line
                     }));
}

TEST(EncodeLinesTest, ALineOnOneCellKeepsTwoPoints) {
  LineParts lines;
  lines.begin_part(lines.size(), 1);
  lines.add_point(0, 0);
  lines.add_point(0.1, 0);
  lines.begin_part(lines.size(), 1);  // a second line of the same arc
  lines.add_point(1000, 1000);
  lines.add_point(0, 0);
  const EncodedLines e = encode_lines(lines, {1}, 1000);
  EXPECT_EQ(e.bytes, bytes({2, 2, 0, 0, 0, 0, 2, 0xD0, 0x0F, 0xD0, 0x0F, 0xCF, 0x0F, 0xCF, 0x0F}));
}

// Coordinates further apart than a double holds: the grid still spans them,
// its ends at 0 and grid_max (before, the steps overflowed).
TEST(EncodeLinesTest, CoordinatesAtTheEndsOfTheDoublesStayOnTheGrid) {
  LineParts lines;
  lines.begin_part(lines.size(), 1);
  lines.add_point(-1e308, 0);
  lines.add_point(1e308, 0);
  const EncodedLines e = encode_lines(lines, {1}, 10);
  EXPECT_EQ(e.min_x, -1e308);
  EXPECT_DOUBLE_EQ(e.cell, 2e307);
  EXPECT_EQ(e.bytes, bytes({1, 2, 0, 0, 20, 0}));  // (0,0), (10,0)
}

}  // namespace
