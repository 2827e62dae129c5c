#include "network/reach_keys.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ReachKeys, NewIdsForFurtherPartsAndUpstreamPiecesInReachOrder) {
  // Feature 0 (id 7): one part split in two, flowing against its digitising
  // (so its first piece is the downstream one). Feature 1 (id 3): two
  // parts. Feature 2 (id 12): one reach, turned.
  BuiltNetwork net;
  const int32_t features[] = {0, 0, 1, 1, 2};
  const int32_t parts[] = {0, 0, 1, 2, 3};
  for (int r = 0; r < 5; ++r) {
    net.lines.begin_part(features[r]);
    net.lines.add_point(r, 0);
    net.lines.add_point(r, 1);
    net.part.push_back(parts[r]);
  }
  net.from = {0, 1, 3, 5, 7};
  net.to = {1, 2, 4, 6, 8};
  const ReachKeys keys = reach_keys(net, {1, 1, 0, 0, 1}, {7, 3, 12}, {1, 2, 3, 4, 5});
  EXPECT_EQ(keys.arc_id, (std::vector<double>{7, 13, 3, 14, 12}));
  EXPECT_EQ(keys.parent, (std::vector<double>{7, 7, 3, 3, 12}));
  EXPECT_EQ(keys.fnode, (std::vector<double>{2, 3, 4, 6, 9}));
  EXPECT_EQ(keys.tnode, (std::vector<double>{1, 2, 5, 7, 8}));
  EXPECT_EQ(keys.length, (std::vector<double>{1, 2, 3, 4, 5}));
}

}  // namespace
