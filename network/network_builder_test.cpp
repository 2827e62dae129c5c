#include "network/network_builder.h"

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
              {FindingKind::kDuplicate, 10, 0, {0, 3}, -1}}},
        // The tolerance is a largest distance: ends exactly 5 apart (a 3-4-5
        // triangle, exact in binary) are joined at -d 5 ...
        Case{"ends_exactly_d_apart",
             {{{{-100, 0}, {10, 0}}}, {{{13, 4}, {100, 4}}}},
             5,
             {0, 1},
             {{{-100, 0}, {10, 0}}, {{10, 0}, {100, 4}}},
             {0, 1},
             {1, 2},
             {{FindingKind::kJoined, 13, 4, {0, 1}, 5}}},
        // ... and left apart, a near miss, a hair below it.
        Case{"ends_just_beyond_d",
             {{{{-100, 0}, {10, 0}}}, {{{13, 4}, {100, 4}}}},
             4.999999,
             {0, 1},
             {{{-100, 0}, {10, 0}}, {{13, 4}, {100, 4}}},
             {0, 2},
             {1, 3},
             {{FindingKind::kNearMiss, 13, 4, {0, 1}, 5}}},
        // The same for an end exactly 2 from another line's interior.
        Case{"end_exactly_d_from_a_line",
             {{{{0, 0}, {20, 0}}}, {{{10, 30}, {10, 2}}}},
             2,
             {0, 0, 1},
             {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 30}, {10, 0}}},
             {0, 3, 2},
             {3, 1, 3},
             {{FindingKind::kEndOnLine, 10, 0, {1, 0}, 2}}},
        Case{"end_just_beyond_d_from_a_line",
             {{{{0, 0}, {20, 0}}}, {{{10, 30}, {10, 2}}}},
             1.999999,
             {0, 1},
             {{{0, 0}, {20, 0}}, {{10, 30}, {10, 2}}},
             {0, 2},
             {1, 3},
             {{FindingKind::kNearMiss, 10, 2, {1, 0}, 2}}},
        // At -d 0 near misses are still looked for within 5 m: an end 4 m
        // short of a line's interior, and ends exactly 5 m apart.
        Case{"near_misses_at_d_0",
             {{{{0, 0}, {20, 0}}}, {{{10, 10}, {10, 4}}}, {{{23, 4}, {30, 4}}}},
             0,
             {0, 1, 2},
             {{{0, 0}, {20, 0}}, {{10, 10}, {10, 4}}, {{23, 4}, {30, 4}}},
             {0, 2, 4},
             {1, 3, 5},
             {{FindingKind::kNearMiss, 23, 4, {0, 2}, 5},
              {FindingKind::kNearMiss, 10, 4, {1, 0}, 4}}},
        // A 12 m line S between A and B at -d 15: its start is 5 from A's
        // end and 15 from B's start, its end 3 from B's start. Nearest
        // first, S's end joins B and S's start joins A; the join of S's
        // start with B's start would put both of S's ends on one node and
        // is not made (nor is it a near miss: S joins those nodes). A lone
        // 12 m line far off keeps its two ends apart and is no near miss of
        // itself.
        Case{
            "short_lines_keep_two_ends",
            {{{{0, 0}, {100, 0}}},
             {{{105, 0}, {117, 0}}},
             {{{120, 0}, {200, 0}}},
             {{{500, 0}, {512, 0}}}},
            15,
            {0, 1, 2, 3},
            {{{0, 0}, {100, 0}}, {{100, 0}, {117, 0}}, {{117, 0}, {200, 0}}, {{500, 0}, {512, 0}}},
            {0, 1, 2, 4},
            {1, 2, 3, 5},
            {{FindingKind::kJoined, 105, 0, {0, 1}, 5}, {FindingKind::kJoined, 120, 0, {1, 2}, 3}}},
        // Every kind of finding, in the order of the contract: the line of
        // no length, then the ends (B's start joined to A's end, B's end 3
        // short of C's start), then the nodes (T's end splitting B at
        // (25, 0), U's end 3 short of C's interior), then D, A backwards.
        Case{"every_kind_in_order",
             {{{{100, 100}, {100, 100}}},
              {{{0, 0}, {10, 0}}},
              {{{10.5, 0}, {40, 0}}},
              {{{43, 0}, {80, 0}}},
              {{{25, 10}, {25, 0.5}}},
              {{{60, 10}, {60, 3}}},
              {{{10, 0}, {0, 0}}}},
             1,
             {1, 2, 2, 3, 4, 5, 6},
             {{{0, 0}, {10, 0}},
              {{10, 0}, {25, 0}},
              {{25, 0}, {40, 0}},
              {{43, 0}, {80, 0}},
              {{25, 10}, {25, 0}},
              {{60, 10}, {60, 3}},
              {{10, 0}, {0, 0}}},
             {0, 1, 6, 3, 5, 7, 1},
             {1, 6, 2, 4, 6, 8, 0},
             {{FindingKind::kZeroLength, 100, 100, {0}, 0},
              {FindingKind::kJoined, 10.5, 0, {1, 2}, 0.5},
              {FindingKind::kNearMiss, 43, 0, {2, 3}, 3},
              {FindingKind::kEndOnLine, 25, 0, {4, 2}, 0.5},
              {FindingKind::kNearMiss, 60, 3, {5, 3}, 3},
              {FindingKind::kDuplicate, 10, 0, {1, 6}, -1}}}),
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

namespace {

TEST(Build, ManyLinesMeetingAtOneNodeShareIt) {
  // 60 spokes of 100 m from (0, 0), one more starting 0.5 from the centre,
  // and a line ending 0.5 beside the first spoke's middle, at -d 1: every
  // spoke on node 0, the first spoke split at (50, 0).
  std::vector<std::vector<Line>> features;
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * M_PI * i / 60;
    features.push_back({{{0, 0}, {100 * std::cos(a), 100 * std::sin(a)}}});
  }
  features.push_back({{{0.5, 0}, {100 * std::cos(0.05), 100 * std::sin(0.05)}}});
  features.push_back({{{50, -50}, {50, -0.5}}});
  const BuiltNetwork net = build_network(layer(features), GroundMetric::planar(1), 1);
  ASSERT_EQ(net.reach_count(), 63);
  for (int32_t r = 0; r < 62; ++r) {
    if (r == 1) continue;
    EXPECT_EQ(net.from[size_t(r)], 0) << r;
  }
  EXPECT_EQ(net.lines.feature[1], 0);  // the first spoke's outer piece
  EXPECT_EQ(net.lines.x[size_t(net.lines.begin(1))], 50);
  EXPECT_EQ(net.lines.y[size_t(net.lines.begin(1))], 0);
  EXPECT_EQ(net.node_count(), 1 + 61 + 2);
}

TEST(ToleranceHint, SuggestsTheEndOfTheFastestFallOfConnectedParts) {
  // A main line, four tributaries ending 0.5, 1.25, 1.5 and 1.75 m short of
  // it, and a river whose end is 30 m from the main line's end; every
  // other free end is 100 m or more from another line. Six parts at -d 0;
  // joining the gaps up to 1 m leaves 5, up to 2 m 2, up to 50 m 1: the
  // fastest fall is in (1, 2], and its last gap, 1.75, joins the four
  // tributaries.
  const BuiltNetwork net = build_network(layer({{{{0, 0}, {1000, 0}}},
                                                {{{200, 100}, {200, 0.5}}},
                                                {{{400, 100}, {400, 1.25}}},
                                                {{{600, 100}, {600, 1.5}}},
                                                {{{800, 100}, {800, 1.75}}},
                                                {{{1030, 0}, {1500, 0}}}}),
                                         GroundMetric::planar(1), 0);
  const ToleranceHint hint = tolerance_hint(net);
  EXPECT_EQ(hint.free_ends, 12);
  EXPECT_EQ(std::vector<int64_t>(hint.within, hint.within + kGapStepCount),
            (std::vector<int64_t>{1, 4, 4, 4, 4, 6}));
  EXPECT_EQ(hint.parts_now, 6);
  EXPECT_EQ(std::vector<int32_t>(hint.parts_at, hint.parts_at + kGapStepCount),
            (std::vector<int32_t>{5, 2, 2, 2, 2, 1}));
  EXPECT_EQ(hint.suggested, 1.75);
  EXPECT_EQ(hint.suggested_joins, 4);
  EXPECT_EQ(hint.suggested_parts, 2);

  // Joined at that tolerance, no gap is left below 50 m but the river's.
  const ToleranceHint after = tolerance_hint(build_network(
      layer({{{{0, 0}, {1000, 0}}}, {{{1030, 0}, {1500, 0}}}}), GroundMetric::planar(1), 1.75));
  EXPECT_EQ(after.suggested, 30);
  // No gap: no suggestion.
  EXPECT_EQ(tolerance_hint(build_network(layer({{{{0, 0}, {10, 0}}}}), GroundMetric::planar(1), 0))
                .suggested,
            -1);
}

}  // namespace
