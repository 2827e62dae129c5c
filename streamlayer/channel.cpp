/*
 * Estimates channel sizes, bed grain size and drainage area for reaches, passing NaN on where an
 * input is missing. The first two are plain formulas on single values. The accumulation walks the
 * graph downstream from the nodes nothing flows into, releasing a node once its last incoming
 * reach is done.
 */
#include "streamlayer/channel.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double hydraulic_geometry(double alpha, double beta, double area) {
  // The negated test also catches a NaN area, which area <= 0 would let through.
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
  // A reach the walk never gets to keeps this NaN.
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
      // inflow[n] is final here, as n became ready after its last incoming reach. With 6 km²
      // arriving and two outflows, each takes 3 km² plus its own local area.
      area[size_t(r)] = local_area[size_t(r)] + inflow[size_t(n)] / outflows[size_t(n)];
      inflow[size_t(down(r))] += area[size_t(r)];
      if (--waiting[size_t(down(r))] == 0) ready.push_back(down(r));
    }
  }
  return area;
}
