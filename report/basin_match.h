// Part of report/, a library the tools share: the report page of a run (cohoreport).
// Whether a per-arc result table is of the topology it is drawn on: the
// topology of another basin may hold every ARC_ID of the results and many
// more, and a map of it would show the results on the wrong streams.
#ifndef REPORT_BASIN_MATCH_H_
#define REPORT_BASIN_MATCH_H_

#include <string>
#include <vector>

#include "report/arc_table.h"

// The most LENGTH (m) of the per-arc table may differ from the topology's
// for the same ARC_ID: half a unit of the field's last digit, for an N field
// of d decimals 0.5 10^-d (0.0005 m for spawnrun's N 9 3), for an F field
// half a unit of its last significant digit at length; a little more for
// the binary rounding of both.
double length_tolerance(const ArcColumn& length_field, double length);

// Why results (per_arc names it in the message) cannot be the results of the
// topology (ARC_ID and LENGTH per arc, in table order; topology names it),
// or "" when they may be:
//  - more than half of the topology's arcs have no row in results:
//    "2700 of the 3000 arcs of <topology> have no result in <per_arc>, which
//    holds 300: are both of the same basin?";
//  - results has a numeric LENGTH field, and for some ARC_ID that both hold
//    it differs from every topology LENGTH of that ARC_ID by more than
//    length_tolerance: "LENGTH differs for 300 of the 300 arcs of <per_arc>
//    that <topology> holds, beyond the rounding of its LENGTH field (0.0005
//    m), for example ARC_ID 17 of LENGTH 250 against 312.5: are both of the
//    same basin?".
// Arcs of results that the topology lacks are not counted here.
// REQUIRES: topology_ids.size() == topology_lengths.size().
std::string topology_mismatch(const ArcTable& results, const std::vector<double>& topology_ids,
                              const std::vector<double>& topology_lengths,
                              const std::string& per_arc, const std::string& topology);

#endif  // REPORT_BASIN_MATCH_H_
