// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The coefficient table of the channel estimates (netbuild -c), a NAME/VALUE
// table: alpha and beta of each width and depth and four constants, their
// defaults and the limits a table must keep. netbuild reads it with
// read_channel_coefficients; cohocheck checks it with read_coefficient_rows,
// so that both know the same names, defaults and faults.
//
// Units: NAME_A, alpha, in m for a drainage area in km² (w = alpha·A^beta
// gives metres); NAME_B, beta, dimensionless; MIN_SLOPE in m of drop per m
// of channel; TAU_C, the critical Shields stress, dimensionless;
// SEDIMENT_DENSITY and WATER_DENSITY in kg/m³. The sizes are the bankfull
// (BF_), summer low flow (SL_) and winter base flow (WB_) widths and depths,
// in m. Where the forms and the default constants come from: the References
// at the end of network/channel.h.
#ifndef NETWORK_CHANNEL_COEFFICIENTS_H_
#define NETWORK_CHANNEL_COEFFICIENTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "params/parameter_set.h"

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

// The constants beside alpha and beta, in the order the names are listed.
constexpr int kChannelConstants = 4;
struct ChannelConstant {
  const char* name;                     // "MIN_SLOPE"
  double ChannelCoefficients::*member;  // its value, a default until a table gives one
};
extern const ChannelConstant kChannelConstantList[kChannelConstants];

// Every name a coefficient table may hold: BF_WIDTH_A, BF_WIDTH_B, ...
// WB_DEPTH_B (alpha, then beta, of each size in order), then the constants.
const std::vector<std::string>& channel_coefficient_names();

// One fault that makes netbuild refuse a coefficient table.
struct CoefficientFault {
  enum Kind {
    kUnknown,     // a NAME that is no coefficient
    kTwice,       // a NAME given again: once per name, at its second row
    kUnpaired,    // an alpha without its beta or a beta without its alpha
    kOutOfRange,  // a constant outside its limit
    kNotFinite,   // a value that is infinite (a text such as 1e999)
  };
  Kind kind;
  std::string name;           // the row's NAME; the coefficient given; the constant
  int32_t record = -1;        // kUnknown, kTwice: the row, from 0
  int32_t first_record = -1;  // kTwice: the name's first row
  std::string missing = {};   // kUnpaired: the coefficient not given ("BF_WIDTH_B")
  double value = 0;           // kOutOfRange, kNotFinite: the value, given or default
  const char* limit = "";     // kOutOfRange: "0 or more", "above 0", "above WATER_DENSITY"
};

// What the rows of a coefficient table give.
struct CoefficientTable {
  // The first value of each name; defaults (NaN for alpha and beta) for the
  // names no row gives.
  ChannelCoefficients coefficients;
  std::vector<bool> given;  // by index in channel_coefficient_names()
  // Every fault, in the order netbuild looks for them: the rows in table
  // order (unknown names, repeats), then the pairs in size order, then the
  // values that are not finite in name order, then the limits of the finite
  // MIN_SLOPE, TAU_C, WATER_DENSITY and SEDIMENT_DENSITY.
  std::vector<CoefficientFault> faults;
};

// Reads rows, in table order, as netbuild does. Raises nothing.
CoefficientTable read_coefficient_rows(const std::vector<ParameterRecord>& rows);

// The coefficients of the NAME/VALUE table at path; names it does not hold
// keep their defaults (NaN for alpha and beta). Raises the table errors of
// the table library, and stream_layer_error naming the table for the first
// fault of read_coefficient_rows (an unknown name lists the coefficients).
ChannelCoefficients read_channel_coefficients(const std::string& path);

#endif  // NETWORK_CHANNEL_COEFFICIENTS_H_
