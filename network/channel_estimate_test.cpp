#include "network/channel_estimate.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/flow_direction.h"
#include "network/layer_error.h"

namespace {

// A stream drawn downstream along x = 0: feature 0 in two parts, (0,300)
// to (0,100) (200 m) and (0,100) to (0,0) (100 m), listed lower first;
// feature 1 above them, (0,400) to (0,300) (100 m). Reaches 0, 1, 2 in that
// order; ARC_IDs 1, 3 and 2, as reach keys give them.
struct Stream {
  Stream() : net(built()), graph(digitised_graph(net)) {}
  static BuiltNetwork built() {
    LineParts parts;
    const double lines[3][4] = {{0, 100, 0, 0}, {0, 300, 0, 100}, {0, 400, 0, 300}};
    const int32_t feature[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      parts.begin_part(feature[i]);
      parts.add_point(lines[i][0], lines[i][1]);
      parts.add_point(lines[i][2], lines[i][3]);
    }
    return build_network(parts, GroundMetric::planar(1), 0);
  }
  // Inputs with the elevation model z = 0.03 y, BF_WIDTH = 2 A^0.5,
  // BF_DEPTH = 0.5 A^0.5, MIN_SLOPE 0.025 and feature 1 holding no channel.
  ChannelInputs inputs() {
    ChannelInputs in{net,
                     graph,
                     flip,
                     length,
                     ids,
                     arc_id,
                     no_channel,
                     {},
                     AreaSource::kNone,
                     {},
                     {},
                     nullptr,
                     std::numeric_limits<double>::quiet_NaN(),
                     {},
                     {}};
    elevation.clear();
    for (int32_t n = 0; n < net.node_count(); ++n)
      elevation.push_back(0.03 * net.node_y[size_t(n)]);
    in.node_elevation = &elevation;
    in.coefficients.alpha[0] = 2, in.coefficients.beta[0] = 0.5;
    in.coefficients.alpha[1] = 0.5, in.coefficients.beta[1] = 0.5;
    in.coefficients.min_slope = 0.025;
    in.names = {"the field \"S\" (-s)", "the model \"dem.tif\"", "-S", "the field \"D\" (-D)",
                "\"coef.dbf\""};
    return in;
  }

  BuiltNetwork net;
  ReachGraph graph;
  std::vector<uint8_t> flip = {0, 0, 0};
  std::vector<double> length = {100, 200, 100};
  std::vector<double> ids = {1, 2};
  std::vector<double> arc_id = {1, 3, 2};
  std::vector<uint8_t> no_channel = {0, 1};
  std::vector<double> elevation;
};

// The slope field first, the elevation model where it has none, each
// raised to MIN_SLOPE; the local area shared by length (2 of feature 0's 3
// km² to its upper part) and accumulated downstream (reach 0: 1 + 2 + 1);
// no channel on feature 1; D50 from its field, else the threshold
// channel's (depth × slope / (1.65 × 0.047), in mm).
TEST(EstimateChannel, EachValueFromItsSource) {
  Stream s;
  ChannelInputs in = s.inputs();
  in.slope_of_feature = {NAN, 0.02};
  in.area = AreaSource::kLocal;
  in.area_of_feature = {3, 1};
  in.d50_of_feature = {NAN, 40};
  in.given_slope = 0.5;  // no reach left for it
  const ChannelEstimate c = estimate_channel(in);
  EXPECT_DOUBLE_EQ(c.slope[0], 0.03);
  EXPECT_DOUBLE_EQ(c.slope[1], 0.03);
  EXPECT_DOUBLE_EQ(c.slope[2], 0.025);
  EXPECT_EQ(c.clipped, 1);
  EXPECT_EQ(c.slopes_from[kSlopeField], 1);
  EXPECT_EQ(c.slopes_from[kSlopeDem], 2);
  EXPECT_EQ(c.slopes_from[kSlopeGiven], 0);
  EXPECT_DOUBLE_EQ(c.size[0][0], 4);  // 2 × √4
  EXPECT_DOUBLE_EQ(c.size[0][1], 2 * std::sqrt(3.0));
  EXPECT_EQ(c.size[0][2], 0);
  EXPECT_DOUBLE_EQ(c.size[1][0], 1);
  EXPECT_TRUE(std::isnan(c.size[2][0]));  // SL_WIDTH: no coefficients
  EXPECT_EQ(c.size[2][2], 0);
  EXPECT_NEAR(c.d50[0], 1.0 * 0.03 / (1.65 * 0.047) * 1000, 1e-9);
  EXPECT_NEAR(c.d50[1], 0.5 * std::sqrt(3.0) * 0.03 / (1.65 * 0.047) * 1000, 1e-9);
  EXPECT_EQ(c.d50[2], 40);
}

// Without a field or a model, -S where given, else blank; a drainage area
// field is each reach's own.
TEST(EstimateChannel, GivenSlopeDrainageAreaAndBlanks) {
  Stream s;
  ChannelInputs in = s.inputs();
  in.node_elevation = nullptr;
  in.area = AreaSource::kDrainage;
  in.area_of_feature = {9, NAN};
  const ChannelEstimate blank = estimate_channel(in);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(std::isnan(blank.slope[size_t(r)]));
  EXPECT_TRUE(std::isnan(blank.d50[0]));  // no slope for the threshold channel
  EXPECT_DOUBLE_EQ(blank.size[0][1], 6);
  in.given_slope = 0.04;
  const ChannelEstimate given = estimate_channel(in);
  EXPECT_EQ(given.slope, (std::vector<double>{0.04, 0.04, 0.04}));
  EXPECT_EQ(given.slopes_from[kSlopeGiven], 3);
}

// A value no result field holds stops the estimate, naming the reach and
// where the value came from.
TEST(EstimateChannel, RefusesValuesNoFieldHolds) {
  const struct {
    std::vector<double> slope, d50;
    double width_beta;
    std::string message;
  } cases[] = {
      {{1e300, NAN},
       {},
       0.5,
       "SLOPE of ARC_ID 1 is 1e+300 (from the field \"S\" (-s)); a result field holds values "
       "below 1e13"},
      {{},
       {NAN, 1e300},
       0.5,
       "D50 of ARC_ID 2 is 1e+300 (from the field \"D\" (-D)); a result field holds values below "
       "1e17"},
      {{},
       {},
       500,
       "BF_WIDTH of ARC_ID 1 is inf (BF_WIDTH_A 2 and BF_WIDTH_B 500 of \"coef.dbf\" at a "
       "drainage area of 16 km²); a result field holds values below 1e16"},
  };
  for (const auto& c : cases) {
    Stream s;
    ChannelInputs in = s.inputs();
    in.slope_of_feature = c.slope;
    in.d50_of_feature = c.d50;
    in.area = AreaSource::kDrainage;
    in.area_of_feature = {16, 1};
    in.coefficients.beta[0] = c.width_beta;
    try {
      estimate_channel(in);
      ADD_FAILURE() << c.message;
    } catch (const stream_layer_error& e) {
      EXPECT_EQ(e.text, c.message);
    }
  }
}

}  // namespace
