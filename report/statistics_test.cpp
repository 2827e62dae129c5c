#include "report/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(QuantileClassesTest, LimitsAreValuesOfNearestRankAndRepeatsMerge) {
  // Ten values, five classes: ranks 2, 4, 6, 8, 10 of the sorted values
  // 0 0 0 0 1 2 3 4 5 6 are 0, 0, 2, 4, 6; the repeated 0 merges, so the
  // zeros form one class of four.
  const QuantileClasses c = quantile_classes({6, 0, 5, 0, 4, 3, 0, 2, 1, 0}, 5);
  EXPECT_EQ(c.min, 0);
  EXPECT_EQ(c.upper, (std::vector<double>{0, 2, 4, 6}));
  EXPECT_EQ(c.count, (std::vector<size_t>{4, 2, 2, 2}));
}

TEST(QuantileClassesTest, UnevenCountsNaNAndSingleValues) {
  // Seven values, three classes: ranks 3, 5, 7.
  const QuantileClasses c = quantile_classes({7, 1, NAN, 3, 2, 6, 5, 4}, 3);
  EXPECT_EQ(c.upper, (std::vector<double>{3, 5, 7}));
  EXPECT_EQ(c.count, (std::vector<size_t>{3, 2, 2}));

  const QuantileClasses same = quantile_classes({2.5, 2.5, 2.5}, 6);
  EXPECT_EQ(same.upper, (std::vector<double>{2.5}));
  EXPECT_EQ(same.count, (std::vector<size_t>{3}));

  EXPECT_TRUE(quantile_classes({}, 6).upper.empty());
  EXPECT_TRUE(quantile_classes({NAN}, 6).upper.empty());
}

}  // namespace
