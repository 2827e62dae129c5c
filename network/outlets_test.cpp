#include "network/outlets.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Line = std::vector<std::pair<double, double>>;

// Three connected parts, each line a feature of its own:
//   ids 10-13: a Y to the mouth (0,0), line 11 joined at both ends;
//   ids 20-21: two lines meeting at (110,0), drawn towards it;
//   ids 30-31: two lines leaving (310,0), so two ends as digitised.
const std::vector<Line> kLines = {
    {{0, 10}, {0, 0}},    {{-5, 15}, {0, 10}},  {{5, 15}, {0, 10}},   {{-8, 20}, {-5, 15}},
    {{100, 0}, {110, 0}}, {{120, 0}, {110, 0}}, {{310, 0}, {300, 0}}, {{310, 0}, {320, 0}},
};
const std::vector<double> kIds = {10, 11, 12, 13, 20, 21, 30, 31};

BuiltNetwork first_lines(size_t lines) {
  LineParts parts;
  for (size_t f = 0; f < lines; ++f) {
    parts.begin_part(int32_t(f));
    for (auto [x, y] : kLines[f]) parts.add_point(x, y);
  }
  return build_network(parts, GroundMetric::planar(1), 0);
}

// The network of the first lines of kLines.
struct Fixture {
  explicit Fixture(size_t lines)
      : net(first_lines(lines)),
        graph(digitised_graph(net)),
        parts_of(connected_parts(graph)),
        ids(kIds.begin(), kIds.begin() + long(lines)) {}
  OutletNetwork network() const { return {net, graph, parts_of, ids, metric}; }
  std::pair<double, double> at(int32_t node) const {
    return {net.node_x[size_t(node)], net.node_y[size_t(node)]};
  }
  std::vector<std::pair<double, double>> places(const ChosenOutlets& chosen) const {
    std::vector<std::pair<double, double>> p;
    for (int32_t n : chosen.nodes) p.push_back(at(n));
    return p;
  }

  GroundMetric metric = GroundMetric::planar(1);
  BuiltNetwork net;
  ReachGraph graph;
  NetworkParts parts_of;
  std::vector<double> ids;
};

using Places = std::vector<std::pair<double, double>>;

TEST(ChooseOutlets, NamedByIdThenByPoint) {
  const Fixture f(6);
  OutletRequest request;
  request.ids = {{13, "13"}, {10, "10"}};
  request.points = {{119, 1}};
  std::vector<double> elevation(size_t(f.net.node_count()), 0);
  request.node_elevation = &elevation;  // named outlets come first
  const ChosenOutlets chosen = choose_outlets(f.network(), request);
  EXPECT_EQ(chosen.rule, OutletRule::kNamed);
  EXPECT_EQ(f.places(chosen), (Places{{-8, 20}, {0, 0}, {120, 0}}));
  EXPECT_STREQ(outlet_rule_name(chosen.rule), "named");
}

TEST(ChooseOutlets, LowestFreeEndOfEachPart) {
  const Fixture f(6);
  std::vector<double> elevation;  // x + y: (-8,20) lies higher than (0,0)
  for (int32_t n = 0; n < f.net.node_count(); ++n)
    elevation.push_back(f.at(n).first + f.at(n).second);
  OutletRequest request;
  request.node_elevation = &elevation;
  const ChosenOutlets chosen = choose_outlets(f.network(), request);
  EXPECT_EQ(chosen.rule, OutletRule::kLowest);
  EXPECT_EQ(f.places(chosen), (Places{{0, 0}, {100, 0}}));
}

// Part 10-13 by its largest area (line 12's free end); part 20-21 has no
// area at all and one end as digitised, which it takes, named by line 20.
TEST(ChooseOutlets, LargestAreaElseAsDigitised) {
  const Fixture f(6);
  const std::vector<double> area = {5, 2, 7, 1, NAN, NAN};
  OutletRequest request;
  request.area = &area;
  const ChosenOutlets chosen = choose_outlets(f.network(), request);
  EXPECT_EQ(chosen.rule, OutletRule::kLargestArea);
  EXPECT_EQ(f.places(chosen), (Places{{5, 15}, {110, 0}}));
  EXPECT_EQ(chosen.digitised_parts, (std::vector<double>{20}));
}

TEST(ChooseOutlets, AsDigitised) {
  const Fixture f(6);
  const ChosenOutlets chosen = choose_outlets(f.network(), {});
  EXPECT_EQ(chosen.rule, OutletRule::kDigitised);
  EXPECT_EQ(f.places(chosen), (Places{{0, 0}, {110, 0}}));
  EXPECT_TRUE(chosen.digitised_parts.empty());
}

// Each refusal: its fault, for the tool's remedy, and what is wrong.
TEST(ChooseOutlets, Refusals) {
  const Fixture f(8);
  const std::vector<double> area = {5, 2, 7, 1, NAN, NAN, NAN, NAN};
  OutletRequest missing, joined, no_area;
  missing.ids = {{10, "10"}, {99, "99"}};
  joined.ids = {{11, "11.0"}};
  no_area.area = &area;
  const struct {
    const OutletRequest* request;
    outlet_error::Fault fault;
    std::string text;
  } cases[] = {
      {&missing, outlet_error::kNotALine, "outlet ARC_ID 99 is not a line"},
      {&joined, outlet_error::kJoinedBothEnds,
       "outlet ARC_ID 11.0 is joined to other lines at both ends"},
      {&no_area, outlet_error::kNoAreaOutlet,
       "the part of ARC_ID 30 has no reach with a drainage area and a free end, and 2 outlets as "
       "digitised"},
      {nullptr, outlet_error::kUnclear,
       "the direction is unclear: 1 of 3 connected parts have not exactly one outlet as "
       "digitised (ARC_ID 30 with 2)"},
  };
  for (const auto& c : cases) {
    try {
      choose_outlets(f.network(), c.request ? *c.request : OutletRequest{});
      ADD_FAILURE() << c.text;
    } catch (const outlet_error& e) {
      EXPECT_EQ(e.fault, c.fault);
      EXPECT_EQ(e.text, c.text);
    }
  }
}

}  // namespace
