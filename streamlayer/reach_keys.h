// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The keys of each reach of a flow-directed network: ARC_ID, PARENT, FNODE_,
// TNODE_ and LENGTH in metres.
#ifndef STREAMLAYER_REACH_KEYS_H_
#define STREAMLAYER_REACH_KEYS_H_

#include <cstdint>
#include <vector>

#include "streamlayer/ground_metric.h"
#include "streamlayer/network_builder.h"
#include "streamlayer/result_layers.h"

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

#endif  // STREAMLAYER_REACH_KEYS_H_
