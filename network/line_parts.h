// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Lines as the programs work on them: every part of every feature a
// polyline, all points in contiguous arrays; each part tagged with its
// feature and, where the lines draw arcs (read by ARC_ID, laid out,
// projected for a map), the ARC_ID of its arc.
#ifndef NETWORK_LINE_PARTS_H_
#define NETWORK_LINE_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

struct LineParts {
  std::vector<double> x, y;  // per point, in the layer's coordinates and unit
  std::vector<double> z;     // one per point when the layer has Z (its height unit), else empty
  std::vector<int64_t> first{0};  // part i holds points [first[i], first[i + 1])
  std::vector<int32_t> feature;   // per part: the feature's place in the layer
  // Per part when the parts are tagged with the ARC_ID of the arc each
  // draws (begin_part(feature, arc_id) for every part); else empty.
  std::vector<double> arc_id;

  int32_t size() const { return int32_t(feature.size()); }
  int64_t begin(int32_t part) const { return first[size_t(part)]; }
  int64_t end(int32_t part) const { return first[size_t(part) + 1]; }
  bool has_z() const { return !z.empty(); }

  // Starts a new part of feature; points added next belong to it.
  void begin_part(int32_t of_feature) {
    feature.push_back(of_feature);
    first.push_back(int64_t(x.size()));
  }
  // The same, the part drawing the arc of_arc.
  void begin_part(int32_t of_feature, double of_arc) {
    begin_part(of_feature);
    arc_id.push_back(of_arc);
  }
  void add_point(double px, double py) {
    x.push_back(px);
    y.push_back(py);
    first.back() = int64_t(x.size());
  }
  void add_point(double px, double py, double pz) {
    add_point(px, py);
    z.push_back(pz);
  }
  // Room for parts tagged with their arcs, and points without Z.
  void reserve(size_t parts, size_t points) {
    feature.reserve(parts);
    arc_id.reserve(parts);
    first.reserve(parts + 1);
    x.reserve(points);
    y.reserve(points);
  }
};

#endif  // NETWORK_LINE_PARTS_H_
