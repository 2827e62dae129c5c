// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The sensitivity table of a one-at-a-time design: per parameter, the mean
// spawners (cycles 10 to 19) at its table value and at its lowered and
// raised values, the elasticity ((dS/S) / (dp/p), the differences taken
// between the raised and the lowered run) and its rank, 1 the largest in
// magnitude.
#ifndef SWEEP_SENSITIVITY_H_
#define SWEEP_SENSITIVITY_H_

#include <ostream>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "sweep/designs.h"
#include "sweep/records.h"
#include "sweep/sweep.h"

// The rows, in the order of variations, from the outcomes of the design's
// run: the baseline first, then the lowered and the raised scenario of each
// variation. A parameter one of whose scenarios failed is left out. Raises
// program_failure when the baseline failed or its mean spawners are 0.
std::vector<SensitivityRecord> sensitivity(const std::vector<Variation>& variations,
                                           const std::vector<Outcome>& outcomes);

// The fields of the table for these rows.
std::vector<DBFFieldDesc> sensitivity_fields(const std::vector<SensitivityRecord>& rows);

// Appends rows to table, which has sensitivity_fields and no records yet.
void write_sensitivity(DBFTable& table, const std::vector<SensitivityRecord>& rows);

// The ranking as lines of text, most sensitive first: a heading, then
// rank, elasticity and name per parameter.
void print_ranking(const std::vector<SensitivityRecord>& rows, std::ostream& out);

#endif  // SWEEP_SENSITIVITY_H_
