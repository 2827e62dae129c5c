// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The choice of the outlets of a built network, the four ways netbuild
// takes: named (line ids and points), the lowest free end of each
// connected part on an elevation model, the free end of each part's reach
// of largest drainage area (a part without one as digitised), or as
// digitised when that gives every part exactly one outlet. A choice that
// cannot be made raises outlet_error, which says what is wrong; the tool
// adds which of its options would put it right.
#ifndef NETWORK_OUTLETS_H_
#define NETWORK_OUTLETS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "network/flow_direction.h"
#include "network/ground_metric.h"
#include "network/network_builder.h"
#include "network/reach_graph.h"

// An outlet named by the id of the line it is the free end of.
struct OutletId {
  double id;
  std::string text;  // the id as the user wrote it, for messages
};

// A point an outlet is named by, taken to the nearest node; in the layer's
// coordinates.
struct OutletPoint {
  double x, y;
};

// What the outlets are chosen from, in the order the ways are tried: named
// outlets when any is given, else the elevation model when given, else the
// drainage areas when given, else the network as digitised.
struct OutletRequest {
  std::vector<OutletId> ids;                            // in order, then points
  std::vector<OutletPoint> points;                      // each the node nearest to it (metric)
  const std::vector<double>* node_elevation = nullptr;  // per node, or none
  const std::vector<double>* area = nullptr;  // drainage area per reach (km², NaN none), or none
};

// The network the outlets are chosen on: graph = digitised_graph(network),
// parts = connected_parts(graph), ids the line id of each feature.
struct OutletNetwork {
  const BuiltNetwork& network;
  const ReachGraph& graph;
  const NetworkParts& parts;
  const std::vector<double>& ids;
  const GroundMetric& metric;
};

enum class OutletRule { kNamed, kLowest, kLargestArea, kDigitised };

// How the outlets were chosen, as the report says it: "named", "lowest end
// of each part on the elevation model", ...
const char* outlet_rule_name(OutletRule rule);

struct ChosenOutlets {
  std::vector<int32_t> nodes;  // named: in the order named; else per part
  OutletRule rule = OutletRule::kDigitised;
  // kLargestArea: the parts given their outlet as digitised, having no reach
  // with a drainage area and a free end, each named by its lowest line id.
  std::vector<double> digitised_parts;
};

// Why the outlets cannot be chosen; text says what is wrong:
//   kNotALine:       "outlet ARC_ID 99999 is not a line"
//   kJoinedBothEnds: "outlet ARC_ID 7 is joined to other lines at both ends"
//   kNoAreaOutlet:   "the part of ARC_ID 4 has no reach with a drainage area
//                     and a free end, and 3 outlets as digitised"
//   kUnclear:        "the direction is unclear: 2 of 5 connected parts have
//                     not exactly one outlet as digitised (ARC_ID 3 with 2,
//                     ARC_ID 10 with 0)" (the first three, then ", ...")
struct outlet_error {
  enum Fault { kNotALine, kJoinedBothEnds, kNoAreaOutlet, kUnclear } fault;
  std::string text;
};

// The outlets of net as request asks. Raises outlet_error.
ChosenOutlets choose_outlets(const OutletNetwork& net, const OutletRequest& request);

// The node of network nearest to point (metric.distance; the first at a
// tie); -1 for a network without nodes.
int32_t nearest_node(const BuiltNetwork& network, const GroundMetric& metric, OutletPoint point);

// Per connected part, its name: the lowest line id (ids, per feature) of
// its reaches.
std::vector<double> part_names(const OutletNetwork& net);

#endif  // NETWORK_OUTLETS_H_
