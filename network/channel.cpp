/*
 * Works out drainage areas and channel values for the reaches of a river network. Areas are summed
 * along the flow, power laws and a threshold formula turn figures into channel sizes and grain
 * sizes, and the remaining functions tell which inputs hold no data and which results fit an
 * output field. NaN stands for a missing value.
 */
#include "network/channel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dbf/fitted_field.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double hydraulic_geometry(double alpha, double beta, double area) {
  // The negated test also catches a NaN area. A NaN beta needs its own test, since std::pow(1,
  // NaN) is 1.
  if (!(area > 0) || std::isnan(alpha) || std::isnan(beta)) return kNaN;
  return alpha * std::pow(area, beta);
}

double threshold_d50(double depth, double slope, const ChannelCoefficients& c) {
  const double submerged = (c.sediment_density - c.water_density) / c.water_density;
  // With densities 2650 and 1000, submerged is 1.65; depth 1, slope 0.01 and critical_shields
  // 0.045 then give about 134.7, in thousandths of the depth's unit.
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
      // Inflow is split evenly among the reaches leaving the node: 8 arriving at a node with 2
      // outflows adds 4 to each. Reaches on a loop or downstream of one never become ready and
      // keep NaN.
      area[size_t(r)] = local_area[size_t(r)] + inflow[size_t(n)] / outflows[size_t(n)];
      inflow[size_t(down(r))] += area[size_t(r)];
      if (--waiting[size_t(down(r))] == 0) ready.push_back(down(r));
    }
  }
  return area;
}

bool is_no_data(double value, const std::vector<double>& no_data) {
  return std::isnan(value) || value < 0 ||
         std::find(no_data.begin(), no_data.end(), value) != no_data.end();
}

int64_t clear_no_data(std::vector<double>& values, const std::vector<double>& no_data) {
  int64_t count = 0;
  for (double& v : values) {
    if (is_no_data(v, no_data)) {
      v = kNaN;
      ++count;
    }
  }
  return count;
}

double result_field_limit(int decimals) {
  // The integer digits left beside the point and the decimals.
  return std::pow(10.0, kMaxFittedWidth - 1 - decimals);
}

bool fits_result_field(double value, int decimals) {
  if (!std::isfinite(value)) return false;
  if (std::fabs(value) < result_field_limit(decimals) / 10) return true;
  char text[400];
  // Near the limit the sign and rounding decide, so the printed length is measured. snprintf
  // returns the full length even when the buffer cuts the text.
  const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return length > 0 && length <= kMaxFittedWidth;
}

AreaRange fitting_areas(double alpha, double beta, int decimals) {
  if (std::isnan(alpha) || std::isnan(beta)) return {kNaN, kNaN};
  // A minus sign takes the place of one digit, hence a tenth of the limit.
  const double limit = result_field_limit(decimals) / (alpha < 0 ? 10 : 1);
  const double inf = std::numeric_limits<double>::infinity();
  if (alpha == 0 || beta == 0) return {0, std::fabs(alpha) < limit ? inf : 0};
  // |alpha| A^beta < limit: A < (limit / |alpha|)^(1 / beta) for beta > 0,
  // A > that for beta < 0.
  const double bound = std::exp(std::log(limit / std::fabs(alpha)) / beta);
  return beta > 0 ? AreaRange{0, bound} : AreaRange{bound, inf};
}
