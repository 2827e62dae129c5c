// Part of report/, a library the tools share: the report page of a run (cohoreport).
// A schematic drawing of a stream network for basins without stream lines:
// each arc a horizontal line placed by its flow distance from its outlet,
// in a lane of its own branch.
#ifndef REPORT_SCHEMATIC_H_
#define REPORT_SCHEMATIC_H_

#include "network/line_parts.h"
#include "spawnrun/stream_network.h"

// One line per arc, in network order, tagged with its ARC_ID. x is the
// distance along the stream from the outlet (units of LENGTH): an arc runs
// from the distance of its downstream end to that plus its LENGTH. Every
// arc continues the lane of the upstream arc with the most channel above it,
// so a main stem is one straight line; other tributaries take lanes of their
// own beside it, alternately above and below, and join their downstream arc
// with a vertical step. Trees of separate outlets, and arcs that no outlet
// reaches, are stacked one above the other. Lanes are spaced so that the
// drawing is about 1.6 times as wide as high.
LineParts schematic_lines(const StreamNetwork& network);

#endif  // REPORT_SCHEMATIC_H_
