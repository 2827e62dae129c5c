/*
 * Reads and checks the coefficients for channel size, then turns drainage area into widths and
 * depths, and depth and slope into a grain size. NaN means "not known" throughout: it marks
 * coefficients not given and reaches whose area cannot be summed, and hydraulic_geometry passes it
 * on.
 */
#include "streamlayer/channel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "streamlayer/layer_error.h"

// The order fixes index i in alpha and beta; the table's names are these with _A or _B appended.
const char* const kChannelSizeNames[kChannelSizes] = {"BF_WIDTH", "BF_DEPTH", "SL_WIDTH",
                                                      "SL_DEPTH", "WB_WIDTH", "WB_DEPTH"};

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

ChannelCoefficients::ChannelCoefficients() {
  for (int i = 0; i < kChannelSizes; ++i) alpha[i] = beta[i] = kNaN;
}

ChannelCoefficients read_channel_coefficients(const std::string& path) {
  const std::string table = "\"" + path + "\"";
  // Every name the table may hold, and where its value goes.
  ChannelCoefficients c;
  // Holds pointers into c, so c must stay in place until the rows are read.
  std::vector<std::pair<std::string, double*>> known;
  for (int i = 0; i < kChannelSizes; ++i) {
    known.push_back({std::string(kChannelSizeNames[i]) + "_A", &c.alpha[i]});
    known.push_back({std::string(kChannelSizeNames[i]) + "_B", &c.beta[i]});
  }
  known.push_back({"MIN_SLOPE", &c.min_slope});
  known.push_back({"TAU_C", &c.critical_shields});
  known.push_back({"SEDIMENT_DENSITY", &c.sediment_density});
  known.push_back({"WATER_DENSITY", &c.water_density});

  ParameterSet set;
  set.load(path);  // the table errors every parameter table gives
  // The rows are walked again one by one because unknown and repeated names must be refused here,
  // with messages of their own.
  DBFTable dbf(path, read_only);
  TypedTable<ParameterRecord> rows(dbf);
  ParameterRecord record;
  std::vector<std::string> seen;
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, record);
    auto it = std::find_if(known.begin(), known.end(),
                           [&](const auto& k) { return k.first == record.NAME; });
    if (it == known.end()) {
      std::string names;
      for (const auto& k : known) names += (names.empty() ? "" : ", ") + k.first;
      throw stream_layer_error{"unknown coefficient \"" + record.NAME + "\" in " + table +
                               "; the coefficients are " + names};
    }
    if (std::find(seen.begin(), seen.end(), record.NAME) != seen.end()) {
      throw stream_layer_error{record.NAME + " is given twice in " + table};
    }
    seen.push_back(record.NAME);
    *it->second = record.VALUE;
  }
  for (int i = 0; i < kChannelSizes; ++i) {
    // A pair is complete or absent. With only BF_WIDTH_A given, beta is NaN and the message says
    // BF_WIDTH_A is given without BF_WIDTH_B.
    if (std::isnan(c.alpha[i]) != std::isnan(c.beta[i])) {
      const std::string name = kChannelSizeNames[i];
      throw stream_layer_error{table + " gives " + name + (std::isnan(c.alpha[i]) ? "_B" : "_A") +
                               " without " + name + (std::isnan(c.alpha[i]) ? "_A" : "_B") +
                               "; give both or neither"};
    }
  }
  auto refuse = [&](const char* name, const char* sense) {
    throw stream_layer_error{std::string(name) + " in " + table + " must be " + sense};
  };
  // The negated comparisons also refuse NaN, which a plain "less than" test would let pass.
  if (!(c.min_slope >= 0)) refuse("MIN_SLOPE", "0 or more");
  if (!(c.critical_shields > 0)) refuse("TAU_C", "above 0");
  if (!(c.water_density > 0)) refuse("WATER_DENSITY", "above 0");
  if (!(c.sediment_density > c.water_density)) refuse("SEDIMENT_DENSITY", "above WATER_DENSITY");
  return c;
}

// A power law: alpha 2, beta 0.5 and area 9 give 6. The negated test catches a NaN area as well as
// zero and negative ones.
double hydraulic_geometry(double alpha, double beta, double area) {
  if (!(area > 0) || std::isnan(alpha) || std::isnan(beta)) return kNaN;
  return alpha * std::pow(area, beta);
}

// Densities 2650 and 1000 make submerged 1.65; with critical_shields 0.05, depth 1 and slope
// 0.00825 the result is 100. For a depth in metres, the factor 1000 gives millimetres.
double threshold_d50(double depth, double slope, const ChannelCoefficients& c) {
  const double submerged = (c.sediment_density - c.water_density) / c.water_density;
  return depth * slope / (submerged * c.critical_shields) * 1000;
}

std::vector<double> accumulate_area(const ReachGraph& graph, const std::vector<uint8_t>& flip,
                                    const std::vector<double>& local_area) {
  const int32_t reaches = graph.reach_count();
  const size_t nodes = size_t(graph.node_count());
  // A set flip reverses a reach, so direction must be asked through up and down, not from the
  // graph itself.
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
  // Reaches on a ring, self-loops included, and those below one keep this NaN, because their
  // upstream node never runs out of waiting reaches.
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
      // A node's inflow is shared equally among the reaches leaving it: inflow 6 and two outflows
      // add 3 to each one's local area. The sum is final, as n became ready only after its last
      // inflowing reach.
      area[size_t(r)] = local_area[size_t(r)] + inflow[size_t(n)] / outflows[size_t(n)];
      inflow[size_t(down(r))] += area[size_t(r)];
      if (--waiting[size_t(down(r))] == 0) ready.push_back(down(r));
    }
  }
  return area;
}
