/*
 * Checks the channel estimates against values worked by hand: the power law and its NaN cases, the
 * threshold grain size with the default coefficients, and drainage area passed down a small
 * network and round a loop.
 */
#include "streamlayer/channel.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Channel, HydraulicGeometryAndThresholdGrainSize) {
  // The square root of 16 is 4, times 2.5 gives 10.
  EXPECT_DOUBLE_EQ(hydraulic_geometry(2.5, 0.5, 16), 10);
  EXPECT_TRUE(std::isnan(hydraulic_geometry(2.5, 0.5, 0)));
  EXPECT_TRUE(std::isnan(hydraulic_geometry(NAN, 0.5, 16)));
  // h = 1 m, S = 0.01: 0.01 / (1.65 * 0.047) m = 128.95 mm.
  const ChannelCoefficients c;
  // 1.65 is (2650 - 1000) / 1000, from the default densities.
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
  // The reaches run 1 -> 2 -> 3 -> 1, so none is uppermost and no area can be settled first.
  const ReachGraph graph({1, 2, 3}, {2, 3, 1});
  const std::vector<double> area = accumulate_area(graph, {0, 0, 0}, {1, 1, 1});
  for (double a : area) EXPECT_TRUE(std::isnan(a));
}

}  // namespace
