#include "cohosweep/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/printable.h"
#include "program/number_argument.h"
#include "program/program.h"
#include "progress/progress_lines.h"
#include "progress/terminal_progress.h"
#include "spawnrun/sp_relation.h"
#include "sweep/basin.h"
#include "sweep/designs.h"
#include "sweep/scenario.h"
#include "sweep/sensitivity.h"
#include "sweep/settling.h"
#include "sweep/spread.h"
#include "sweep/summary.h"
#include "sweep/sweep.h"

// sweep() itself reads these options without testing has(), so it relies on their being required.
const char kCohosweepUsage[] =
    "\n\t-t <topology dbf>\n\t-g <geomorphology dbf>\n\t-c <habitat params dbf> [...]"
    "\n\t-p <coho pop params dbf> [...]\n\t-o <summary dbf>";

// Which of these may or must go together is settled in check_design, except for -k with -a, which
// sweep() refuses itself.
const char kCohosweepOptional[] =
    "\n\t-x <scenario dbf>\n\t-a <sensitivity dbf>\n\t-H"
    "\n\t-m <draws>\n\t-r <ranges dbf>\n\t-s <seed>\n\t-l"
    "\n\t-w <scenario dbf>\n\t-j <threads>\n\t-k <K/N>";

namespace {

const ProgramInfo kInfo{
    "cohosweep", kCohosweepUsage, kCohosweepHelp, true, kCohosweepOptional, nullptr, true};

constexpr unsigned kMaxThreads = 1024;
constexpr uint64_t kMaxDraws = 100000000;

// The part "K/N" (-k) of a design of designed scenarios after the
// baseline (designs.h).
DesignPart shard(const std::string& text, size_t designed) {
  const PartArgument part = part_argument(text, "-k");
  return design_part(designed, part.k, part.n);
}

// How many runs a warning names before "...".
constexpr size_t kGrowingShown = 5;

// One warning line on standard error when runs were still growing over their
// last cycle (settling.h): how many of the runs that ran, and the first few
// with their growth.
void warn_of_growth(const std::vector<Outcome>& outcomes) {
  size_t ran = 0, growing = 0;
  std::string shown;
  for (const Outcome& o : outcomes) {
    if (!o.ok) continue;
    ++ran;
    if (!still_growing(o.SPAWNER_18, o.row.SPAWNER_19)) continue;
    if (++growing <= kGrowingShown)
      shown += (growing > 1 ? ", " : "") + o.row.SCENARIO + " (" +
               growth_text(o.SPAWNER_18, o.row.SPAWNER_19) + ")";
  }
  if (growing == 0) return;
  if (growing > kGrowingShown) shown += ", ...";
  std::cerr << "cohosweep: warning: " << growing << " of " << ran << (ran == 1 ? " run " : " runs ")
            << (growing == 1 ? "was" : "were")
            << " still growing at cycle 19 (SPAWNER up more than "
            << number_in_message(kSettledGrowthPercent)
            << " % over the last cycle), so their means over cycles 10 to 19 are not those of a "
               "settled population: "
            << printable(shown) << '\n';
}

// Refuses result paths that name an input table or another result.
void check_paths(const CommandLine& line) {
  std::vector<TablePath> inputs, results;
  // Options that take several paths add each of them; a result option below adds only its first.
  for (const char* option : {"-t", "-g", "-c", "-p", "-x", "-r"})
    if (line.has(option))
      for (const std::string& path : line.values(option)) inputs.push_back({option, path});
  for (const char* option : {"-o", "-a", "-w"})
    if (line.has(option)) results.push_back({option, line.first(option)});
  check_result_paths(inputs, results);
}

// Exactly one design, and each design's own options only with it; raises
// usage_mismatch naming the first rule broken.
void check_design(const CommandLine& line) {
  const int designs = int(line.has("-x")) + int(line.has("-a")) + int(line.has("-m"));
  if (designs == 0)
    throw usage_mismatch{"choose a design: -x <scenario dbf>, -a <sensitivity dbf> or -m <draws>"};
  if (designs > 1)
    throw usage_mismatch{"give one design of -x, -a and -m, not " + std::to_string(designs)};
  if (line.has("-H") && !line.has("-a")) throw usage_mismatch{"-H needs -a <sensitivity dbf>"};
  for (const char* option : {"-r", "-s", "-l"})
    if (line.has(option) && !line.has("-m"))
      throw usage_mismatch{std::string(option) + " needs -m <draws>"};
  if (line.has("-m") && !line.has("-r")) throw usage_mismatch{"-m needs -r <ranges dbf>"};
  if (line.has("-m") && !line.has("-s")) throw usage_mismatch{"-m needs -s <seed>"};
}

// What the command line asks of a sweep, checked, with the inputs of its
// design read.
struct SweepOptions {
  unsigned threads = 1;              // -j, else one per processor
  uint64_t draws = 0, seed = 0;      // -m, -s
  std::vector<RangeRecord> ranges;   // -r
  std::vector<Scenario> from_table;  // -x
  DesignPart part;                   // -k, else the whole design; -a is never split
};

// Raises usage_mismatch or program_failure for the first rule broken, the
// table errors of the ranges and scenario tables.
SweepOptions sweep_options(const CommandLine& line) {
  check_design(line);

  check_paths(line);
  SweepOptions options;
  options.threads = std::max(1u, std::thread::hardware_concurrency());
  if (line.has("-j"))
    options.threads = unsigned(whole_number_argument(line.first("-j"), "-j", 1, kMaxThreads));
  if (line.has("-k") && line.has("-a"))
    throw program_failure{
        "-k: the sensitivity table of -a needs every scenario; write the "
        "scenarios with -w and split a -x run of them instead"};

  if (line.has("-m")) {
    options.draws = whole_number_argument(line.first("-m"), "-m", 1, kMaxDraws);
    options.seed = whole_number_argument(line.first("-s"), "-s", 0, UINT64_MAX);
    options.ranges = read_ranges(line.first("-r"));
  }
  if (line.has("-x")) options.from_table = read_scenarios(line.first("-x"));

  // The part to run (designs.h), known before the basin is read; -a has
  // its count once it has the basin.
  if (!line.has("-a")) {
    const size_t designed = line.has("-m") ? size_t(options.draws) : options.from_table.size();
    options.part = line.has("-k") ? shard(line.first("-k"), designed) : design_part(designed, 1, 1);
  }
  return options;
}

// The design of the command line, of basin: its part's scenarios.
DesignRun design_of(const CommandLine& line, const Basin& basin, SweepOptions& options) {
  if (line.has("-x")) return table_design(std::move(options.from_table), options.part);
  if (line.has("-a")) return one_at_a_time_design(basin, line.has("-H"));
  return monte_carlo_design(options.ranges, options.draws, options.seed, line.has("-l"),
                            options.part);
}

// Writes the summary (-o), the scenario table (-w) and with sensitivity the
// sensitivity table (-a); every table complete before any replaces its
// path.
void write_results(const CommandLine& line, const DesignRun& design, const DesignPart& part,
                   const std::vector<SummaryRecord>& rows,
                   const std::vector<SensitivityRecord>* sensitivity_rows) {
  const std::vector<Scenario>& scenarios = design.scenarios;
  std::vector<std::unique_ptr<StagedTable>> results;
  results.push_back(staged_table(line.first("-o"),
                                 summary_fields(size_t(design.scenario_layout[0].width)),
                                 [&](DBFTable& table) { write_summary(table, rows); }));
  if (line.has("-w"))
    results.push_back(staged_table(line.first("-w"), design.scenario_layout, [&](DBFTable& table) {
      write_scenarios(table, scenarios, part.has_baseline() ? 1 : 0, scenarios.size());
    }));
  if (sensitivity_rows != nullptr)
    results.push_back(
        staged_table(line.first("-a"), sensitivity_fields(*sensitivity_rows),
                     [&](DBFTable& table) { write_sensitivity(table, *sensitivity_rows); }));
  std::vector<StagedTable*> tables;
  for (const auto& result : results) tables.push_back(result.get());
  commit_all(tables);
}

int sweep(const CommandLine& line) {
  SweepOptions options = sweep_options(line);
  const Basin basin(line.first("-t"), line.first("-g"), line.values("-c"), line.values("-p"));
  const DesignRun design = design_of(line, basin, options);

  TerminalProgress progress("cohosweep", "scenarios");
  ProgressReport report;
  const bool terminal = isatty(STDERR_FILENO);
  if (terminal || progress_lines_asked()) {
    report = [&](size_t done, size_t total) {
      if (terminal) progress(done, total);
      progress_line(int64_t(done), int64_t(total));
    };
  }
  const std::vector<Outcome> outcomes =
      run_scenarios(basin, design.scenarios, options.part.begin, options.threads, report);
  progress.clear();

  std::vector<SummaryRecord> rows;
  int status = kExitSuccess;
  for (const Outcome& o : outcomes) {
    if (o.ok) {
      rows.push_back(o.row);
    } else {
      status = report_failure(kInfo, "scenario \"" + o.row.SCENARIO + "\": " + o.failure);
    }
  }

  std::vector<SensitivityRecord> sensitivity_rows;
  const bool with_sensitivity = line.has("-a");
  if (with_sensitivity) {
    try {
      sensitivity_rows = sensitivity(design.variations, outcomes);
    } catch (const program_failure& e) {
      // The design failed as a whole: no table is written, so that the
      // summary of this run never stands beside an earlier sensitivity table.
      return report_failure(kInfo, e.message());
    }
  }

  write_results(line, design, options.part, rows, with_sensitivity ? &sensitivity_rows : nullptr);
  if (with_sensitivity) print_ranking(sensitivity_rows, std::cout);
  if (line.has("-m")) {
    const std::string spread = spread_line(rows);
    if (!spread.empty()) std::cout << spread << '\n';
  }
  std::cout << std::flush;
  warn_of_growth(outcomes);
  return status;
}

}  // namespace

int cohosweep_main(int argc, char** argv) {
  return run_program<bad_parameter_exception>(argc, argv, kInfo, sweep);
}
