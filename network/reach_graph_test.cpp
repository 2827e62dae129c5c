#include "network/reach_graph.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reaches at node, checking that each entry names the node at the other end.
std::vector<int32_t> touching(const ReachGraph& graph, int32_t node) {
  std::vector<int32_t> reaches;
  for (auto* t = graph.touching_begin(node); t != graph.touching_end(node); ++t) {
    const int32_t r = t->reach;
    EXPECT_EQ(t->other, graph.from(r) == node ? graph.to(r) : graph.from(r));
    reaches.push_back(r);
  }
  return reaches;
}

TEST(ReachGraph, NumbersNodesInValueOrderJoiningEqualValuesWhateverTheirEnd) {
  // Reach 0 runs 30 -> 10, reach 1 10 -> 20, reach 2 20 -> -0, reach 3 0 -> 30.
  const ReachGraph graph({30, 10, 20, 0}, {10, 20, -0.0, 30});
  ASSERT_EQ(graph.node_count(), 4);  // 0 and -0 are one node
  EXPECT_EQ(graph.value(0), 0);
  EXPECT_EQ(graph.value(3), 30);
  EXPECT_EQ(graph.from(0), 3);
  EXPECT_EQ(graph.to(0), 1);
  EXPECT_EQ(graph.to(2), graph.from(3));
  EXPECT_EQ(touching(graph, 1), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(touching(graph, 0), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(graph.find(20), 2);
  EXPECT_EQ(graph.find(-0.0), 0);
  EXPECT_EQ(graph.find(25), -1);
  EXPECT_EQ(graph.find(1e9), -1);
}

TEST(ReachGraph, NaNEndsJoinNothingAndAReachEndingWhereItStartsTouchesTwice) {
  const double nan = std::nan("");
  // Reach 0 from NaN to 5, reach 1 from 5 to NaN, reach 2 from 7 to 7.
  const ReachGraph graph({nan, 5, 7}, {5, nan, 7});
  ASSERT_EQ(graph.node_count(), 4);  // 5, 7 and two NaN nodes
  EXPECT_NE(graph.from(0), graph.to(1));
  EXPECT_EQ(graph.degree(graph.from(0)), 1);
  EXPECT_EQ(touching(graph, graph.find(5)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(touching(graph, graph.find(7)), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(graph.find(nan), -1);
}

}  // namespace
