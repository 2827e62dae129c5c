// Part of streamlayer/, a library the tools share: stream layers made model networks.
// Estimates of a reach's channel from what a stream layer gives: drainage
// area accumulated downstream, widths and depths by downstream hydraulic
// geometry (w = alpha * A^beta, d = alpha * A^beta, A in km²), and the
// median grain size of a threshold channel. Every value is an estimate that
// the user replaces with survey data where they have it; NaN stands for a
// value the inputs do not give. The coefficients come from
// channel_coefficients.h.
#ifndef STREAMLAYER_CHANNEL_H_
#define STREAMLAYER_CHANNEL_H_

#include <vector>

#include "spawnrun/reach_graph.h"
#include "streamlayer/channel_coefficients.h"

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
