// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Estimates of a reach's channel from what a stream layer gives: drainage
// area accumulated downstream, widths and depths by downstream hydraulic
// geometry (w = alpha * A^beta, d = alpha * A^beta, A in km²), and the
// median grain size of a threshold channel. Every value is an estimate that
// the user replaces with survey data where they have it; NaN stands for a
// value the inputs do not give. The coefficients come from
// channel_coefficients.h; the sources of both forms are listed under
// References at the end of this header.
//
// Units: drainage areas in km², widths and depths in m, slopes in m of drop
// per m of channel (dimensionless), grain sizes in mm, densities in kg/m³,
// the critical Shields stress dimensionless. alpha is in m for A in km² (its
// value depends on that unit; beta does not).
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

// References
//
// Hydraulic geometry. Width and depth as powers of discharge, w = a·Q^b and
// d = c·Q^f, measured downstream along rivers, are from
//   L. B. Leopold and T. Maddock Jr., The hydraulic geometry of stream
//   channels and some physiographic implications, U.S. Geological Survey
//   Professional Paper 252 (1953).
// Drainage area stands in for the bankfull discharge here, as in the
// regional curves of bankfull width and depth against drainage area, e.g.
//   T. Dunne and L. B. Leopold, Water in Environmental Planning
//   (W. H. Freeman, San Francisco, 1978).
// alpha and beta are therefore regional fits, not constants of the method.
//
// Threshold-channel grain size. In steady uniform flow the mean shear stress
// on the bed is the depth-slope product, tau = rho·g·h·S (h the depth, taken
// bankfull, S the slope). Shields' criterion puts the onset of motion of a
// grain of size D where the dimensionless stress
// tau* = tau / ((rho_s - rho)·g·D) reaches a critical value tau*_c. A
// threshold channel is one whose bed grain just moves at bankfull flow, so
//   D50 = h·S / (((rho_s - rho) / rho)·tau*_c),
// g cancelling. The criterion is from
//   A. Shields, Anwendung der Ähnlichkeitsmechanik und der Turbulenzforschung
//   auf die Geschiebebewegung, Mitteilungen der Preußischen Versuchsanstalt
//   für Wasserbau und Schiffbau 26, Berlin (1936);
// how far tau*_c spreads between studies, and why, in gravel-bed rivers
// above all, is reviewed in
//   J. M. Buffington and D. R. Montgomery, A systematic analysis of eight
//   decades of incipient motion studies, with special reference to
//   gravel-bedded rivers, Water Resources Research 33(8), 1993–2029 (1997);
// and a textbook treatment is
//   M. H. García (ed.), Sedimentation Engineering: Processes, Measurements,
//   Modeling, and Practice, ASCE Manuals and Reports on Engineering Practice
//   110 (American Society of Civil Engineers, Reston, 2008).
//
// The constants (channel_coefficients.h). tau*_c = 0.047 is the threshold of
// the bed-load formula of
//   E. Meyer-Peter and R. Müller, Formulas for bed-load transport,
//   Proceedings of the 2nd Meeting of the International Association for
//   Hydraulic Structures Research, Stockholm (1948), 39–64.
// rho_s = 2,650 kg/m³ is the density of quartz, the usual value for natural
// sand and gravel; rho = 1,000 kg/m³ is that of fresh water. MIN_SLOPE
// (0.0001) is this system's own floor: netbuild raises a slope below it to
// it. It has no published source.

#endif  // NETWORK_CHANNEL_H_
