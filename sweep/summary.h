// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The summary of a sweep: one row per scenario, the baseline first, with the
// spawners of the last cycle and the means over the averaged cycles (10 to
// 19) of every network total, each as the per-cycle table of spawnrun gives
// them back.
#ifndef SWEEP_SUMMARY_H_
#define SWEEP_SUMMARY_H_

#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "spawnrun/records.h"
#include "sweep/records.h"

// The summary fields, SCENARIO name_width wide; the numbers N 20 2, room for
// continental totals.
std::vector<DBFFieldDesc> summary_fields(size_t name_width);

// The summary of one run's cycle records (all twenty): every value first
// rounded as spawnrun's per-cycle table writes it, the means summed in cycle
// order and divided by ten. Raises program_failure when a value does not fit
// its summary field (or is not a number), naming the field.
SummaryRecord summarise(const std::vector<CycleRecord>& cycles);

// The spawners of the cycle before the last (cycle 18), rounded as the
// per-cycle table writes them, as summarise rounds SPAWNER_19.
double spawner_before_last(const std::vector<CycleRecord>& cycles);

// Appends rows to table, which has summary_fields and no records yet.
void write_summary(DBFTable& table, const std::vector<SummaryRecord>& rows);

#endif  // SWEEP_SUMMARY_H_
