// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// A river network laid out in the plane as a plausible drainage pattern, for
// synthetic basins that need stream lines a GIS can draw.
#ifndef NETWORK_DENDRITIC_LAYOUT_H_
#define NETWORK_DENDRITIC_LAYOUT_H_

#include <cstdint>
#include <vector>

#include "network/line_parts.h"

// Lays out the network of arcs 0 .. n-1, where downstream[i] is the arc that
// arc i drains into (REQUIRES: below i) or -1 for an outlet, and length[i] > 0
// its length in metres. Returns one line per arc, in arc order, feature i
// tagged arc_id[i]: drawn in the direction of flow, from its upstream end to its
// downstream end, exactly length[i] long (meandering where its ends lie
// closer), and ending where the line of its downstream arc begins. Each
// outlet's tree fans out upstream through a wedge of its own, split among
// tributaries by their number of sources, so lines of different branches
// rarely cross; trees stand side by side along a coast. Coordinates are
// metres in kLayoutEpsg, the first outlet near 45.1 N 123 W (a coast range
// of coho streams); the same arguments give the same lines.
// The reference system of the layout: WGS 84 / UTM zone 10N.
constexpr int kLayoutEpsg = 32610;

LineParts lay_out_network(const std::vector<int32_t>& downstream, const std::vector<double>& length,
                          const std::vector<double>& arc_id, uint64_t seed);

#endif  // NETWORK_DENDRITIC_LAYOUT_H_
