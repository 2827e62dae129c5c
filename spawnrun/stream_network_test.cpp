#include "spawnrun/stream_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "spawnrun/arc_id_index.h"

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
  return std::vector<double>(network.arc_ids().begin(), network.arc_ids().end());
}

std::vector<std::int32_t> offsets(const StreamNetwork& network) {
  return std::vector<std::int32_t>(network.downstream_offsets().begin(),
                                   network.downstream_offsets().end());
}

using Ids = std::vector<double>;
using Offsets = std::vector<std::int32_t>;

TEST(StreamNetwork, SingleArcIsAnOutlet) {
  const StreamNetwork network = StreamNetwork::build({row(7, 1, 2, 3.5)});
  ASSERT_EQ(network.size(), 1u);
  EXPECT_EQ(network.arc_ids()[0], 7);
  EXPECT_EQ(network.lengths()[0], 3.5);
  EXPECT_EQ(network.downstream_offsets()[0], 0);
  EXPECT_EQ(network.downstream(0), 0u);
  const ArcIdIndex index(network);
  ASSERT_EQ(index.entries().size(), 1u);
  EXPECT_EQ(index.entries()[0].ARC_ID, 7);
  EXPECT_EQ(index.entries()[0].position, 0);
  EXPECT_TRUE(index.unique());
}

TEST(StreamNetwork, EmptyTableGivesNoArcs) {
  const StreamNetwork network = StreamNetwork::build(std::vector<TopologyRecord>{});
  EXPECT_EQ(network.size(), 0u);
  const ArcIdIndex index(network);
  EXPECT_TRUE(index.entries().empty());
  EXPECT_EQ(index.find(1), ArcIdIndex::kNoArc);
}

// 10 and 30 join at node 2 and flow through 20 into 40, the outlet.
TEST(StreamNetwork, FourArcs) {
  const StreamNetwork network =
      StreamNetwork::build({row(10, 1, 2), row(20, 2, 3), row(30, 4, 2), row(40, 3, 5)});
  EXPECT_EQ(ids(network), (Ids{40, 20, 10, 30}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1, -1, -2}));
  const ArcIdIndex index(network);
  std::vector<std::pair<double, std::int32_t>> entries;
  for (const ArcIndexEntry& e : index.entries()) entries.emplace_back(e.ARC_ID, e.position);
  EXPECT_EQ(entries,
            (std::vector<std::pair<double, std::int32_t>>{{10, 2}, {20, 1}, {30, 3}, {40, 0}}));

  EXPECT_EQ(index.find(30), 3u);
  EXPECT_EQ(network.downstream(3), 1u);
  EXPECT_EQ(network.arc_ids()[1], 20);
}

TEST(StreamNetwork, RowPositionsNameEachRecordsArc) {
  ArcArray<TopologyRecord> rows;
  for (const TopologyRecord& r : {row(10, 1, 2), row(20, 2, 3), row(30, 4, 2), row(40, 3, 5)})
    rows.push_back(r);
  ArcArray<std::int32_t> row_positions;
  const StreamNetwork network = StreamNetwork::from_rows(std::move(rows), &row_positions);
  EXPECT_EQ(std::vector<std::int32_t>(row_positions.begin(), row_positions.end()),
            (std::vector<std::int32_t>{2, 1, 3, 0}));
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
  const ArcIdIndex index(network);
  EXPECT_EQ(index.entries().size(), 2u);
  EXPECT_FALSE(index.unique());
  EXPECT_EQ(index.find(5), 0u);  // the first in network order
}

// Large enough for the index to be made on two threads: a repeated ARC_ID
// whose two entries lie on either side of the middle is seen.
TEST(StreamNetwork, RepeatedIdAcrossTheMiddleOfALargeIndex) {
  for (const bool repeat : {false, true}) {
    std::vector<TopologyRecord> rows;
    for (int i = 0; i < 100000; ++i)
      rows.push_back(row(repeat && i == 50000 ? 49999 : i, i + 1, 1e6 + i));
    const StreamNetwork network = StreamNetwork::build(rows);
    const ArcIdIndex index(network);
    EXPECT_EQ(index.unique(), !repeat);
    EXPECT_EQ(index.find(49999), 49999u);
    EXPECT_EQ(index.find(50000), repeat ? ArcIdIndex::kNoArc : 50000u);
  }
}

TEST(StreamNetwork, FindAbsentIdGivesNoArc) {
  std::vector<TopologyRecord> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back(row(10 * i, i, i + 1000));
  const StreamNetwork network = StreamNetwork::build(rows);
  const ArcIdIndex index(network);
  for (int i = 1; i <= 100; ++i) {
    const std::size_t position = index.find(10 * i);
    ASSERT_NE(position, ArcIdIndex::kNoArc) << i;
    EXPECT_EQ(network.arc_ids()[position], 10 * i);
  }
  for (double id : {5.0, 15.0, 995.0, 1005.0, -1.0, std::nan("")}) {
    EXPECT_EQ(index.find(id), ArcIdIndex::kNoArc) << id;
  }
}

TEST(StreamNetwork, NegativeZeroEqualsZero) {
  const StreamNetwork network = StreamNetwork::build({row(0.0, -0.0, 1), row(1, 2, 0.0)});
  EXPECT_EQ(ids(network), (Ids{0, 1}));
  EXPECT_EQ(offsets(network), (Offsets{0, -1}));
  const ArcIdIndex index(network);
  EXPECT_EQ(index.find(-0.0), 0u);
  EXPECT_FALSE(ArcIdIndex(StreamNetwork::build({row(-0.0, 1, 0), row(0.0, 2, 0)})).unique());
}

TEST(StreamNetwork, NaNNodeJoinsNothing) {
  const double nan = std::nan("");
  // 1 leaves at NaN: an outlet, after the numbered ones. 3 enters at NaN: no
  // arc drains into it, not even 1.
  const StreamNetwork network =
      StreamNetwork::build({row(1, 5, nan), row(2, 6, 5), row(3, nan, 7)});
  EXPECT_EQ(ids(network), (Ids{3, 1, 2}));
  EXPECT_EQ(offsets(network), (Offsets{0, 0, -1}));
}

// Whether the ARC_IDs ascend from row to row, also across the middle of a
// table large enough to be looked at on two threads.
TEST(StreamNetwork, KnowsWhetherIdsAscendByRow) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t changed;  // the row whose ARC_ID is set to id
    double id;
    bool ascend;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"ascending", 10, 0, 0, true},
      {"one row", 1, 0, 5, true},
      {"one NaN row", 1, 0, nan, false},
      {"NaN inside", 10, 4, nan, false},
      {"equal neighbours", 10, 4, 3, false},
      {"-0 after 0", 10, 1, -0.0, false},
      {"negative first", 10, 0, -1e300, true},
      {"large, ascending", 100000, 0, 0, true},
      {"large, falls at the middle", 100000, 50000, 49999, false},
      {"large, falls just before it", 100000, 49999, 49998, false},
      {"large, falls at the end", 100000, 99999, 5, false},
  };
  for (const Case& c : cases) {
    ArcArray<TopologyRecord> rows;
    for (std::size_t i = 0; i < c.rows; ++i) rows.push_back(row(double(i), 1, 2));
    rows[c.changed].ARC_ID = c.id;
    EXPECT_EQ(StreamNetwork::from_rows(std::move(rows)).ids_ascend_by_row(), c.ascend) << c.name;
  }
  EXPECT_FALSE(StreamNetwork().ids_ascend_by_row());
}

// The construction written out plainly: a multimap keyed by TNODE_, the
// first flagged entry taken by a scan, every climb step a search.
struct PlainArc {
  double ARC_ID, TNODE_, FNODE_, LENGTH;
  std::int32_t downstream_offset;
};

std::vector<PlainArc> plain_build(const std::vector<TopologyRecord>& rows) {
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
  std::vector<PlainArc> arcs;
  auto place = [&](const TopologyRecord& r, std::int32_t offset) {
    arcs.push_back(PlainArc{r.ARC_ID, r.TNODE_, r.FNODE_, r.LENGTH, offset});
  };
  std::vector<std::pair<std::int32_t, double>> stack;
  while (!entries.empty()) {
    auto first =
        std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.second.outlet; });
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
  // Node numbers and ARC_IDs; for some seeds quarters, or numbers too far
  // apart for a 32-bit key.
  const double scale = GetParam() % 3 == 1 ? 0.25 : GetParam() % 3 == 2 ? 0x1p40 : 1;
  auto pick = [&] {
    const int v = node(random);
    return v == -1 ? -0.0 : static_cast<double>(v) * scale;
  };
  std::vector<TopologyRecord> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back(row(double(random() % (n + 5)) * scale, pick(), pick(), i));

  ArcArray<std::int32_t> row_positions;
  const StreamNetwork network =
      StreamNetwork::from_rows(ArcArray<TopologyRecord>(rows.begin(), rows.end()), &row_positions);
  const std::vector<PlainArc> expected = plain_build(rows);
  ASSERT_EQ(network.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // LENGTH is the row number.
    EXPECT_EQ(network.lengths()[i], expected[i].LENGTH) << "arc " << i;
    EXPECT_EQ(network.arc_ids()[i], expected[i].ARC_ID) << "arc " << i;
    EXPECT_EQ(network.downstream_offsets()[i], expected[i].downstream_offset) << "arc " << i;
    EXPECT_EQ(row_positions[std::size_t(network.lengths()[i])], std::int32_t(i));
  }

  // A sweep from the last arc to the first meets every arc before the arc it
  // drains into.
  for (std::size_t p = 0; p < network.size(); ++p) {
    const std::int32_t offset = network.downstream_offsets()[p];
    if (offset == 0) continue;
    EXPECT_LT(offset, 0);
    const TopologyRecord& arc = rows[std::size_t(network.lengths()[p])];
    const TopologyRecord& down = rows[std::size_t(network.lengths()[network.downstream(p)])];
    EXPECT_EQ(down.FNODE_, arc.TNODE_);
  }

  // The index lists every position once, sorted by ARC_ID, and finds the
  // first arc in network order with an identifier.
  const ArcIdIndex index(network);
  std::vector<bool> listed(network.size(), false);
  bool unique = true;
  for (std::size_t i = 0; i < index.entries().size(); ++i) {
    const ArcIndexEntry& e = index.entries()[i];
    if (i > 0) {
      EXPECT_LE(index.entries()[i - 1].ARC_ID, e.ARC_ID);
      unique = unique && index.entries()[i - 1].ARC_ID != e.ARC_ID;
    }
    EXPECT_EQ(network.arc_ids()[std::size_t(e.position)], e.ARC_ID);
    EXPECT_FALSE(listed[std::size_t(e.position)]);
    listed[std::size_t(e.position)] = true;
    const std::size_t first =
        std::size_t(std::find(network.arc_ids().begin(), network.arc_ids().end(), e.ARC_ID) -
                    network.arc_ids().begin());
    EXPECT_EQ(index.find(e.ARC_ID), first);
  }
  EXPECT_EQ(index.unique(), unique);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTopology, ::testing::Range(1, 41));

// Forests, where no arc drains into two arcs: river systems are climbed on
// two threads at once and must come out in the order one climb gives. Some
// have one large system among many small ones, some rings no outlet reaches.
class RandomForest : public ::testing::TestWithParam<int> {};

TEST_P(RandomForest, MatchesPlainConstruction) {
  std::mt19937 random(GetParam());
  const int n = GetParam() == 2 || GetParam() == 6 ? 100000 : 1 + int(random() % 3000);
  // Half-numbered nodes for some seeds, which take the 64-bit keys.
  const double half = GetParam() == 6 || GetParam() % 5 == 3 ? 0.5 : 0;
  std::vector<TopologyRecord> rows;
  for (int i = 0; i < n; ++i) {
    // Arc i leaves node i + 1 (no other arc does) and drains into an earlier
    // arc's upstream node, or to an outlet node of its own.
    const int roll = int(random() % 100);
    const double outlet =
        GetParam() % 4 < 2 ? -1.0 - i : 1e9 + i;  // the large system last or first
    const double to = i == 0 || roll < (GetParam() % 2 ? 30 : 2) ? outlet
                      : GetParam() % 3 == 0 && roll < 4 ? double(i + 2)  // into a later arc
                                                        : double(1 + random() % i);
    rows.push_back(row(1000 + i, i + 1 + half, to + half, i));
  }
  std::shuffle(rows.begin(), rows.end(), random);
  const StreamNetwork network = StreamNetwork::build(rows);
  const std::vector<PlainArc> expected = plain_build(rows);
  ASSERT_EQ(network.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(network.arc_ids()[i], expected[i].ARC_ID) << "arc " << i;
    ASSERT_EQ(network.downstream_offsets()[i], expected[i].downstream_offset) << "arc " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomForest, ::testing::Range(0, 24));

}  // namespace
