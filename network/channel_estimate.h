// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The channel of each reach of a flow-directed network, estimated from what
// a stream layer gives (channel.h has the formulas): SLOPE from a field of
// the lines, else the elevation model at the reach's ends, else the lines' Z
// values, else one slope given for every reach, raised to MIN_SLOPE; the
// drainage area from a field, or each line's own area shared among its
// reaches by length and accumulated downstream; widths and depths by
// hydraulic geometry (0 for the reaches of lines that hold no channel);
// D50 from a field, else that of the threshold channel. Each value is
// checked where it is made: one that no result field holds stops the
// estimate (stream_layer_error) naming the reach and where the value came
// from.
#ifndef NETWORK_CHANNEL_ESTIMATE_H_
#define NETWORK_CHANNEL_ESTIMATE_H_

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "network/channel_coefficients.h"
#include "network/network_builder.h"
#include "network/reach_graph.h"

// Where the drainage area of each reach comes from.
enum class AreaSource {
  kNone,      // nowhere: widths and depths left blank
  kDrainage,  // a field of the drainage area of each line, km²
  kLocal,     // a field of each line's own area, km², accumulated downstream
};

// The sources of a reach's slope, in the order they are taken.
enum SlopeSource { kSlopeField, kSlopeDem, kSlopeZ, kSlopeGiven, kSlopeSources };

// How a refusal names the sources the tool gave, each a phrase that
// follows "from": "the field \"SLOPE\" (-s)".
struct ChannelSourceNames {
  std::string slope_field;   // the slope field
  std::string dem;           // the elevation model
  std::string given_slope;   // the one slope for every reach
  std::string d50_field;     // the D50 field
  std::string coefficients;  // the coefficient table: "\"coef.dbf\""
};

// What the channel is estimated from. Per-feature fields hold NaN where a
// feature has no value (clear_no_data); an empty one is a field not given.
struct ChannelInputs {
  const BuiltNetwork& network;
  const ReachGraph& graph;                 // digitised_graph(network)
  const std::vector<uint8_t>& flip;        // per reach, the orientation's
  const std::vector<double>& length;       // per reach, metres
  const std::vector<double>& ids;          // per feature, its line id
  const std::vector<double>& arc_id;       // per reach, its ARC_ID (reach_keys)
  const std::vector<uint8_t>& no_channel;  // per feature: lines that hold no channel
  std::vector<double> slope_of_feature;    // gradient, m/m
  AreaSource area = AreaSource::kNone;
  std::vector<double> area_of_feature;                  // km², as area says
  std::vector<double> d50_of_feature;                   // mm
  const std::vector<double>* node_elevation = nullptr;  // per node, m; none without a model
  double given_slope = std::numeric_limits<double>::quiet_NaN();  // for a reach no other source
                                                                  // gives one; NaN for none
  ChannelCoefficients coefficients;
  ChannelSourceNames names;
};

// The channel of each reach, in the network's reach order; NaN where the
// inputs give no value (a field left blank).
struct ChannelEstimate {
  std::vector<double> slope;                // m/m
  std::vector<double> size[kChannelSizes];  // m, in the order of kChannelSizeNames
  std::vector<double> d50;                  // mm
  int64_t clipped = 0;                      // slopes raised to the minimum
  int64_t slopes_from[kSlopeSources] = {};  // slopes each source gave
};

// The channel of every reach. Raises stream_layer_error for the first value
// that no result field holds (infinite, or more digits than the widest
// field): "BF_WIDTH of ARC_ID 7 is inf (BF_WIDTH_A 2 and BF_WIDTH_B 500 of
// \"coef.dbf\" at a drainage area of 16 km²); a result field holds values
// below 1e16", the reach named "ARC_ID 8 (line 3)" when its ARC_ID is not
// its line's.
ChannelEstimate estimate_channel(const ChannelInputs& in);

// The value of each reach's feature: of_feature[network.lines.feature[r]].
std::vector<double> per_reach(const BuiltNetwork& network, const std::vector<double>& of_feature);

#endif  // NETWORK_CHANNEL_ESTIMATE_H_
