// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The keys of each reach of a flow-directed network: ARC_ID, PARENT, FNODE_,
// TNODE_ and LENGTH in metres.
#ifndef NETWORK_REACH_KEYS_H_
#define NETWORK_REACH_KEYS_H_

#include <cstdint>
#include <vector>

#include "network/ground_metric.h"
#include "network/network_builder.h"

// The keys of each reach, in the network's reach order.
struct ReachKeys {
  std::vector<double> arc_id, parent, fnode, tnode, length;
};

// The length of every reach of network in metres (metric.length of its
// points).
std::vector<double> reach_lengths(const BuiltNetwork& network, const GroundMetric& metric);

// The keys of the reaches once flip is applied. Each feature's first part
// keeps the feature's id (ids, per feature) on its most downstream piece;
// every other reach (further parts, upstream pieces of split lines) gets a
// new ARC_ID after the largest id in use, in reach order. PARENT is the
// feature's id. Node n is numbered n + 1; FNODE_ is the upstream end.
ReachKeys reach_keys(const BuiltNetwork& network, const std::vector<uint8_t>& flip,
                     const std::vector<double>& ids, std::vector<double> length);

#endif  // NETWORK_REACH_KEYS_H_
