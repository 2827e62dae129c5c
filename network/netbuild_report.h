// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The report netbuild prints on standard output once its results are
// written: the size of the network, how its outlets were chosen and what
// that turned, each kind of finding with its first examples, the gaps at
// the free ends and the tolerance they suggest, and where the channel's
// values came from and which were left blank. Its lines name netbuild's
// options (-z, -w, -d, -n), so it is netbuild's own text; it lives here,
// beside what it reports, so that it is built and tested without GDAL.
#ifndef NETWORK_NETBUILD_REPORT_H_
#define NETWORK_NETBUILD_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "network/channel_estimate.h"
#include "network/finding.h"
#include "network/network_builder.h"
#include "network/outlets.h"

// A field of the layer read for the channel and how many of its features
// had no value (null, negative or a -n value).
struct FieldNoData {
  std::string option;  // "-s"
  std::string name;    // "SLOPE"
  int64_t count = 0;
};

// What the report tells, gathered by the run.
struct NetbuildCounts {
  int64_t lines = 0, reaches = 0, nodes = 0, parts = 0;
  int64_t no_channel = -1;           // lines kept without habitat (-z); -1 without -z
  int64_t left_out = -1;             // lines left out (-w); -1 without -w
  std::vector<std::string> renamed;  // fields renamed in the oriented lines: "fid as SRC_FID"
  const ChosenOutlets* outlets = nullptr;
  int64_t turned = 0;                              // reaches turned by the orientation
  int64_t unreached = 0;                           // reaches no outlet reaches, left as digitised
  const std::vector<Finding>* findings = nullptr;  // the network's, then the flow's
  const std::vector<double>* ids = nullptr;        // per feature, its line id
  ToleranceHint hint;
  std::vector<FieldNoData> no_data;  // per field read, in the order read
  std::string slope_field;           // the name -s gives, for "slopes from"
  const ChannelEstimate* channel = nullptr;
  double min_slope = 0;  // MIN_SLOPE
};

// The report, one line per item, each ended by "\n":
//   lines: 300, reaches: 300, nodes: 301, connected parts: 1
//   outlets: 1 (as digitised)
//   reaches turned: 0 of 300
//   findings:
//     near miss: 8 (lines 72, 300 at 2.25 m; lines 270, 196 at 2.21 m; ...)
//   free ends with another line within 1, 2, 5, 10, 20, 50 m: 1, 2, 9, 16, 24, 47 of 116
//   suggested tolerance: none (no gap of 50 m or less joins two connected parts)
//   slopes from: -S 300
//   fields left blank: BF_WIDTH 300, ...
//   slopes raised to the minimum 0.0001: 0
// with the optional lines between them where the counts have them.
// REQUIRES: outlets, findings, ids and channel set.
std::string netbuild_report(const NetbuildCounts& counts);

#endif  // NETWORK_NETBUILD_REPORT_H_
