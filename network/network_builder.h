// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// From lines to a network of reaches: line ends within the snap tolerance
// (at most that far apart) share one node, an end within the tolerance of
// another line's interior splits that line there, and what was joined, left
// apart or left out is recorded as findings, with the gaps at the free ends
// that hint at a tolerance. Directions are not decided here: each reach
// keeps the direction its line was digitised in.
#ifndef NETWORK_NETWORK_BUILDER_H_
#define NETWORK_NETWORK_BUILDER_H_

#include <cstdint>
#include <vector>

#include "network/finding.h"
#include "network/ground_metric.h"
#include "network/line_parts.h"

// Near misses are looked for within max(kNearMissLeastMetres, 5 x the
// tolerance), so that even at tolerance 0 an end a few metres short shows.
constexpr double kNearMissLeastMetres = 5;
inline double near_miss_radius(double tolerance) {
  return tolerance * 5 > kNearMissLeastMetres ? tolerance * 5 : kNearMissLeastMetres;
}
// How far from a free end the nearest other line is looked for, metres.
constexpr double kGapSearchMetres = 50;

// A free end (a node of one reach end) and the nearest line to it of those
// that do not end there, within kGapSearchMetres.
struct FreeEndGap {
  int32_t node;
  int32_t part;     // the input part of that line
  double distance;  // metres
};

struct BuiltNetwork {
  // The reaches, as digitised, their ends moved onto their nodes: reach r
  // holds points [lines.begin(r), lines.end(r)); lines.feature[r] is the
  // feature it comes from.
  LineParts lines;
  std::vector<int32_t> part;           // per reach: the part of the input it comes from
  std::vector<int32_t> from;           // per reach: node at its first point
  std::vector<int32_t> to;             // per reach: node at its last point
  std::vector<double> node_x, node_y;  // per node
  // In this order: the lines of no length, in input order; the joined ends
  // and near misses of ends, by their ends in input order; per node, in
  // node order, its ends on lines and its near miss of a line; the
  // duplicates, by the later line.
  std::vector<Finding> findings;
  int64_t free_ends = 0;         // nodes of one reach end
  std::vector<FreeEndGap> gaps;  // per free end with another line within reach, by node

  int32_t reach_count() const { return lines.size(); }
  int32_t node_count() const { return int32_t(node_x.size()); }
};

// Builds the network of the input's parts with a snap tolerance of
// tolerance metres (0: ends join only at identical coordinates):
// - parts of fewer than two points or of length 0 are left out (a finding
//   each);
// - ends at one place share a node, even a closed part's two ends;
// - ends of different parts within the tolerance of each other (at most
//   that far apart) share a node, placed at the first of them in input
//   order (a finding per two places), joined the nearest first; a join that
//   would bring a part's two ends onto one node, directly or through other
//   ends, is not made, so that a part shorter than the tolerance stays a
//   reach between two nodes;
// - ends of different nodes and parts within near_miss_radius(tolerance)
//   are near misses, one per two nodes of which one is the other's nearest
//   node left apart, and none for the two ends of one reach; a part's own
//   ends never are;
// - a node within the tolerance of the interior of a part that does not end
//   there (farther than the tolerance from both its ends) splits that part
//   at its nearest point, and the node moves there; a free end that splits
//   nothing is a near miss of the nearest such interior within
//   near_miss_radius(tolerance);
// - each free end that splits no part is counted in free_ends, and the
//   nearest line that does not end there, if within kGapSearchMetres, is
//   its gap;
// - a part with the same points as an earlier one, in either order, is a
//   duplicate (kept).
// Reaches come in input order, the pieces of a split part from its first
// point on. REQUIRES: tolerance >= 0.
BuiltNetwork build_network(const LineParts& input, const GroundMetric& metric, double tolerance);

// What the gaps at the free ends say about the tolerance. The steps are
// kGapSteps metres. A free end is taken as joined at a tolerance t when its
// gap is at most t; the connected parts at t are those of the network with
// each such end joined to its nearest line (the gaps taken in increasing
// order, as a larger tolerance would join them). The band of a step is
// (the step before, the step], the first from 0. The suggested tolerance
// is the largest gap that lowers the count of connected parts in the band
// where that count falls by most (the lowest such band at a tie), rounded
// up to the centimetre: it joins every gap up to the end of the fastest
// fall and no wider gap. There is none when no gap lowers the count.
constexpr int kGapStepCount = 6;
constexpr double kGapSteps[kGapStepCount] = {1, 2, 5, 10, 20, 50};
struct ToleranceHint {
  int64_t free_ends = 0;
  int64_t within[kGapStepCount] = {};    // free ends with a gap of at most each step
  int32_t parts_now = 0;                 // connected parts of the network
  int32_t parts_at[kGapStepCount] = {};  // connected parts at each step
  double suggested = -1;                 // metres; -1 when there is none
  int64_t suggested_joins = 0;           // free ends with a gap of at most suggested
  int32_t suggested_parts = 0;           // connected parts at suggested
};
ToleranceHint tolerance_hint(const BuiltNetwork& network);

#endif  // NETWORK_NETWORK_BUILDER_H_
