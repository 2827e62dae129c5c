#include "report/map_projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "network/ground_metric.h"

namespace {

constexpr double kWgs84A = 6378137, kWgs84F = 1 / 298.257223563;

// Two lines around 39 N 123 W (as the basin the issue was found in), one
// along a parallel and one along a meridian through the centre, and a
// third a degree further north.
LineParts cross() {
  LineParts lines;
  lines.begin_part(lines.size(), 1);
  lines.add_point(-123.05, 39.0);
  lines.add_point(-122.95, 39.0);
  lines.begin_part(lines.size(), 2);
  lines.add_point(-123.0, 38.95);
  lines.add_point(-123.0, 39.05);
  lines.begin_part(lines.size(), 3);
  lines.add_point(-123.05, 40.0);
  lines.add_point(-122.95, 40.0);
  lines.begin_part(lines.size(), 4);
  lines.add_point(-123.0, 38.0);  // stretches the box to 38..40, centre 39
  return lines;
}

double planar_length(const LineParts& lines, size_t line) {
  const size_t a = lines.begin(line), b = a + 1;
  return std::hypot(lines.x[b] - lines.x[a], lines.y[b] - lines.y[a]);
}

// Lengths on the map against geodesic lengths on the ellipsoid: true at the
// centre both ways (a degree of longitude at 39 N is 0.78 of one of
// latitude, not 1 as in raw degrees), and off by cos(lat) / cos(lat0) a
// degree away, as the header says.
TEST(MapProjection, LocalScaleAgainstTheEllipsoid) {
  const LineParts lines = cross();
  const LocalProjection map = local_equirectangular(lines, 1, kWgs84A, kWgs84F);
  EXPECT_DOUBLE_EQ(map.lat0, 39.0);
  EXPECT_DOUBLE_EQ(map.lon0, -123.0);
  const GroundMetric ground = GroundMetric::geographic(kWgs84A, kWgs84F);
  auto geodesic = [&](size_t line) {
    const size_t a = lines.begin(line);
    return ground.distance(lines.x[a], lines.y[a], lines.x[a + 1], lines.y[a + 1]);
  };
  EXPECT_NEAR(planar_length(map.lines, 0) / geodesic(0), 1, 1e-5);
  EXPECT_NEAR(planar_length(map.lines, 1) / geodesic(1), 1, 1e-5);
  // cos 39 (1 - e2 sin2 39) / (1 - e2), e2 = 0.00669438.
  EXPECT_NEAR(planar_length(map.lines, 0) / planar_length(map.lines, 1), 0.7803, 1e-4);
  const double off = planar_length(map.lines, 2) / geodesic(2);
  EXPECT_NEAR(off, std::cos(39 * M_PI / 180) / std::cos(40 * M_PI / 180), 2e-3);
  EXPECT_GT(off, 1.01);
  // The lines and their ARC_IDs as they were; the centre at 0, 0.
  ASSERT_EQ(map.lines.size(), 4u);
  EXPECT_EQ(map.lines.arc_id[2], 3);
  EXPECT_NEAR(map.lines.x[2], 0, 1e-9);
  EXPECT_NEAR(map.lines.y[0], 0, 1e-9);
  EXPECT_LT(map.lines.y[6], 0);  // the south end
}

// Coordinates in another angular unit (grads: 0.9 degrees each) land where
// the same place in degrees does.
TEST(MapProjection, AngularUnits) {
  LineParts degrees, grads;
  degrees.begin_part(degrees.size(), 1);
  grads.begin_part(grads.size(), 1);
  for (const auto& [lon, lat] : {std::pair{-123.0, 39.0}, std::pair{-122.0, 40.0}}) {
    degrees.add_point(lon, lat);
    grads.add_point(lon / 0.9, lat / 0.9);
  }
  const LocalProjection a = local_equirectangular(degrees, 1, kWgs84A, kWgs84F);
  const LocalProjection b = local_equirectangular(grads, 0.9, kWgs84A, kWgs84F);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(a.lines.x[i], b.lines.x[i], 1e-6);
    EXPECT_NEAR(a.lines.y[i], b.lines.y[i], 1e-6);
  }
}

}  // namespace
