#include "network/field_exchange.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A record of a deletion flag, field A, field B and a text field after them.
struct Case {
  const char* name;
  NumberField a, b;
  std::string record;    // as read
  std::string expected;  // after the exchange; empty when it must fail
  const char* misfit_field = "";
  double misfit_value = 0;
};

NumberField field(const char* name, int offset, char type, int width, int decimals) {
  return NumberField{name, offset, type, width, decimals};
}

class Exchange : public testing::TestWithParam<Case> {};

TEST_P(Exchange, ExchangesTheNumbersOrLeavesTheRecordAsItWas) {
  const Case& c = GetParam();
  std::string record = c.record;
  const FieldExchange exchange(c.a, c.b);
  const auto misfit = exchange.exchange(record.data());
  if (c.expected.empty()) {
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->field->name, c.misfit_field);
    EXPECT_EQ(misfit->value, c.misfit_value);
    EXPECT_EQ(record, c.record);
  } else {
    EXPECT_FALSE(misfit.has_value());
    EXPECT_EQ(record, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Exchange,
    testing::Values(
        // Same format: the bytes move as they are, odd texts included.
        Case{"same_format", field("FNODE_", 1, 'N', 5, 0), field("TNODE_", 6, 'N', 5, 0),
             "* 0012    7abc", "*    7 0012abc"},
        // Other widths: each number rewritten in the other field's format.
        Case{"other_widths", field("FNODE_", 1, 'N', 4, 0), field("TNODE_", 5, 'N', 7, 1),
             "*  12   31.0x", "*  31   12.0x"},
        Case{"exponent_form", field("FNODE_", 1, 'F', 8, 0), field("TNODE_", 9, 'N', 4, 0),
             " 2.5E+002   7", " 7.0E+000 250"},
        // 12345 needs five digits, TNODE_ has four.
        Case{"too_wide", field("FNODE_", 1, 'N', 6, 0), field("TNODE_", 7, 'N', 4, 0),
             "  12345   9", "", "TNODE_", 12345},
        // 2.5 would lose its decimal in a field without decimals.
        Case{"decimals_lost", field("FNODE_", 1, 'N', 4, 0), field("TNODE_", 5, 'N', 5, 1),
             "   3  2.5", "", "FNODE_", 2.5}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
