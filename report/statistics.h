// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The summaries the report shows: quantile classes of a per-arc field for
// the map (the percentiles of the Monte Carlo spread are sweep/spread.h's).
#ifndef REPORT_STATISTICS_H_
#define REPORT_STATISTICS_H_

#include <cstddef>
#include <vector>

// Classes of a map legend: class k holds the values above upper[k - 1]
// (above min - 1 for k = 0) up to upper[k]. The limits are values of the
// data: upper[k] is the value of nearest rank ceil((k + 1) n / classes),
// with repeated limits merged, so a value shared by many arcs (no habitat:
// 0) makes one class of its own. count[k] arcs fall in class k.
struct QuantileClasses {
  double min = 0;
  std::vector<double> upper;
  std::vector<size_t> count;
};

// REQUIRES: classes >= 1. NaN values count in no class. No values: no
// classes.
QuantileClasses quantile_classes(const std::vector<double>& values, int classes);

#endif  // REPORT_STATISTICS_H_
