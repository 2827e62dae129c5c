#include "network/channel_estimate.h"

#include <cmath>
#include <limits>

#include "failure/number_in_message.h"
#include "network/channel.h"
#include "network/layer_error.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string text_of(double value) { return number_in_message(value); }

// The reach as a refusal names it: "ARC_ID 8 (line 3)".
std::string reach_name(const ChannelInputs& in, int32_t r) {
  const double line_id = in.ids[size_t(in.network.lines.feature[size_t(r)])];
  const double arc_id = in.arc_id[size_t(r)];
  return "ARC_ID " + text_of(arc_id) +
         (arc_id == line_id ? std::string() : " (line " + text_of(line_id) + ")");
}

// Refuses value of field name of reach r unless it is NaN or fits a result
// field of decimals decimals; from() tells where it came from, asked only
// for a refusal.
template <class From>
void check_value(const ChannelInputs& in, const char* name, int decimals, int32_t r, double value,
                 From&& from) {
  if (std::isnan(value) || fits_result_field(value, decimals)) return;
  throw stream_layer_error{
      std::string(name) + " of " + reach_name(in, r) + " is " + text_of(value) + " (" + from() +
      "); a result field holds values below 1e" +
      std::to_string(int(std::lround(std::log10(result_field_limit(decimals)))))};
}

// Where a slope came from, for the line that refuses it.
std::string slope_origin(const ChannelInputs& in, SlopeSource source) {
  switch (source) {
    case kSlopeField:
      return "from " + in.names.slope_field;
    case kSlopeDem:
      return "from " + in.names.dem + " at its ends";
    case kSlopeZ:
      return "from the Z values of its ends";
    default:
      return "from " + in.names.given_slope;
  }
}

// The slope of reach r from the first source that gives one; NaN and
// kSlopeSources when none does.
double first_slope(const ChannelInputs& in, int32_t r, SlopeSource* source) {
  const BuiltNetwork& net = in.network;
  const size_t i = size_t(r);
  double s = kNaN;
  *source = kSlopeSources;
  if (!in.slope_of_feature.empty()) {
    s = in.slope_of_feature[size_t(net.lines.feature[i])];
    *source = kSlopeField;
  }
  const bool flip = in.flip[i];
  const int32_t up = flip ? net.to[i] : net.from[i], down = flip ? net.from[i] : net.to[i];
  if (std::isnan(s) && in.length[i] > 0 && in.node_elevation != nullptr) {
    s = ((*in.node_elevation)[size_t(up)] - (*in.node_elevation)[size_t(down)]) / in.length[i];
    *source = kSlopeDem;
  }
  if (std::isnan(s) && in.length[i] > 0 && net.lines.has_z()) {
    const size_t b = size_t(net.lines.begin(r)), e = size_t(net.lines.end(r) - 1);
    s = (flip ? net.lines.z[e] - net.lines.z[b] : net.lines.z[b] - net.lines.z[e]) / in.length[i];
    if (std::isnan(s) && (std::isinf(net.lines.z[b]) || std::isinf(net.lines.z[e]))) {
      s = INFINITY;  // inf - inf: refused as the infinity it comes from
    }
    *source = kSlopeZ;
  }
  if (std::isnan(s) && !std::isnan(in.given_slope)) {
    s = in.given_slope;
    *source = kSlopeGiven;
  }
  return s;
}

void estimate_slopes(const ChannelInputs& in, ChannelEstimate& channel) {
  const int32_t reaches = in.network.reach_count();
  channel.slope.assign(size_t(reaches), kNaN);
  for (int32_t r = 0; r < reaches; ++r) {
    SlopeSource source;
    double s = first_slope(in, r, &source);
    if (std::isnan(s)) continue;
    ++channel.slopes_from[source];
    // Below the minimum, however far, a slope is raised to it; an infinite
    // one is refused whatever its sign.
    if (std::isinf(s) || (s > 0 && !fits_result_field(s, 6))) {
      check_value(in, "SLOPE", 6, r, std::fabs(s), [&] { return slope_origin(in, source); });
    }
    if (s < in.coefficients.min_slope) {
      s = in.coefficients.min_slope;
      ++channel.clipped;
    }
    channel.slope[size_t(r)] = s;
  }
}

// The drainage area of each reach (km²), NaN where there is none.
std::vector<double> drainage_area(const ChannelInputs& in) {
  const BuiltNetwork& net = in.network;
  const int32_t reaches = net.reach_count();
  if (in.area == AreaSource::kDrainage) return per_reach(net, in.area_of_feature);
  if (in.area != AreaSource::kLocal) return std::vector<double>(size_t(reaches), kNaN);
  // A feature's local area shared among its reaches by length.
  std::vector<double> feature_length(in.ids.size(), 0);
  for (int32_t r = 0; r < reaches; ++r)
    feature_length[size_t(net.lines.feature[size_t(r)])] += in.length[size_t(r)];
  std::vector<double> local(static_cast<size_t>(reaches));
  for (int32_t r = 0; r < reaches; ++r) {
    const size_t f = size_t(net.lines.feature[size_t(r)]);
    local[size_t(r)] = in.area_of_feature[f] * in.length[size_t(r)] / feature_length[f];
  }
  return accumulate_area(in.graph, in.flip, local);
}

void estimate_sizes(const ChannelInputs& in, ChannelEstimate& channel) {
  const int32_t reaches = in.network.reach_count();
  const std::vector<double> area = drainage_area(in);
  const ChannelCoefficients& c = in.coefficients;
  for (int k = 0; k < kChannelSizes; ++k) {
    channel.size[k].resize(static_cast<size_t>(reaches));
    for (int32_t r = 0; r < reaches; ++r) {
      // Lines that hold no channel (lakes, reservoirs) lead fish through.
      if (in.no_channel[size_t(in.network.lines.feature[size_t(r)])]) {
        channel.size[k][size_t(r)] = 0;
        continue;
      }
      const double a = area[size_t(r)];
      const double v = hydraulic_geometry(c.alpha[k], c.beta[k], a);
      check_value(in, kChannelSizeNames[k], 3, r, v, [&] {
        return std::string(kChannelSizeNames[k]) + "_A " + text_of(c.alpha[k]) + " and " +
               kChannelSizeNames[k] + "_B " + text_of(c.beta[k]) + " of " + in.names.coefficients +
               " at a drainage area of " + text_of(a) + " km²";
      });
      channel.size[k][size_t(r)] = v;
    }
  }
}

// D50 from its field, or where the field has none, estimated for the
// threshold channel.
void estimate_d50(const ChannelInputs& in, ChannelEstimate& channel) {
  const int32_t reaches = in.network.reach_count();
  channel.d50 = !in.d50_of_feature.empty() ? per_reach(in.network, in.d50_of_feature)
                                           : std::vector<double>(size_t(reaches), kNaN);
  const std::vector<double>& depth = channel.size[1];  // BF_DEPTH
  for (int32_t r = 0; r < reaches; ++r) {
    double& d50 = channel.d50[size_t(r)];
    if (!std::isnan(d50)) {
      check_value(in, "D50", 2, r, d50, [&] { return "from " + in.names.d50_field; });
      continue;
    }
    d50 = threshold_d50(depth[size_t(r)], channel.slope[size_t(r)], in.coefficients);
    check_value(in, "D50", 2, r, d50, [&] {
      return "the threshold channel's, of BF_DEPTH " + text_of(depth[size_t(r)]) + " and SLOPE " +
             text_of(channel.slope[size_t(r)]);
    });
  }
}

}  // namespace

std::vector<double> per_reach(const BuiltNetwork& network, const std::vector<double>& of_feature) {
  std::vector<double> v(static_cast<size_t>(network.reach_count()));
  for (int32_t r = 0; r < network.reach_count(); ++r)
    v[size_t(r)] = of_feature[size_t(network.lines.feature[size_t(r)])];
  return v;
}

ChannelEstimate estimate_channel(const ChannelInputs& in) {
  ChannelEstimate channel;
  estimate_slopes(in, channel);
  estimate_sizes(in, channel);
  estimate_d50(in, channel);
  return channel;
}
