/*
 * Builds the requested outputs of one report as pending files and puts them in place with one
 * commit at the end. The page is rendered to a string and written to a ResultFile, the GeoPackage
 * is filled through a GDAL dataset in a StagedGeoPackage, and pointers to both gather in one list.
 * An exception on the way leaves before the commit is reached.
 */
#include "report/report_results.h"

#include <cerrno>
#include <memory>

#include "dbf/descriptor_io.h"
#include "dbf/result_file.h"
#include "report/report_page.h"
#include "report/result_geopackage.h"
#include "streamlayer/staged_geopackage.h"

namespace {

// Writes bytes as the result at path (result_file.h), to be completed with
// the run's other results: path holds the old report or the whole new one,
// never part of one.
// Raises result_file_error, with the reason (result_file.h), when it cannot.
std::unique_ptr<ResultFile> write_aside(const std::string& path, const std::string& bytes) {
  auto result = std::make_unique<ResultFile>(path);
  // The reason is taken from the errno this write leaves, so no call that may change errno can go
  // between the two.
  if (!write_at(result->descriptor(), bytes.data(), bytes.size(), 0)) {
    throw result_file_error(result_file_error::cannot_write, path, write_failure_reason(errno));
  }
  return result;
}

}  // namespace

GeoPackageNotes write_report_results(const ReportContents& contents, const ArcLineLayer* lines,
                                     const ReportResultPaths& paths, const std::string& program,
                                     const ReportStep& step) {
  const ReportInputs& inputs = contents.page;
  // Plain pointers: report and geopackage own the files, so both are declared at function scope to
  // outlive the commit.
  std::vector<ResultFile*> written;
  std::unique_ptr<ResultFile> report;
  if (paths.page) {
    step("writing the report");
    report = write_aside(*paths.page, report_page(inputs));
    written.push_back(report.get());
  }
  std::unique_ptr<StagedGeoPackage> geopackage;
  GeoPackageNotes notes;
  if (paths.geopackage) {
    step("writing the GeoPackage");
    geopackage = std::make_unique<StagedGeoPackage>(*paths.geopackage);
    GeoPackageInputs tables;
    tables.arcs = &inputs.arcs;
    // A null pointer tells write_result_geopackage to leave a table out. The has_ flags decide,
    // not emptiness: a sweep that was given but has no rows still gets its table.
    tables.habitat = contents.has_habitat ? &contents.habitat : nullptr;
    tables.cycles = &inputs.cycles;
    tables.sweep = inputs.has_sweep ? &inputs.sweep : nullptr;
    tables.sensitivity = inputs.has_sensitivity ? &inputs.sensitivity : nullptr;
    tables.risk = inputs.has_risk ? &inputs.risk : nullptr;
    tables.sources = inputs.sources;
    tables.program = program;
    tables.plan = &inputs.plan;
    geopackage->write([&](GDALDataset& dataset) {
      // The one use of lines, which is why it may be null when only the page is asked for.
      notes.unmatched = write_result_geopackage(dataset, *lines, tables, &notes.renamed);
    });
    geopackage->close();
    written.push_back(&geopackage->file());
  }
  commit_results(written);
  return notes;
}
