// Part of streamlayer/, a library the tools share: stream layers made model networks.
// From lines to a network of reaches: line ends closer than the snap
// tolerance share one node, an end within the tolerance of another line's
// interior splits that line there, and what was joined, left apart or left
// out is recorded as findings. Directions are not decided here: each reach
// keeps the direction its line was digitised in.
#ifndef STREAMLAYER_NETWORK_BUILDER_H_
#define STREAMLAYER_NETWORK_BUILDER_H_

#include <cstdint>
#include <vector>

#include "streamlayer/finding.h"
#include "streamlayer/ground_metric.h"
#include "streamlayer/line_parts.h"

struct BuiltNetwork {
  // The reaches, as digitised, their ends moved onto their nodes: reach r
  // holds points [lines.begin(r), lines.end(r)); lines.feature[r] is the
  // feature it comes from.
  LineParts lines;
  std::vector<int32_t> part;           // per reach: the part of the input it comes from
  std::vector<int32_t> from;           // per reach: node at its first point
  std::vector<int32_t> to;             // per reach: node at its last point
  std::vector<double> node_x, node_y;  // per node
  // Joined ends, near misses, ends on lines, duplicates and zero-length
  // lines, in that order.
  std::vector<Finding> findings;

  int32_t reach_count() const { return lines.size(); }
  int32_t node_count() const { return int32_t(node_x.size()); }
};

// Builds the network of the input's parts with a snap tolerance of
// tolerance metres (0: ends join only at identical coordinates):
// - parts of fewer than two points or of length 0 are left out (a finding
//   each);
// - ends within the tolerance of each other share a node, placed at the
//   first of them in input order (a finding per pair of distinct ends);
//   ends of different nodes within five times the tolerance are near
//   misses;
// - a node within the tolerance of another part's interior (farther than the
//   tolerance from both its ends) splits that part at its nearest point, and
//   the node moves there; a free end within five times the tolerance of an
//   interior is a near miss;
// - a part with the same points as an earlier one, in either order, is a
//   duplicate (kept).
// Reaches come in input order, the pieces of a split part from its first
// point on. REQUIRES: tolerance >= 0.
BuiltNetwork build_network(const LineParts& input, const GroundMetric& metric, double tolerance);

#endif  // STREAMLAYER_NETWORK_BUILDER_H_
