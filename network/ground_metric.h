// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Distances on the ground, in metres, between points of a line layer: planar
// in a projected layer (or one whose unit the user gives), geodesic on the
// ellipsoid in a geographic one (longitude as x, latitude as y, in degrees).
#ifndef NETWORK_GROUND_METRIC_H_
#define NETWORK_GROUND_METRIC_H_

#include <memory>

namespace GeographicLib {
class Geodesic;
}

class GroundMetric {
 public:
  // Planar coordinates, metres_per_unit metres to one unit. REQUIRES: > 0.
  static GroundMetric planar(double metres_per_unit);
  // Longitude and latitude in degrees on the ellipsoid of that equatorial
  // radius (metres) and flattening (dimensionless: 1/298.257223563 for
  // WGS 84).
  static GroundMetric geographic(double equatorial_radius, double flattening);

  GroundMetric(GroundMetric&&) noexcept;
  GroundMetric& operator=(GroundMetric&&) noexcept;
  ~GroundMetric();

  bool is_geographic() const { return geodesic_ != nullptr; }

  // The length of the line through the n points (x[i], y[i]), in metres:
  // planar, or the sum of the geodesics between successive points.
  double length(const double* x, const double* y, int64_t n) const;

  // The distance from point p to point q in metres (geodesic when
  // geographic).
  double distance(double px, double py, double qx, double qy) const;

  // Metres along x and along y per unit of the layer near latitude y: for
  // measuring short distances (snapping) in a local plane.
  double metres_per_x(double y) const;
  double metres_per_y() const { return per_y_; }

  // The distance in metres from point p to the segment a-b in the local
  // plane at p, and where along a-b the nearest point lies (0 at a, 1 at b).
  double to_segment(double px, double py, double ax, double ay, double bx, double by,
                    double* along) const;

 private:
  GroundMetric() = default;
  double per_y_ = 1;  // metres per unit of y (per degree of latitude when geographic)
  std::unique_ptr<GeographicLib::Geodesic> geodesic_;
};

#endif  // NETWORK_GROUND_METRIC_H_
