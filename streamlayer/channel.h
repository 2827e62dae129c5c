// Part of streamlayer/, a library the tools share: stream layers made model networks.
// Estimates of a reach's channel from what a stream layer gives: drainage
// area accumulated downstream, widths and depths by downstream hydraulic
// geometry (w = alpha * A^beta, d = alpha * A^beta, A in km²), and the
// median grain size of a threshold channel. Every value is an estimate that
// the user replaces with survey data where they have it; NaN stands for a
// value the inputs do not give.
#ifndef STREAMLAYER_CHANNEL_H_
#define STREAMLAYER_CHANNEL_H_

#include <string>
#include <vector>

#include "spawnrun/reach_graph.h"

// The widths and depths, in the geomorphology table's order.
constexpr int kChannelSizes = 6;
extern const char* const kChannelSizeNames[kChannelSizes];  // "BF_WIDTH", ...

struct ChannelCoefficients {
  // alpha and beta of each width and depth (NAME_A and NAME_B in the
  // coefficient table, e.g. BF_WIDTH_A); NaN when the table has none.
  double alpha[kChannelSizes], beta[kChannelSizes];
  double min_slope = 0.0001;        // MIN_SLOPE
  double critical_shields = 0.047;  // TAU_C: the critical Shields stress
  double sediment_density = 2650;   // SEDIMENT_DENSITY, kg/m³
  double water_density = 1000;      // WATER_DENSITY, kg/m³

  ChannelCoefficients();
};

// The coefficients of the NAME/VALUE table at path; names it does not hold
// keep their defaults (NaN for alpha and beta). Raises the table errors of
// the table library, and stream_layer_error naming the table for a name
// that is no coefficient (the coefficients listed), a name given twice, an
// alpha without its beta or a beta without its alpha, MIN_SLOPE < 0, TAU_C
// or WATER_DENSITY <= 0, or SEDIMENT_DENSITY not above WATER_DENSITY.
ChannelCoefficients read_channel_coefficients(const std::string& path);

// alpha * area^beta; NaN unless alpha, beta and area > 0 are given.
double hydraulic_geometry(double alpha, double beta, double area);

// The median grain size in mm that a channel of bankfull depth (m) and slope
// just moves: D50 = depth * slope / (((rho_s - rho) / rho) * tau_c), in
// metres, times 1000. NaN when depth or slope is NaN.
double threshold_d50(double depth, double slope, const ChannelCoefficients& c);

// The drainage area of each reach (km²): its own local area plus all that
// drains into its upstream end; a node with several downstream reaches
// shares what reaches it equally among them. Reaches in or below a loop
// (no order exists), or below a reach without a local area (NaN), get NaN.
// flip as the orientation gives it.
std::vector<double> accumulate_area(const ReachGraph& graph, const std::vector<uint8_t>& flip,
                                    const std::vector<double>& local_area);

#endif  // STREAMLAYER_CHANNEL_H_
