#include "streamlayer/network_builder.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Line = std::vector<std::pair<double, double>>;

// Feature f of the layer: its parts.
LineParts layer(const std::vector<std::vector<Line>>& features) {
  LineParts parts;
  for (size_t f = 0; f < features.size(); ++f) {
    for (const Line& part : features[f]) {
      parts.begin_part(int32_t(f));
      for (auto [x, y] : part) parts.add_point(x, y);
    }
  }
  return parts;
}

struct Expected {
  FindingKind kind;
  double x, y;
  std::vector<int32_t> features;
  double distance;
};

// A hand-made layer, the tolerance, and the network a hand build gives:
// each reach's feature, first and last point, and its nodes.
struct Case {
  std::string name;
  std::vector<std::vector<Line>> features;
  double tolerance;
  std::vector<int32_t> feature;  // per reach
  std::vector<Line> ends;        // per reach: first and last point
  std::vector<int32_t> from, to;
  std::vector<Expected> findings;
};

class Build : public testing::TestWithParam<Case> {};

TEST_P(Build, JoinsSplitsAndReports) {
  const Case& c = GetParam();
  const BuiltNetwork net = build_network(layer(c.features), GroundMetric::planar(1), c.tolerance);
  ASSERT_EQ(net.reach_count(), int32_t(c.feature.size()));
  EXPECT_EQ(net.lines.feature, c.feature);
  for (int32_t r = 0; r < net.reach_count(); ++r) {
    const size_t b = size_t(net.lines.begin(r)), e = size_t(net.lines.end(r) - 1);
    EXPECT_EQ((Line{{net.lines.x[b], net.lines.y[b]}, {net.lines.x[e], net.lines.y[e]}}),
              c.ends[size_t(r)])
        << "reach " << r;
  }
  EXPECT_EQ(net.from, c.from);
  EXPECT_EQ(net.to, c.to);
  ASSERT_EQ(net.findings.size(), c.findings.size());
  for (size_t i = 0; i < c.findings.size(); ++i) {
    const Finding& got = net.findings[i];
    const Expected& want = c.findings[i];
    EXPECT_EQ(got.kind, want.kind) << i;
    EXPECT_DOUBLE_EQ(got.x, want.x) << i;
    EXPECT_DOUBLE_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.features, want.features) << i;
    EXPECT_NEAR(got.distance, want.distance, 1e-12) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Build,
    testing::Values(
        // B starts 0.5 short of A's end: joined at A's end, B's first point
        // moved there.
        Case{"undershoot_inside",
             {{{{0, 0}, {10, 0}}}, {{{10.5, 0}, {20, 0}}}},
             1,
             {0, 1},
             {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}},
             {0, 1},
             {1, 2},
             {{FindingKind::kJoined, 10.5, 0, {0, 1}, 0.5}}},
        // 3 apart with a tolerance of 1: left apart, a near miss.
        Case{"undershoot_outside",
             {{{{0, 0}, {10, 0}}}, {{{13, 0}, {20, 0}}}},
             1,
             {0, 1},
             {{{0, 0}, {10, 0}}, {{13, 0}, {20, 0}}},
             {0, 2},
             {1, 3},
             {{FindingKind::kNearMiss, 13, 0, {0, 1}, 3}}},
        // A tributary ending 0.5 from the main stem's interior: the stem is
        // split at (10, 0) and the tributary's end moved there.
        Case{"t_junction",
             {{{{0, 0}, {20, 0}}}, {{{10, 10}, {10, 0.5}}}},
             1,
             {0, 0, 1},
             {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 10}, {10, 0}}},
             {0, 3, 2},
             {3, 1, 3},
             {{FindingKind::kEndOnLine, 10, 0, {1, 0}, 0.5}}},
        // With tolerance 0 a tributary ending on a vertex of the stem joins it.
        Case{"on_vertex_exactly",
             {{{{0, 0}, {5, 0}, {20, 0}}}, {{{5, 10}, {5, 0}}}},
             0,
             {0, 0, 1},
             {{{0, 0}, {5, 0}}, {{5, 0}, {20, 0}}, {{5, 10}, {5, 0}}},
             {0, 3, 2},
             {3, 1, 3},
             {{FindingKind::kEndOnLine, 5, 0, {1, 0}, 0}}},
        // A line of one repeated point is left out; the multi-part line
        // gives two reaches; the last line repeats the first backwards.
        Case{"zero_multipart_duplicate",
             {{{{0, 0}, {10, 0}}},
              {{{3, 3}, {3, 3}}},
              {{{20, 0}, {30, 0}}, {{40, 0}, {50, 0}}},
              {{{10, 0}, {0, 0}}}},
             0,
             {0, 2, 2, 3},
             {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, {{40, 0}, {50, 0}}, {{10, 0}, {0, 0}}},
             {0, 2, 4, 1},
             {1, 3, 5, 0},
             {{FindingKind::kZeroLength, 3, 3, {1}, 0},
              {FindingKind::kDuplicate, 10, 0, {0, 3}, -1}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Build, EndsOfAClusterShareTheFirstEndsPlace) {
  // Three lines meet near (0, 0): all ends within 1 of the first.
  const BuiltNetwork net =
      build_network(layer({{{{0, 0}, {0, 10}}}, {{{0.6, 0}, {10, 0}}}, {{{0, -0.6}, {0, -10}}}}),
                    GroundMetric::planar(1), 1);
  EXPECT_EQ(net.node_count(), 4);
  EXPECT_EQ(net.from, (std::vector<int32_t>{0, 0, 0}));
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(net.lines.x[size_t(net.lines.begin(r))], 0);
    EXPECT_EQ(net.lines.y[size_t(net.lines.begin(r))], 0);
  }
}

TEST(Build, FindsEndsAcrossTheEdgeOfASearchCellInEachDirection) {
  // Ends are looked for in cells five tolerances wide, here from (0, 0) on,
  // so (100, 100) is a corner of four cells. Two lines end on either side of
  // it, facing each other in one of eight directions: 0.8 apart they are
  // joined, 3 apart (less than five tolerances) a near miss.
  const double kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                    {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const auto& d : kDirections) {
    for (const double gap : {0.8, 3.0}) {
      SCOPED_TRACE(testing::Message() << "direction " << d[0] << "," << d[1] << ", gap " << gap);
      const double ux = d[0] / std::hypot(d[0], d[1]), uy = d[1] / std::hypot(d[0], d[1]);
      const double ax = 100 - gap / 2 * ux, ay = 100 - gap / 2 * uy;
      const double bx = 100 + gap / 2 * ux, by = 100 + gap / 2 * uy;
      const BuiltNetwork net = build_network(layer({{{{0, 0}, {10, 0}}},
                                                    {{{ax - 50 * ux, ay - 50 * uy}, {ax, ay}}},
                                                    {{{bx, by}, {bx + 50 * ux, by + 50 * uy}}}}),
                                             GroundMetric::planar(1), 1);
      const bool joined = gap < 1;
      EXPECT_EQ(net.from, (std::vector<int32_t>{0, 2, joined ? 3 : 4}));
      EXPECT_EQ(net.to, (std::vector<int32_t>{1, 3, joined ? 4 : 5}));
      ASSERT_EQ(net.findings.size(), 1u);
      EXPECT_EQ(net.findings[0].kind, joined ? FindingKind::kJoined : FindingKind::kNearMiss);
      EXPECT_EQ(net.findings[0].features, (std::vector<int32_t>{1, 2}));
      EXPECT_NEAR(net.findings[0].distance, gap, 1e-9);
    }
  }
}

}  // namespace

namespace {

TEST(Build, FindsAnEndBesideALongDiagonalAmongShortLines) {
  // One straight 14 km diagonal, a hundred 1 m lines elsewhere (so that the
  // search cells are small), and a tributary ending 0.5 m beside the
  // diagonal's middle: the diagonal is split there.
  std::vector<std::vector<Line>> features{{{{0, 0}, {10000, 10000}}}};
  for (int i = 0; i < 100; ++i) features.push_back({{{-100.0 - i * 3, 0}, {-99.0 - i * 3, 0}}});
  features.push_back({{{5000, 5100}, {5000 - 0.5 / std::sqrt(2.0), 5000 + 0.5 / std::sqrt(2.0)}}});
  const BuiltNetwork net = build_network(layer(features), GroundMetric::planar(1), 1);
  ASSERT_EQ(net.reach_count(), 103);
  EXPECT_EQ(net.lines.feature[1], 0);  // the diagonal's second piece
  EXPECT_NEAR(net.lines.x[size_t(net.lines.begin(1))], 5000, 1e-9);
  EXPECT_NEAR(net.lines.y[size_t(net.lines.begin(1))], 5000, 1e-9);
}

}  // namespace
