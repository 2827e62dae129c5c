/*
 * Flattens lines given in geographic coordinates onto a plane centred on their bounding box, in
 * the length unit of a. One pass finds the box, a second scales each point's offset from the
 * centre and keeps the division into parts.
 */
#include "report/map_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

LocalProjection local_equirectangular(const LineParts& geographic, double degrees_per_unit,
                                      double a, double f) {
  const std::vector<double>& x = geographic.x;
  const std::vector<double>& y = geographic.y;
  double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x;
  double min_y = min_x, max_y = -min_x;
  for (size_t i = 0; i < x.size(); ++i) {
    min_x = std::min(min_x, x[i]);
    max_x = std::max(max_x, x[i]);
    min_y = std::min(min_y, y[i]);
    max_y = std::max(max_y, y[i]);
  }
  LocalProjection out;
  // Without points the box is still infinite and has no centre, so the default result is returned.
  if (x.empty()) return out;
  const double radians = degrees_per_unit * M_PI / 180;
  const double lon0 = (min_x + max_x) / 2, lat0 = (min_y + max_y) / 2;
  out.lon0 = lon0 * degrees_per_unit;
  out.lat0 = lat0 * degrees_per_unit;
  const double phi = lat0 * radians, e2 = f * (2 - f);
  const double w2 = 1 - e2 * std::sin(phi) * std::sin(phi);
  const double across = a / std::sqrt(w2);                   // N, the prime vertical's radius
  const double along = a * (1 - e2) / (w2 * std::sqrt(w2));  // M, the meridian's
  // Both scales are fixed at the central latitude. With f = 0 both radii equal a, and at 60
  // degrees per_x is then half of per_y.
  const double per_x = across * std::cos(phi) * radians, per_y = along * radians;
  out.lines.reserve(geographic.size(), x.size());
  for (size_t line = 0; line < size_t(geographic.size()); ++line) {
    out.lines.begin_part(geographic.feature[line], geographic.arc_id[line]);
    for (size_t i = geographic.begin(line); i < size_t(geographic.end(line)); ++i)
      out.lines.add_point((x[i] - lon0) * per_x, (y[i] - lat0) * per_y);
  }
  return out;
}
