#include "streamlayer/channel.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "params/parameter_set.h"

const char* const kChannelSizeNames[kChannelSizes] = {"BF_WIDTH", "BF_DEPTH", "SL_WIDTH",
                                                      "SL_DEPTH", "WB_WIDTH", "WB_DEPTH"};

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

ChannelCoefficients::ChannelCoefficients() {
  for (int i = 0; i < kChannelSizes; ++i) alpha[i] = beta[i] = kNaN;
}

ChannelCoefficients read_channel_coefficients(const std::string& path) {
  ParameterSet set;
  set.load(path);
  ChannelCoefficients c;
  auto take = [&](const std::string& name, double& value) {
    try {
      value = set.get(name);
    } catch (const missing_parameter_exception&) {
    }
  };
  for (int i = 0; i < kChannelSizes; ++i) {
    take(std::string(kChannelSizeNames[i]) + "_A", c.alpha[i]);
    take(std::string(kChannelSizeNames[i]) + "_B", c.beta[i]);
  }
  take("MIN_SLOPE", c.min_slope);
  take("TAU_C", c.critical_shields);
  take("SEDIMENT_DENSITY", c.sediment_density);
  take("WATER_DENSITY", c.water_density);
  if (!(c.min_slope >= 0)) throw std::invalid_argument("MIN_SLOPE");
  if (!(c.critical_shields > 0)) throw std::invalid_argument("TAU_C");
  if (!(c.water_density > 0)) throw std::invalid_argument("WATER_DENSITY");
  if (!(c.sediment_density > c.water_density)) throw std::invalid_argument("SEDIMENT_DENSITY");
  return c;
}

double hydraulic_geometry(double alpha, double beta, double area) {
  if (!(area > 0) || std::isnan(alpha) || std::isnan(beta)) return kNaN;
  return alpha * std::pow(area, beta);
}

double threshold_d50(double depth, double slope, const ChannelCoefficients& c) {
  const double submerged = (c.sediment_density - c.water_density) / c.water_density;
  return depth * slope / (submerged * c.critical_shields) * 1000;
}

std::vector<double> accumulate_area(const ReachGraph& graph, const std::vector<uint8_t>& flip,
                                    const std::vector<double>& local_area) {
  const int32_t reaches = graph.reach_count();
  const size_t nodes = size_t(graph.node_count());
  auto up = [&](int32_t r) { return flip[size_t(r)] ? graph.to(r) : graph.from(r); };
  auto down = [&](int32_t r) { return flip[size_t(r)] ? graph.from(r) : graph.to(r); };
  // Reaches from upstream to downstream: a node is done when every reach
  // into it is done.
  std::vector<int32_t> waiting(nodes, 0), outflows(nodes, 0);
  std::vector<double> inflow(nodes, 0);
  for (int32_t r = 0; r < reaches; ++r) {
    ++waiting[size_t(down(r))];
    ++outflows[size_t(up(r))];
  }
  std::vector<double> area(size_t(reaches), std::numeric_limits<double>::quiet_NaN());
  std::vector<int32_t> ready;
  for (size_t n = 0; n < nodes; ++n)
    if (waiting[n] == 0) ready.push_back(int32_t(n));
  while (!ready.empty()) {
    const int32_t n = ready.back();
    ready.pop_back();
    for (const auto* t = graph.touching_begin(n); t != graph.touching_end(n); ++t) {
      const int32_t r = t->reach;
      if (up(r) != n || down(r) == n) continue;
      area[size_t(r)] = local_area[size_t(r)] + inflow[size_t(n)] / outflows[size_t(n)];
      inflow[size_t(down(r))] += area[size_t(r)];
      if (--waiting[size_t(down(r))] == 0) ready.push_back(down(r));
    }
  }
  return area;
}
