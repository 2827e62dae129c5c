// Part of report/, a library the tools share: the report page of a run (cohoreport).
// Stream lines in longitude and latitude drawn in a plane where east-west
// and north-south lengths keep their proportion, and the scale of the map.
#ifndef REPORT_MAP_PROJECTION_H_
#define REPORT_MAP_PROJECTION_H_

#include <string>

#include "network/line_parts.h"

// The lines (x the longitude, y the latitude, both degrees_per_unit degrees
// per unit) in a local equirectangular projection about the centre of their
// bounding box (longitude lon0, latitude lat0), in metres:
//   x = N(lat0) cos(lat0) (lon - lon0),  y = M(lat0) (lat - lat0)
// with N and M the radii of curvature across and along the meridian of the
// ellipsoid (equatorial radius a, flattening f) at lat0, the angles in
// radians. The scale is true at lat0 both ways; at a latitude d degrees
// from lat0 the east-west scale is cos(lat) / cos(lat0) of the true one
// (about 1.4 % off at d = 1 near 39 N), which a basin's map can take.
// Lines that cross the antimeridian are not joined across it.
struct LocalProjection {
  LineParts lines;
  double lon0 = 0, lat0 = 0;  // the centre, degrees
};
LocalProjection local_equirectangular(const LineParts& geographic, double degrees_per_unit,
                                      double a, double f);

#endif  // REPORT_MAP_PROJECTION_H_
