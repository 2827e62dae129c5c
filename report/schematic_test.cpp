#include "report/schematic.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

struct Line {
  std::vector<std::pair<double, double>> points;
};

Line line(const LineParts& lines, size_t i) {
  Line l;
  for (size_t p = lines.begin(i); p < size_t(lines.end(i)); ++p)
    l.points.push_back({lines.x[p], lines.y[p]});
  return l;
}

TEST(SchematicTest, MainStemStraightTributaryInALaneBeside) {
  // Arc 10 from node 1 to 2, 20 from 2 to 3, 30 from 4 to 2, 40 from 3 to 5:
  // 40 is the outlet, 20 drains into it, 10 and 30 into 20. Network order
  // 40, 20, 10, 30. Above 20, arc 30 carries more channel (70 m against
  // 30), so it continues the stem; 10 takes the lane above.
  const StreamNetwork network =
      StreamNetwork::build({{10, 2, 1, 30}, {20, 3, 2, 50}, {30, 2, 4, 70}, {40, 5, 3, 100}});
  const LineParts lines = schematic_lines(network);
  ASSERT_EQ(lines.size(), 4u);
  // One lane besides the stem's; 220 m from the outlet to the top of 30:
  // a lane is 220 / 1 / 1.6 = 137.5 high.
  using P = std::vector<std::pair<double, double>>;
  EXPECT_EQ(lines.arc_id[0], 40);
  EXPECT_EQ(line(lines, 0).points, (P{{0, 0}, {100, 0}}));
  EXPECT_EQ(line(lines, 1).points, (P{{100, 0}, {150, 0}}));
  EXPECT_EQ(lines.arc_id[2], 10);
  EXPECT_EQ(line(lines, 2).points, (P{{150, 0}, {150, 137.5}, {180, 137.5}}));
  EXPECT_EQ(line(lines, 3).points, (P{{150, 0}, {220, 0}}));
}

// On a random basin of several outlets: every arc starts where its
// downstream arc ends, the stem of most channel keeps its lane, and no two
// arcs share a stretch of one lane.
TEST(SchematicTest, LanesNeverOverlapOnARandomBasin) {
  std::mt19937 random(7);
  std::vector<TopologyRecord> rows;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    // Arc i has node i + 1 at its upper end; it drains into a random
    // earlier arc's upper end, or is an outlet (one in a hundred).
    const double to = (i == 0 || random() % 100 == 0) ? 100000 + i : double(random() % i + 1);
    rows.push_back({double(5000 + i), to, double(i + 1), double(10 + random() % 990)});
  }
  const StreamNetwork network = StreamNetwork::build(rows);
  const LineParts lines = schematic_lines(network);
  ASSERT_EQ(lines.size(), network.size());

  std::map<double, std::vector<std::pair<double, double>>> lanes;  // y -> x spans
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    const double length = network.lengths()[i];
    const std::int32_t offset = network.downstream_offsets()[i];
    const Line l = line(lines, i);
    const auto [x0, y0] = l.points[l.points.size() - 2];
    const auto [x1, y1] = l.points.back();
    EXPECT_EQ(y0, y1);
    EXPECT_DOUBLE_EQ(x1 - x0, length);
    lanes[y1].push_back({x0, x1});
    if (offset != 0) {
      const Line down = line(lines, size_t(int64_t(i) + offset));
      EXPECT_EQ(l.points.front(), down.points.back()) << i;
    }
  }
  for (auto& [y, spans] : lanes) {
    std::sort(spans.begin(), spans.end());
    for (size_t k = 1; k < spans.size(); ++k) {
      EXPECT_LE(spans[k - 1].second, spans[k].first) << "lane " << y;
    }
  }
}

}  // namespace
