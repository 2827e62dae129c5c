/*
 * Measures metres on the ground by one scale factor or by geodesics, the presence of geodesic_
 * deciding which. Line lengths add up distance over successive points. Nearest points on segments
 * use a flat plane in both cases, scaled at the point itself, so on an ellipsoid they suit short
 * distances.
 */
#include "network/ground_metric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <GeographicLib/Geodesic.hpp>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

GroundMetric GroundMetric::planar(double metres_per_unit) {
  GroundMetric metric;
  metric.per_y_ = metres_per_unit;
  return metric;
}

GroundMetric GroundMetric::geographic(double equatorial_radius, double flattening) {
  GroundMetric metric;
  metric.geodesic_ = std::make_unique<GeographicLib::Geodesic>(equatorial_radius, flattening);
  // A quarter meridian over 90 degrees: the mean length of a degree of
  // latitude, close enough for snapping distances of metres.
  const double e2 = flattening * (2 - flattening);
  metric.per_y_ = equatorial_radius * (1 - e2 / 4) * kPi / 180;
  return metric;
}

// Defaulted here, where Geodesic is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
GroundMetric::GroundMetric(GroundMetric&&) noexcept = default;
GroundMetric& GroundMetric::operator=(GroundMetric&&) noexcept = default;
GroundMetric::~GroundMetric() = default;

double GroundMetric::length(const double* x, const double* y, int64_t n) const {
  double total = 0;
  for (int64_t i = 1; i < n; ++i) total += distance(x[i - 1], y[i - 1], x[i], y[i]);
  return total;
}

double GroundMetric::distance(double px, double py, double qx, double qy) const {
  if (geodesic_) {
    double metres = 0;
    // Inverse takes latitude before longitude, so y goes ahead of x.
    geodesic_->Inverse(py, px, qy, qx, metres);
    return metres;
  }
  return std::hypot(qx - px, qy - py) * per_y_;
}

double GroundMetric::metres_per_x(double y) const {
  if (!geodesic_) return per_y_;
  return per_y_ * std::cos(std::clamp(y, -90.0, 90.0) * kPi / 180);
}

double GroundMetric::to_segment(double px, double py, double ax, double ay, double bx, double by,
                                double* along) const {
  const double kx = metres_per_x(py), ky = per_y_;
  const double ux = (bx - ax) * kx, uy = (by - ay) * ky;
  const double vx = (px - ax) * kx, vy = (py - ay) * ky;
  const double uu = ux * ux + uy * uy;
  // A zero-length segment keeps t at 0, which measures to a. Clamping does the same beyond the
  // ends: (-3, 4) against (0, 0)-(10, 0) gives -0.3, so t becomes 0 and the distance 5 units.
  double t = uu > 0 ? (ux * vx + uy * vy) / uu : 0;
  t = std::clamp(t, 0.0, 1.0);
  *along = t;
  return std::hypot(vx - t * ux, vy - t * uy);
}
