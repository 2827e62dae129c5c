#include "network/channel.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Channel, HydraulicGeometryAndThresholdGrainSize) {
  EXPECT_DOUBLE_EQ(hydraulic_geometry(2.5, 0.5, 16), 10);
  EXPECT_TRUE(std::isnan(hydraulic_geometry(2.5, 0.5, 0)));
  EXPECT_TRUE(std::isnan(hydraulic_geometry(NAN, 0.5, 16)));
  // h = 1 m, S = 0.01: 0.01 / (1.65 * 0.047) m = 128.95 mm.
  const ChannelCoefficients c;
  EXPECT_NEAR(threshold_d50(1, 0.01, c), 0.01 / (1.65 * 0.047) * 1000, 1e-9);
  EXPECT_NEAR(threshold_d50(1, 0.01, c), 128.949, 1e-3);
}

TEST(Channel, AreaAccumulatesDownstreamAndSharesAtDivergences) {
  // Reaches (from -> to): 0: 1 -> 0, 1: 2 -> 1, 2: 3 -> 1, 3 and 4: 4 -> 2
  // (a divergence at 4 rejoining at 2), 5: 5 -> 4. Reach 2 is drawn
  // upstream (flipped).
  const ReachGraph graph({1, 2, 1, 4, 4, 5}, {0, 1, 3, 2, 2, 4});
  const std::vector<uint8_t> flip{0, 0, 1, 0, 0, 0};
  const std::vector<double> local{1, 2, 4, 8, 16, 32};
  const std::vector<double> area = accumulate_area(graph, flip, local);
  // 5: 32; 3: 8 + 16; 4: 16 + 16; 1: 2 + 24 + 32; 2: 4; 0: 1 + 58 + 4.
  EXPECT_EQ(area, (std::vector<double>{63, 58, 4, 24, 32, 32}));
}

TEST(Channel, AreaIsUnknownInALoop) {
  const ReachGraph graph({1, 2, 3}, {2, 3, 1});
  const std::vector<double> area = accumulate_area(graph, {0, 0, 0}, {1, 1, 1});
  for (double a : area) EXPECT_TRUE(std::isnan(a));
}

// Null, negative and named values are no data; 0 and other values are
// values.
TEST(Channel, NoDataIsNullNegativeOrNamed) {
  std::vector<double> slopes{0.01, -9998, NAN, 0, 7777, -0.0, 5e-5, -1e-300};
  EXPECT_EQ(clear_no_data(slopes, {7777, 12}), 4);
  const std::vector<bool> blank{false, true, true, false, true, false, false, true};
  for (size_t i = 0; i < slopes.size(); ++i) EXPECT_EQ(std::isnan(slopes[i]), blank[i]) << i;
  EXPECT_EQ(slopes[0], 0.01);
  EXPECT_EQ(slopes[6], 5e-5);
  EXPECT_FALSE(is_no_data(7777, {}));
}

// A result field holds at most 20 characters: with 3 decimals, 16 integer
// digits, 15 beside a minus sign.
TEST(Channel, ResultFieldsHoldTwentyCharacters) {
  EXPECT_EQ(result_field_limit(3), 1e16);
  EXPECT_EQ(result_field_limit(6), 1e13);
  EXPECT_TRUE(fits_result_field(999999999999999.875, 3));   // 19 characters
  EXPECT_TRUE(fits_result_field(-999999999999999.875, 3));  // 20
  EXPECT_TRUE(fits_result_field(9999999999999998, 3));      // 20
  EXPECT_FALSE(fits_result_field(1e16, 3));                 // 21
  EXPECT_FALSE(fits_result_field(-1e15, 3));                // 21
  EXPECT_FALSE(fits_result_field(1e300, 3));
  EXPECT_FALSE(fits_result_field(INFINITY, 3));
  EXPECT_FALSE(fits_result_field(-INFINITY, 2));
  EXPECT_FALSE(fits_result_field(NAN, 2));
  EXPECT_TRUE(fits_result_field(0.000001, 6));
}

// alpha A^beta < 1e16 (3 decimals): 2 A^500 up to (5e15)^(1/500) =
// e^(36.1482 / 500) = 1.074974 km²; 1e12 A^-2 from 0.01 km²; a constant
// alpha for every area or none.
TEST(Channel, AreasWhoseSizesFitAField) {
  const AreaRange steep = fitting_areas(2, 500, 3);
  EXPECT_EQ(steep.low, 0);
  EXPECT_NEAR(steep.high, 1.074974, 1e-6);
  EXPECT_TRUE(fits_result_field(hydraulic_geometry(2, 500, steep.high * 0.9999), 3));
  EXPECT_FALSE(fits_result_field(hydraulic_geometry(2, 500, steep.high * 1.0001), 3));
  const AreaRange falling = fitting_areas(1e12, -2, 3);
  EXPECT_NEAR(falling.low, 0.01, 1e-12);
  EXPECT_EQ(falling.high, INFINITY);
  EXPECT_EQ(fitting_areas(3, 0, 3).high, INFINITY);
  EXPECT_EQ(fitting_areas(1e17, 0, 3).high, 0);
  EXPECT_TRUE(std::isnan(fitting_areas(NAN, 0.3, 3).high));
}

}  // namespace
