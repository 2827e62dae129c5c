#include "network/orientation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One reach as digitised: FNODE_, TNODE_, LENGTH.
struct Reach {
  double from, to, length;
};

// A network as digitised, its outlet nodes, and what a hand search gives.
struct Case {
  std::string name;
  std::vector<Reach> reaches;
  std::vector<double> outlets;
  std::vector<uint8_t> flip;
  std::vector<int32_t> unreached;
  std::vector<int32_t> ties;
  int64_t loops;
  int64_t systems;  // after the flips
};

class FromOutlets : public testing::TestWithParam<Case> {};

TEST_P(FromOutlets, TurnsEachReachTowardItsEndNearerAnOutlet) {
  const Case& c = GetParam();
  std::vector<double> from, to, length;
  for (const Reach& r : c.reaches) {
    from.push_back(r.from);
    to.push_back(r.to);
    length.push_back(r.length);
  }
  const ReachGraph graph(from, to);
  std::vector<int32_t> outlets;
  for (double node : c.outlets) outlets.push_back(graph.find(node));
  const Orientation result = orient_from_outlets(graph, length, outlets);
  EXPECT_EQ(result.flip, c.flip);
  EXPECT_EQ(result.unreached, c.unreached);
  EXPECT_EQ(result.ties, c.ties);
  EXPECT_EQ(result.loops, c.loops);
  EXPECT_EQ(count_river_systems(graph, result.flip), c.systems);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, FromOutlets,
    testing::Values(
        // Outlet node 0. Reach 0 (1 -> 0) already drains to it, reaches 1
        // and 2 were digitised upstream; reach 3 joins at node 1 and drains
        // to it already.
        Case{"chain_and_confluence",
             {{1, 0, 10}, {1, 2, 5}, {2, 4, 5}, {3, 1, 7}},
             {0},
             {0, 1, 1, 0},
             {},
             {},
             0,
             1},
        // A braid: reaches 1 and 2 both join nodes 1 and 2, 5 and 7 long.
        // Node 1 is 10 from the outlet, node 2 15: both channels drain to 1.
        Case{"braid", {{0, 1, 10}, {1, 2, 5}, {2, 1, 7}}, {0}, {1, 1, 0}, {}, {}, 1, 1},
        // Nodes 1 and 2 both lie 4 from the outlet: reach 2 between them is
        // a tie, turned toward node 1, the lower node settled first. Two
        // reaches end at the outlet node: two river systems to spawnrun.
        Case{"tie", {{0, 1, 4}, {2, 0, 4}, {2, 1, 3}}, {0}, {1, 0, 0}, {}, {2}, 1, 2},
        Case{"tie_other_way", {{0, 1, 4}, {2, 0, 4}, {1, 2, 3}}, {0}, {1, 0, 1}, {}, {2}, 1, 2},
        // Node 3 is reached only through node 5 over a reach of length 0:
        // both lie 2 from the outlet, and the reach drains to 5, the node the
        // search settled first, although 3 is the lower number; so node 3
        // and the reach from 4 still drain to the outlet.
        Case{"zero_length", {{0, 5, 2}, {3, 5, 0}, {3, 4, 1}}, {0}, {1, 0, 1}, {}, {1}, 0, 1},
        // Reaches 2 and 3 form a part that no outlet reaches: left as they
        // were, each its own river system to spawnrun.
        Case{"unreached",
             {{1, 0, 1}, {2, 1, 1}, {7, 8, 1}, {8, 9, 1}},
             {0},
             {0, 0, 0, 0},
             {2, 3},
             {},
             0,
             2},
        // Two mouths, outlets 0 and 9: node 1 lies 1 from 0, 3 from 9; the
        // reach between 1 and 9 drains to 9. The sea closes a loop.
        Case{"two_mouths", {{1, 0, 1}, {9, 1, 3}}, {0, 9}, {0, 1}, {}, {}, 1, 2},
        // A reach ending where it starts stays as it is and is a loop.
        Case{"self_loop", {{1, 0, 1}, {1, 1, 4}}, {0}, {0, 0}, {}, {}, 1, 1},
        // An outlet named twice counts once.
        Case{"outlet_twice", {{0, 1, 1}}, {0, 0}, {1}, {}, {}, 0, 1}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(OutletEnd, IsTheEndNoOtherReachTouches) {
  // Reaches 1 -> 0, 2 -> 1, 3 -> 1, 3 -> 4, 6 -> 7 (alone) and 8 -> 8.
  const ReachGraph graph({1, 2, 3, 3, 6, 8}, {0, 1, 1, 4, 7, 8});
  EXPECT_EQ(graph.value(outlet_end(graph, 0)), 0);
  EXPECT_EQ(graph.value(outlet_end(graph, 1)), 2);  // its FNODE_ end is free
  EXPECT_EQ(outlet_end(graph, 2), -1);              // 3 and 1 are both shared
  EXPECT_EQ(graph.value(outlet_end(graph, 4)), 7);  // alone: its TNODE_ end
  EXPECT_EQ(graph.value(outlet_end(graph, 5)), 8);  // from 8 to 8, alone
}

TEST(Downhill, FlipsReachesWhoseFnodeEndLiesLowerAndLeavesLevelOnes) {
  const Orientation result = orient_downhill({10, 5, 7, 0}, {5, 10, 7, 0.5});
  EXPECT_EQ(result.flip, (std::vector<uint8_t>{0, 1, 0, 1}));
  EXPECT_EQ(result.ties, (std::vector<int32_t>{2}));
  EXPECT_EQ(result.flipped(), 2);
}

}  // namespace
