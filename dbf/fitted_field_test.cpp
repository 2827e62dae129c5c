#include "dbf/fitted_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "dbf/number_text.h"

namespace {

TEST(FittedField, WidensToTheWidestTextUpToTwenty) {
  struct Case {
    std::vector<double> values;
    int decimals;
    int width;  // hand-counted
  };
  const Case cases[] = {
      {{}, 0, 9},
      {{999999999, -99999999, 12}, 0, 9},  // both fit N 9 0
      {{1000000000}, 0, 10},
      {{-999999999}, 0, 10},           // the sign takes a place
      {{55000100000030.0, 7}, 0, 14},  // a 14-digit reach identifier
      {{99999.9994}, 3, 9},            // rounds to 99999.999
      {{99999.9995}, 3, 10},           // rounds to 100000.000
      {{-0.25}, 0, 9},                 // "-0"
      {{1e19}, 0, 20},
      {{NAN, INFINITY, -INFINITY, 5}, 0, 9},
  };
  for (const Case& c : cases) {
    FittedField fitted({"ARC_ID", 'N', 9, c.decimals});
    for (double v : c.values) fitted.fit(v);
    const DBFFieldDesc field = fitted.field();
    EXPECT_EQ(field.width, c.width) << testing::PrintToString(c.values);
    EXPECT_EQ(field.name, "ARC_ID");
    EXPECT_EQ(field.decimals, c.decimals);
  }
}

// A value wider than any field may grow is refused, never written as
// asterisks that read back as 0.
TEST(FittedField, RefusesAValueWiderThanTwenty) {
  for (double value : {1e20, -1e19, 1e25}) {
    FittedField fitted({"ARC_ID", 'N', 9, 0});
    fitted.fit(3);
    fitted.fit(value);
    try {
      fitted.field();
      ADD_FAILURE() << value;
    } catch (const value_too_wide& e) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", value);
      EXPECT_EQ(e.message(), std::string("DBF Error: Field \"ARC_ID\" cannot hold ") + text +
                                 ": it needs more than 20 characters");
    }
  }
  FittedField length({"LENGTH", 'N', 9, 3});
  length.fit(1e16);  // 1e16 with three decimals: 21 characters
  EXPECT_THROW(length.field(), value_too_wide);
}

// The length agrees with the text format_number writes into a wide field.
TEST(FittedField, TextLengthAgreesWithTheWrittenText) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-6, 21);
  for (int i = 0; i < 20000; ++i) {
    const int decimals = int(random() % 6);
    double value = std::pow(10.0, exponent(random));
    if (random() % 2) value = -value;
    if (random() % 4 == 0) value = std::round(value);
    char field[40];
    format_number(value, 'N', 40, decimals, field);
    const std::string text(field, 40);
    const int length = int(40 - text.find_first_not_of(' '));
    ASSERT_EQ(fixed_text_length(value, decimals), length) << text;
  }
}

}  // namespace
