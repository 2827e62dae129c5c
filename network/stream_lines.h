// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Stream lines: polylines in the plane, each tagged with the ARC_ID of the
// arc it draws, all points of all lines in two contiguous arrays.
#ifndef NETWORK_STREAM_LINES_H_
#define NETWORK_STREAM_LINES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

class StreamLines {
 public:
  // Starts a new, empty line for arc_id; points added next belong to it.
  void begin_line(double arc_id) {
    arc_id_.push_back(arc_id);
    first_.push_back(uint32_t(x_.size()));
  }
  // Appends a point to the line begun last, in the coordinates (and unit)
  // of the layer's reference system. REQUIRES: a line was begun.
  void add_point(double x, double y) {
    x_.push_back(x);
    y_.push_back(y);
  }
  void reserve(size_t lines, size_t points) {
    arc_id_.reserve(lines);
    first_.reserve(lines);
    x_.reserve(points);
    y_.reserve(points);
  }

  size_t size() const { return arc_id_.size(); }
  double arc_id(size_t line) const { return arc_id_[line]; }
  // Points of line: indices [begin(line), end(line)) of x() and y().
  size_t begin(size_t line) const { return first_[line]; }
  size_t end(size_t line) const { return line + 1 < first_.size() ? first_[line + 1] : x_.size(); }
  const std::vector<double>& x() const { return x_; }
  const std::vector<double>& y() const { return y_; }

 private:
  std::vector<double> arc_id_;
  std::vector<uint32_t> first_;  // index of each line's first point
  std::vector<double> x_, y_;
};

#endif  // NETWORK_STREAM_LINES_H_
