#include "report/arc_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CountMissingTest, RepeatsUnorderedAndNaN) {
  const double nan = std::nan("");
  // 3 and the repeated 7 are unknown; a NaN id is never known, not even
  // beside a NaN among the known.
  EXPECT_EQ(count_missing({5, 3, 7, 1, 7, nan}, {1, nan, 5, 5, 2}), 4u);
  EXPECT_EQ(count_missing({}, {1, 2}), 0u);
  EXPECT_EQ(count_missing({1, 2}, {}), 2u);
}

}  // namespace
