#include "spawnrun/stream_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

// A topology row of an arc that water enters at node `from` and leaves at `to`.
TopologyRecord row(double id, double from, double to, double length = 1) {
  TopologyRecord r;
  r.ARC_ID = id;
  r.FNODE_ = from;
  r.TNODE_ = to;
  r.LENGTH = length;
  return r;
}

std::vector<double> ids(const StreamNetwork& network) {
  std::vector<double> out;
  for (const Arc& arc : network.arcs()) out.push_back(arc.ARC_ID);
  return out;
}

std::vector<std::int32_t> offsets(const StreamNetwork& network) {
  std::vector<std::int32_t> out;
  for (const Arc& arc : network.arcs()) out.push_back(arc.downstream_offset);
  return out;
}

using Ids = std::vector<double>;
using Offsets = std::vector<std::int32_t>;

TEST(StreamNetwork, SingleArcIsAnOutlet) {
  const StreamNetwork network = StreamNetwork::build({row(7, 1, 2, 3.5)});
  ASSERT_EQ(network.size(), 1u);
  const Arc& arc = network.arcs()[0];
  EXPECT_EQ(arc.ARC_ID, 7);
  EXPECT_EQ(arc.FNODE_, 1);
  EXPECT_EQ(arc.TNODE_, 2);
  EXPECT_EQ(arc.LENGTH, 3.5);
  EXPECT_EQ(arc.downstream_offset, 0);
  EXPECT_EQ(&network.downstream(arc), &arc);
  ASSERT_EQ(network.index().size(), 1u);
  EXPECT_EQ(network.index()[0].ARC_ID, 7);
  EXPECT_EQ(network.index()[0].position, 0);
}

TEST(StreamNetwork, EmptyTableGivesNoArcs) {
  const StreamNetwork network = StreamNetwork::build(std::vector<TopologyRecord>{});
  EXPECT_EQ(network.size(), 0u);
  EXPECT_TRUE(network.index().empty());
  EXPECT_EQ(network.find(1), nullptr);
}

// 10 and 30 join at node 2 and flow through 20 into 40, the outlet.
TEST(StreamNetwork, FourArcs) {
  const StreamNetwork network =
      StreamNetwork::build({row(10, 1, 2), row(20, 2, 3), row(30, 4, 2), row(40, 3, 5)});
  EXPECT_EQ(ids(network), (Ids{40, 20, 10, 30}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, -1, -2}));
  std::vector<std::pair<double, std::int32_t>> index;
  for (const ArcIndexEntry& e : network.index()) index.emplace_back(e.ARC_ID, e.position);
  EXPECT_EQ(index, (std::vector<std::pair<double, std::int32_t>>{{10, 2}, {20, 1}, {30, 3}, {40, 0}}));

  const Arc* arc30 = network.find(30);
  ASSERT_NE(arc30, nullptr);
  EXPECT_EQ(network.position(*arc30), 3u);
  const Arc& down = network.downstream(*arc30);
  EXPECT_EQ(down.ARC_ID, 20);
  EXPECT_EQ(network.position(down), 1u);
}

TEST(StreamNetwork, SystemsComeInOrderOfOutletNode) {
  // The system ending at node 8 is listed first but ends at the larger node.
  const StreamNetwork network =
      StreamNetwork::build({row(1, 7, 8), row(2, 9, 7), row(3, 5, 6), row(4, 4, 5)});
  EXPECT_EQ(ids(network), (Ids{3, 4, 1, 2}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, 0, -1}));
}

TEST(StreamNetwork, OutletsEndingAtOneNodeKeepTableOrder) {
  const StreamNetwork network = StreamNetwork::build({row(9, 1, 0), row(3, 2, 0), row(6, 3, 0)});
  EXPECT_EQ(ids(network), (Ids{9, 3, 6}));
}

TEST(StreamNetwork, TributariesInTableOrderEachFollowedByItsUpstreamPart) {
  // Outlet 1 at node 1; 2 and 3 drain into it (3 listed first); 4 drains into 2.
  const StreamNetwork network =
      StreamNetwork::build({row(1, 1, 0), row(3, 3, 1), row(2, 2, 1), row(4, 4, 2)});
  EXPECT_EQ(ids(network), (Ids{1, 3, 2, 4}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, -2, -1}));
}

TEST(StreamNetwork, RingWithoutOutletComesLast) {
  const StreamNetwork network =
      StreamNetwork::build({row(5, 20, 21), row(6, 21, 20), row(1, 30, 31)});
  EXPECT_EQ(ids(network), (Ids{1, 6, 5}));
  EXPECT_EQ(offsets(network), (Offsets{0, 0, 0}));
}

TEST(StreamNetwork, RingBelowAnOutletIsPlacedOnce) {
  // 2 and 3 form a ring between nodes 10 and 11; outlet 1 leaves node 10.
  const StreamNetwork network =
      StreamNetwork::build({row(2, 11, 10), row(3, 10, 11), row(1, 10, 99)});
  EXPECT_EQ(ids(network), (Ids{1, 2, 3}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, -1}));
}

TEST(StreamNetwork, SelfLoopIsNoOutletAndComesLast) {
  const StreamNetwork network = StreamNetwork::build({row(7, 3, 3), row(1, 1, 2)});
  EXPECT_EQ(ids(network), (Ids{1, 7}));
  EXPECT_EQ(offsets(network), (Offsets{0, 0}));
}

TEST(StreamNetwork, ArcDrainingIntoTwoArcsIsPlacedUnderTheFirstReached) {
  // 1 and 2 both start at node 1, where 3 ends; outlet 1 (node 2) comes first.
  const StreamNetwork network = StreamNetwork::build({row(2, 1, 3), row(3, 0, 1), row(1, 1, 2)});
  EXPECT_EQ(ids(network), (Ids{1, 3, 2}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, 0}));
}

TEST(StreamNetwork, RepeatedArcIdsAreBothPlacedAndOneIsFound) {
  const StreamNetwork network = StreamNetwork::build({row(5, 1, 0, 10), row(5, 2, 1, 20)});
  EXPECT_EQ(ids(network), (Ids{5, 5}));
  EXPECT_EQ(network.index().size(), 2u);
  const Arc* found = network.find(5);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ARC_ID, 5);
}

TEST(StreamNetwork, FindAbsentIdGivesNoArc) {
  std::vector<TopologyRecord> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back(row(10 * i, i, i + 1000));
  const StreamNetwork network = StreamNetwork::build(rows);
  for (int i = 1; i <= 100; ++i) {
    const Arc* arc = network.find(10 * i);
    ASSERT_NE(arc, nullptr) << i;
    EXPECT_EQ(arc->ARC_ID, 10 * i);
  }
  for (double id : {5.0, 15.0, 995.0, 1005.0, -1.0, std::nan("")}) {
    EXPECT_EQ(network.find(id), nullptr) << id;
  }
}

TEST(StreamNetwork, NegativeZeroEqualsZero) {
  const StreamNetwork network = StreamNetwork::build({row(0.0, -0.0, 1), row(1, 2, 0.0)});
  EXPECT_EQ(ids(network), (Ids{0, 1}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1}));
  EXPECT_NE(network.find(-0.0), nullptr);
}

TEST(StreamNetwork, NaNNodeJoinsNothing) {
  const double nan = std::nan("");
  // 1 leaves at NaN: an outlet, after the numbered ones. 3 enters at NaN: no
  // arc drains into it, not even 1.
  const StreamNetwork network = StreamNetwork::build({row(1, 5, nan), row(2, 6, 5), row(3, nan, 7)});
  EXPECT_EQ(ids(network), (Ids{3, 1, 2}));
  EXPECT_EQ(offsets(network), (Offsets{0, 0, -1}));
}

// The construction written out plainly: a multimap keyed by TNODE_, the
// first flagged entry taken by a scan, every climb step a search.
std::vector<Arc> plain_build(const std::vector<TopologyRecord>& rows) {
  struct Entry {
    bool outlet;
    TopologyRecord row;
  };
  std::multimap<double, Entry> entries;
  for (const TopologyRecord& r : rows) entries.emplace(r.TNODE_, Entry{true, r});
  for (const auto& c : entries) {
    auto range = entries.equal_range(c.second.row.FNODE_);
    for (auto it = range.first; it != range.second; ++it) it->second.outlet = false;
  }
  std::vector<Arc> arcs;
  auto place = [&](const TopologyRecord& r, std::int32_t offset) {
    arcs.push_back(Arc{r.ARC_ID, r.TNODE_, r.FNODE_, r.LENGTH, offset});
  };
  std::vector<std::pair<std::int32_t, double>> stack;
  while (!entries.empty()) {
    auto first = std::find_if(entries.begin(), entries.end(),
                              [](const auto& e) { return e.second.outlet; });
    if (first == entries.end()) {
      for (const auto& e : entries) place(e.second.row, 0);
      break;
    }
    stack.emplace_back(static_cast<std::int32_t>(arcs.size()), first->second.row.FNODE_);
    place(first->second.row, 0);
    entries.erase(first);
    while (!stack.empty()) {
      const auto [p, node] = stack.back();
      auto it = entries.lower_bound(node);
      if (it == entries.end() || it->first != node) {
        stack.pop_back();
        continue;
      }
      const auto counter = static_cast<std::int32_t>(arcs.size());
      stack.emplace_back(counter, it->second.row.FNODE_);
      place(it->second.row, p - counter);
      entries.erase(it);
    }
  }
  return arcs;
}

// Random tables over few nodes: confluences, arcs draining into two arcs,
// rings, self-loops, repeated ids, −0, several outlets.
class RandomTopology : public ::testing::TestWithParam<int> {};

TEST_P(RandomTopology, MatchesPlainConstruction) {
  std::mt19937 random(GetParam());
  const int n = 1 + GetParam() * 7 % 200;
  std::uniform_int_distribution<int> node(-1, n / 2 + 2);
  auto pick = [&] { const int v = node(random); return v == -1 ? -0.0 : static_cast<double>(v); };
  std::vector<TopologyRecord> rows;
  for (int i = 0; i < n; ++i) rows.push_back(row(random() % (n + 5), pick(), pick(), i));

  const StreamNetwork network = StreamNetwork::build(rows);
  const std::vector<Arc> expected = plain_build(rows);
  ASSERT_EQ(network.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Arc& arc = network.arcs()[i];
    EXPECT_EQ(arc.LENGTH, expected[i].LENGTH) << "arc " << i;  // LENGTH is the row number
    EXPECT_EQ(arc.downstream_offset, expected[i].downstream_offset) << "arc " << i;
  }

  // A sweep from the last arc to the first meets every arc before the arc it
  // drains into.
  for (std::size_t p = 0; p < network.size(); ++p) {
    const Arc& arc = network.arcs()[p];
    if (arc.downstream_offset == 0) continue;
    EXPECT_LT(arc.downstream_offset, 0);
    EXPECT_EQ(network.downstream(arc).FNODE_, arc.TNODE_);
  }

  // The index lists every position once, sorted by ARC_ID.
  std::vector<bool> listed(network.size(), false);
  for (std::size_t i = 0; i < network.index().size(); ++i) {
    const ArcIndexEntry& e = network.index()[i];
    if (i > 0) {
      EXPECT_LE(network.index()[i - 1].ARC_ID, e.ARC_ID);
    }
    EXPECT_EQ(network.arcs()[e.position].ARC_ID, e.ARC_ID);
    EXPECT_FALSE(listed[e.position]);
    listed[e.position] = true;
    const Arc* found = network.find(e.ARC_ID);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ARC_ID, e.ARC_ID);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTopology, ::testing::Range(1, 41));

}  // namespace
