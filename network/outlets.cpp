/*
 * Settles which nodes a stream network drains to, using the first basis the request supplies:
 * named lines and points, elevations, drainage areas, then the digitised directions.
 * choose_outlets picks the basis, and the local helpers throw outlet_error with a finished message
 * when they cannot settle on a node. Nodes found through the graph and nodes found by distance end
 * up in the same kind of list, so the graph and the network must number their nodes alike.
 */
#include "network/outlets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "failure/number_in_message.h"
#include "network/orientation.h"

namespace {

constexpr size_t kShownParts = 3;  // parts a refusal names

// The outlets named: each id's free end, then each point's nearest node.
std::vector<int32_t> named_outlets(const OutletNetwork& net, const OutletRequest& request) {
  std::vector<int32_t> outlets;
  const int32_t reaches = net.network.reach_count();
  // Reaches by the id of their line, so that many outlets cost no scan each.
  std::vector<std::pair<double, int32_t>> by_id(static_cast<size_t>(reaches));
  // A line that was split into several reaches gets one entry per reach, all under the same id.
  for (int32_t r = 0; r < reaches; ++r)
    by_id[size_t(r)] = {net.ids[size_t(net.network.lines.feature[size_t(r)])], r};
  std::sort(by_id.begin(), by_id.end());
  for (const OutletId& outlet : request.ids) {
    // Reach -1 sorts before every real reach, so the search lands on the first entry of the id:
    // among (7, 0), (7, 1), (12, 4), looking for 7 gives (7, 0).
    auto it = std::lower_bound(by_id.begin(), by_id.end(), std::make_pair(outlet.id, int32_t{-1}));
    if (it == by_id.end() || it->first != outlet.id) {
      throw outlet_error{outlet_error::kNotALine,
                         "outlet ARC_ID " + outlet.text + " is not a line"};
    }
    int32_t node = -1;
    // The pieces of a line are tried in ascending reach order and the first free end wins. A
    // middle piece, shared at both ends, gives -1 and the loop moves on.
    for (; it != by_id.end() && it->first == outlet.id && node < 0; ++it)
      node = outlet_end(net.graph, it->second);
    if (node < 0) {
      throw outlet_error{outlet_error::kJoinedBothEnds,
                         "outlet ARC_ID " + outlet.text + " is joined to other lines at both ends"};
    }
    outlets.push_back(node);
  }
  for (const OutletPoint& point : request.points)
    outlets.push_back(nearest_node(net.network, net.metric, point));
  return outlets;
}

// The free end of each part's reach of largest area; a part without one
// takes its outlet as digitised when it has exactly one.
ChosenOutlets largest_area(const OutletNetwork& net, const std::vector<double>& area) {
  ChosenOutlets chosen;
  chosen.rule = OutletRule::kLargestArea;
  chosen.nodes = largest_area_outlets(net.graph, net.parts, area);
  const std::vector<std::vector<int32_t>> sinks = digitised_sinks(net.graph, net.parts);
  const std::vector<double> names = part_names(net);
  for (size_t p = 0; p < chosen.nodes.size(); ++p) {
    // A negative node marks a part where no reach has both an area and a free end.
    if (chosen.nodes[p] >= 0) continue;
    // With no sink or several there is nothing to choose by, so the whole request is refused, even
    // when other parts have their outlet.
    if (sinks[p].size() != 1) {
      throw outlet_error{outlet_error::kNoAreaOutlet,
                         "the part of ARC_ID " + number_in_message(names[p]) +
                             " has no reach with a drainage area and a free end, and " +
                             std::to_string(sinks[p].size()) + " outlets as digitised"};
    }
    chosen.nodes[p] = sinks[p][0];
    chosen.digitised_parts.push_back(names[p]);
  }
  return chosen;
}

// The one outlet of each part as digitised.
std::vector<int32_t> digitised_outlets(const OutletNetwork& net) {
  const std::vector<std::vector<int32_t>> sinks = digitised_sinks(net.graph, net.parts);
  const std::vector<double> names = part_names(net);
  std::vector<int32_t> outlets;
  std::string unclear;
  size_t count = 0;
  for (size_t p = 0; p < sinks.size(); ++p) {
    if (sinks[p].size() == 1) {
      outlets.push_back(sinks[p][0]);
      continue;
    }
    // The count runs on after the text stops growing: with 5 unclear parts, three are spelled out
    // and the message still says 5.
    if (count++ < kShownParts) {
      unclear += std::string(unclear.empty() ? "" : ", ") + "ARC_ID " +
                 number_in_message(names[p]) + " with " + std::to_string(sinks[p].size());
    }
  }
  // Thrown only after the loop, so that the message can give the total; the outlets gathered so
  // far are dropped.
  if (count > 0) {
    throw outlet_error{outlet_error::kUnclear,
                       "the direction is unclear: " + std::to_string(count) + " of " +
                           std::to_string(sinks.size()) +
                           " connected parts have not exactly one outlet as digitised (" + unclear +
                           (count > kShownParts ? ", ..." : "") + ")"};
  }
  return outlets;
}

}  // namespace

const char* outlet_rule_name(OutletRule rule) {
  switch (rule) {
    case OutletRule::kNamed:
      return "named";
    case OutletRule::kLowest:
      return "lowest end of each part on the elevation model";
    case OutletRule::kLargestArea:
      return "free end of each part's reach of largest drainage area";
    default:
      return "as digitised";
  }
}

ChosenOutlets choose_outlets(const OutletNetwork& net, const OutletRequest& request) {
  // One id or one point is enough; elevations and areas are then not looked at.
  if (!request.ids.empty() || !request.points.empty()) {
    return ChosenOutlets{named_outlets(net, request), OutletRule::kNamed, {}};
  }
  if (request.node_elevation != nullptr) {
    return ChosenOutlets{
        lowest_outlets(net.graph, net.parts, *request.node_elevation), OutletRule::kLowest, {}};
  }
  // Being given is what counts: a list holding only NaN still selects this rule, and its parts
  // then fall back to their digitised outlets.
  if (request.area != nullptr) return largest_area(net, *request.area);
  return ChosenOutlets{digitised_outlets(net), OutletRule::kDigitised, {}};
}

int32_t nearest_node(const BuiltNetwork& network, const GroundMetric& metric, OutletPoint point) {
  int32_t best = -1;
  double best_distance = INFINITY;
  for (int32_t n = 0; n < network.node_count(); ++n) {
    const double d =
        metric.distance(point.x, point.y, network.node_x[size_t(n)], network.node_y[size_t(n)]);
    // The strict comparison keeps the lower node at equal distances, so 5, 3, 3 gives node 1. A
    // NaN distance never passes it.
    if (d < best_distance) best = n, best_distance = d;
  }
  return best;
}

std::vector<double> part_names(const OutletNetwork& net) {
  std::vector<double> name(size_t(net.parts.count), INFINITY);
  for (int32_t r = 0; r < net.graph.reach_count(); ++r) {
    // Either end would do, since both nodes of a reach lie in the same connected part.
    double& n = name[size_t(net.parts.of_node[size_t(net.graph.from(r))])];
    n = std::min(n, net.ids[size_t(net.network.lines.feature[size_t(r)])]);
  }
  return name;
}
