#include "failure/number_in_message.h"

#include <gtest/gtest.h>

#include <string>

// The two forms of a number in a message side by side: they agree on whole
// numbers and short decimals, and part where a value's last binary digits
// or its 16th and 17th significant digits show.
TEST(NumberInMessage, FifteenDigitsAndTheShortestRoundTrip) {
  struct Case {
    double value;
    std::string fifteen, round_trip;
  };
  const Case cases[] = {
      {1187, "1187", "1187"},
      {-3, "-3", "-3"},
      {12.5, "12.5", "12.5"},
      {55000100000017.0, "55000100000017", "55000100000017"},
      {0.1 + 0.2, "0.3", "0.30000000000000004"},
      // The double nearest is 1234567890123456768, which the shorter plain form
      // shows in full.
      {1234567890123456789.0, "1.23456789012346e+18", "1234567890123456768"},
      {1e20, "1e+20", "1e+20"},
      {0.018, "0.018", "0.018"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_in_message(c.value), c.fifteen) << c.round_trip;
    EXPECT_EQ(number_round_trip(c.value), c.round_trip) << c.fifteen;
  }
}
