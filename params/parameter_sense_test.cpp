/*
 * Checks within_sense at and just past its bounds, one table row per sense and value.
 */
#include "params/parameter_sense.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using S = ParameterSense;

TEST(ParameterSense, BoundsAreInclusiveWhereTheMeaningIs) {
  // Negative zero compares equal to 0, so it counts as a fraction; NaN is refused even under kAny.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    S sense;
    double value;
    bool within;
  } cases[] = {
      {S::kFraction, 0, true},    {S::kFraction, 1, true},      {S::kFraction, 1.0000001, false},
      {S::kFraction, -0.0, true}, {S::kFraction, -1e-9, false}, {S::kFraction, nan, false},
      {S::kNonNegative, 0, true}, {S::kNonNegative, -1, false}, {S::kNonNegative, 1e9, true},
      {S::kPositive, 0, false},   {S::kPositive, 1e-9, true},   {S::kAny, -1e9, true},
      {S::kAny, nan, false},      {S::kForm, 7, true},
  };
  // The streamed sense and value identify the failing row, since the cases share one assertion.
  for (const auto& c : cases)
    EXPECT_EQ(within_sense(c.sense, c.value), c.within) << sense_text(c.sense) << " " << c.value;
}

}  // namespace
