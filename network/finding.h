// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// What netbuild finds in a stream layer: one finding at one place, naming
// the lines (by their place in the layer) it concerns.
#ifndef NETWORK_FINDING_H_
#define NETWORK_FINDING_H_

#include <cstdint>
#include <string>
#include <vector>

enum class FindingKind : int {
  kJoined,       // ends within the tolerance, joined at one node
  kNearMiss,     // an end just outside the tolerance of another line, left apart
  kEndOnLine,    // an end on another line's interior: that line split there
  kManyInflows,  // a confluence of more than two inflows
  kDivergence,   // a node with two or more downstream reaches
  kLoop,         // a reach that closes a loop
  kConverging,   // reaches whose digitised downstream ends meet with nothing below
  kDuplicate,    // a line with the same points as an earlier one
  kZeroLength,   // a line of no length, left out
  kOutlet,       // the outlet of a connected part of the network
};
constexpr int kFindingKinds = 10;

// The name a finding has in the report and the findings layer.
const char* finding_name(FindingKind kind);

struct Finding {
  FindingKind kind;
  double x = 0, y = 0;            // its place, in the layer's coordinates
  std::vector<int32_t> features;  // the lines concerned, by place in the layer
  double distance = -1;           // metres, where it has one; else -1
};

// "7, 12, 19": the ids (ids, per feature) of a finding's lines.
std::string line_list(const Finding& finding, const std::vector<double>& ids);

#endif  // NETWORK_FINDING_H_
