// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Which way the reaches of a built network flow: the outlets of each
// connected part, chosen as digitised, by the lowest free end, or by the
// reach of largest drainage area; and what the flow-directed network shows
// (confluences of more than two inflows, divergences, loops, converging
// ends, outlets). The orientation from the outlets is the network library's
// (spawnrun/orientation.h).
#ifndef NETWORK_FLOW_DIRECTION_H_
#define NETWORK_FLOW_DIRECTION_H_

#include <cstdint>
#include <vector>

#include "network/finding.h"
#include "network/network_builder.h"
#include "network/reach_graph.h"

// The graph of a built network as digitised: node n of the network is node
// n of the graph.
ReachGraph digitised_graph(const BuiltNetwork& network);

// The connected parts of the network: part of each node, numbered in the
// order of their lowest node.
struct NetworkParts {
  std::vector<int32_t> of_node;
  int32_t count = 0;
};
NetworkParts connected_parts(const ReachGraph& graph);

// Per part, the nodes where digitised reaches end and none starts, ascending.
std::vector<std::vector<int32_t>> digitised_sinks(const ReachGraph& graph,
                                                  const NetworkParts& parts);

// Per part, its lowest free end (a node of one reach end), or its lowest node
// when it has no free end; elevation per node, in any one unit (metres from
// an elevation model), only compared.
std::vector<int32_t> lowest_outlets(const ReachGraph& graph, const NetworkParts& parts,
                                    const std::vector<double>& elevation);

// Per part, the free end of its reach of largest area (the first such reach
// in order at equal areas; outlet_end), or -1 for a part whose largest
// reach has no free end. area per reach, km² (only compared). Reaches
// without an area (NaN) are passed over; a part with none gets -1.
std::vector<int32_t> largest_area_outlets(const ReachGraph& graph, const NetworkParts& parts,
                                          const std::vector<double>& area);

// The findings of the network once flip is applied: confluences of more
// than two inflows, divergences, loops, converging ends (as digitised) and
// the outlets given, in that order.
std::vector<Finding> flow_findings(const BuiltNetwork& network, const ReachGraph& graph,
                                   const std::vector<uint8_t>& flip,
                                   const std::vector<int32_t>& outlets);

#endif  // NETWORK_FLOW_DIRECTION_H_
