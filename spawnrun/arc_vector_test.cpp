#include "spawnrun/arc_vector.h"

#include <gtest/gtest.h>

#include "spawnrun/arc_id_index.h"

namespace {

TEST(ArcVector, OneElementPerArcInNetworkOrder) {
  TopologyRecord up{1, 2, 3, 1}, down{2, 9, 2, 1};  // ARC_ID, TNODE_, FNODE_, LENGTH
  const StreamNetwork network = StreamNetwork::build({up, down});
  ArcVector<int> values(network, 7);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], 7);

  values[ArcIdIndex(network).find(1)] = 10;  // arc 1 drains into arc 2, so it is second
  EXPECT_EQ(values[1], 10);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(&values.network(), &network);
}

}  // namespace
