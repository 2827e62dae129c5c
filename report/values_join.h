// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The values table of cohoplan value joined to a run's per-arc results, so
// that the page's map and the GeoPackage show what each reach is worth.
#ifndef REPORT_VALUES_JOIN_H_
#define REPORT_VALUES_JOIN_H_

#include <string>

#include "report/arc_table.h"

// Appends to arcs every numeric column of values but ARC_ID and LENGTH (the
// D_ and E_ fields), joined by ARC_ID: each arc gets the value of the first
// row with its ARC_ID. label names the values table in messages ("the
// values table \"values.dbf\""). Raises program_failure, arcs unchanged,
// when an arc of arcs has no row in values (a values table of another run
// or basin) or a column of values is already one of arcs.
void join_values(ArcTable& arcs, const ArcTable& values, const std::string& label);

#endif  // REPORT_VALUES_JOIN_H_
