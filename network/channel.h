// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Estimates of a reach's channel from what a stream layer gives: drainage
// area accumulated downstream, widths and depths by downstream hydraulic
// geometry (w = alpha * A^beta, d = alpha * A^beta, A in km²), and the
// median grain size of a threshold channel. Every value is an estimate that
// the user replaces with survey data where they have it; NaN stands for a
// value the inputs do not give. The coefficients come from
// channel_coefficients.h.
#ifndef NETWORK_CHANNEL_H_
#define NETWORK_CHANNEL_H_

#include <cstdint>
#include <vector>

#include "network/channel_coefficients.h"
#include "network/reach_graph.h"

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

// Whether a value of a field of the layer (a slope, an area, a grain size)
// stands for no value: null (NaN), below 0 (hydrography marks a missing
// slope -9998), or equal to one of no_data, the values the user names
// (netbuild -n).
bool is_no_data(double value, const std::vector<double>& no_data);

// Clears every value of a field that is_no_data to NaN; returns how many
// were not null before (the no-data values proper) plus the nulls, i.e.
// how many of values are NaN afterwards.
int64_t clear_no_data(std::vector<double>& values, const std::vector<double>& no_data);

// The magnitude from which a value written with decimals decimals no longer
// fits the widest field of a result table (kMaxFittedWidth characters):
// 1e16 for 3 decimals.
double result_field_limit(int decimals);

// Whether value is finite and its text with decimals decimals fits the
// widest field of a result table.
bool fits_result_field(double value, int decimals);

// The range of drainage areas (km², over 0) for which alpha * area^beta
// fits a result field of decimals decimals: [low, high], low 0 and high
// infinity when every area gives a value that fits. NaN bounds when alpha
// or beta is NaN.
struct AreaRange {
  double low, high;
};
AreaRange fitting_areas(double alpha, double beta, int decimals);

#endif  // NETWORK_CHANNEL_H_
