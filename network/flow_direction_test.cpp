#include "network/flow_direction.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/orientation.h"

namespace {

using Line = std::vector<std::pair<double, double>>;

BuiltNetwork network(const std::vector<Line>& lines) {
  LineParts parts;
  for (size_t f = 0; f < lines.size(); ++f) {
    parts.begin_part(int32_t(f));
    for (auto [x, y] : lines[f]) parts.add_point(x, y);
  }
  return build_network(parts, GroundMetric::planar(1), 0);
}

std::vector<FindingKind> kinds(const std::vector<Finding>& findings) {
  std::vector<FindingKind> k;
  for (const Finding& f : findings) k.push_back(f.kind);
  return k;
}

TEST(Outlets, AsDigitisedAreTheNodesWhereLinesEndAndNoneStarts) {
  // The first connected part: a line to the mouth at (0,0) and two
  // tributaries, one drawn upstream.
  // The second: a single line.
  const BuiltNetwork net =
      network({{{0, 10}, {0, 0}}, {{-5, 15}, {0, 10}}, {{0, 10}, {5, 15}}, {{100, 0}, {110, 0}}});
  const ReachGraph graph = digitised_graph(net);
  const NetworkParts parts = connected_parts(graph);
  ASSERT_EQ(parts.count, 2);
  const auto sinks = digitised_sinks(graph, parts);
  // Node numbers: (0,10) 0, (0,0) 1, (-5,15) 2, (5,15) 3, (100,0) 4, (110,0) 5.
  EXPECT_EQ(sinks[0], (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(sinks[1], (std::vector<int32_t>{5}));

  // Lowest free ends: (0,0) at 1 m, (100,0) at 3 m.
  EXPECT_EQ(lowest_outlets(graph, parts, {9, 1, 20, 15, 3, 4}), (std::vector<int32_t>{1, 4}));
  // Largest areas: line 0 (its free end, node 1) and line 3 (its TNODE_ end).
  EXPECT_EQ(largest_area_outlets(graph, parts, {7, 2, 3, 1}), (std::vector<int32_t>{1, 5}));
}

TEST(FlowFindings, NameEachPlace) {
  // Three inflows meet at (0,0); below it a braid (lines 3 and 4 from (0,0)
  // to (0,-10)), then the outlet line to (0,-20). Line 6 starts where line 1
  // starts, drawn upstream, and ends where line 7 ends: converging ends.
  const BuiltNetwork net = network({{{-10, 0}, {0, 0}},
                                    {{10, 10}, {0, 0}},
                                    {{0, 10}, {0, 0}},
                                    {{0, 0}, {0, -10}},
                                    {{0, 0}, {1, -5}, {0, -10}},
                                    {{0, -10}, {0, -20}},
                                    {{10, 10}, {20, 10}},
                                    {{30, 10}, {20, 10}}});
  const ReachGraph graph = digitised_graph(net);
  const std::vector<double> length(size_t(net.reach_count()), 1);
  const int32_t mouth = 5;  // nodes numbered by first end: (0,-20) is the sixth
  ASSERT_EQ(net.node_y[mouth], -20);
  const Orientation o = orient_from_outlets(graph, length, {mouth});
  EXPECT_EQ(o.flip, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));
  const std::vector<Finding> found = flow_findings(net, graph, o.flip, {mouth});
  EXPECT_EQ(kinds(found), (std::vector<FindingKind>{
                              FindingKind::kManyInflows, FindingKind::kDivergence,
                              FindingKind::kLoop, FindingKind::kConverging, FindingKind::kOutlet}));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].features, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(found[1].features, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(found[2].features, (std::vector<int32_t>{4}));
  EXPECT_EQ(std::make_pair(found[2].x, found[2].y), std::make_pair(1.0, -5.0));
  EXPECT_EQ(found[3].features, (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(std::make_pair(found[3].x, found[3].y), std::make_pair(20.0, 10.0));
  EXPECT_EQ(found[4].features, (std::vector<int32_t>{5}));
}

}  // namespace
