#include "network/ground_metric.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(GroundMetric, PlanarLengthsAreInMetres) {
  const GroundMetric feet = GroundMetric::planar(0.3048);
  const double x[] = {0, 3, 3}, y[] = {0, 4, 14};
  EXPECT_DOUBLE_EQ(feet.length(x, y, 3), 15 * 0.3048);
  double along = 0;
  EXPECT_DOUBLE_EQ(feet.to_segment(5, 5, 0, 0, 10, 0, &along), 5 * 0.3048);
  EXPECT_DOUBLE_EQ(along, 0.5);
  EXPECT_DOUBLE_EQ(feet.to_segment(-3, 4, 0, 0, 10, 0, &along), 5 * 0.3048);
  EXPECT_EQ(along, 0);
}

TEST(GroundMetric, GeographicLengthsAreGeodesics) {
  const GroundMetric wgs84 = GroundMetric::geographic(6378137, 1 / 298.257223563);
  // One degree of longitude on the equator: the equatorial radius times pi/180.
  EXPECT_NEAR(wgs84.distance(0, 0, 1, 0), 6378137 * M_PI / 180, 1e-6);
  // A quarter meridian of WGS84 is 10,001,965.729 m.
  const double x[] = {0, 0, 0}, y[] = {0, 45, 90};
  EXPECT_NEAR(wgs84.length(x, y, 3), 10001965.729, 1e-3);
  // Snapping distances: a degree of longitude at 60 degrees is about half.
  EXPECT_NEAR(wgs84.metres_per_x(60) / wgs84.metres_per_y(), 0.5, 1e-12);
}

}  // namespace
