// Part of report/, a library the tools share: the report page of a run (cohoreport).
// Writing a report's results, the page and the GeoPackage, as one: each path
// holds its old file or the whole new one, and both are complete before
// either replaces its path.
#ifndef REPORT_REPORT_RESULTS_H_
#define REPORT_REPORT_RESULTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report_inputs.h"

class ArcLineLayer;

// What writing the GeoPackage has to tell the user.
struct GeoPackageNotes {
  int64_t unmatched = 0;             // stream lines without a per-arc result
  std::vector<std::string> renamed;  // fields of the lines renamed ("fid as SRC_FID")
};

// Where a report's results go, each when asked for.
struct ReportResultPaths {
  std::optional<std::string> page;        // the report page (HTML)
  std::optional<std::string> geopackage;  // the GeoPackage
};

// Writes the page (report_page.h) and the GeoPackage (result_geopackage.h,
// made by program, "cohoreport 1.0.0") of contents at paths, as results
// (dbf/result_file.h, streamlayer/staged_geopackage.h), telling step what
// it writes. Raises result_file_error and stream_layer_error.
// REQUIRES: lines, the stream lines of contents, when paths.geopackage.
GeoPackageNotes write_report_results(const ReportContents& contents, const ArcLineLayer* lines,
                                     const ReportResultPaths& paths, const std::string& program,
                                     const ReportStep& step);

#endif  // REPORT_REPORT_RESULTS_H_
