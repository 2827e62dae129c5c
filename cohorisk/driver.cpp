/*
 * Runs the life-cycle model many times with drawn parameters and writes a risk table and, on
 * request, the draws themselves. cohorisk_main hands risk to run_program; risk checks options,
 * paths and scenario overrides, then fills a RiskInputs from either a ready habitat table or a
 * Basin that computes the capacities. run_replicates gets the capacities and parameters of a
 * scenario through callbacks in those inputs, so the objects behind them must live until it
 * returns. Its replicates become rows, and the staged tables are committed together as the last
 * step.
 */
#include "cohorisk/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbf/number_text.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "failure/program_failure.h"
#include "plan/plan_tables.h"
#include "program/number_argument.h"
#include "program/program.h"
#include "progress/progress_lines.h"
#include "progress/terminal_progress.h"
#include "spawnrun/habitat_table.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/topology_table.h"
#include "sweep/basin.h"
#include "sweep/designs.h"
#include "sweep/model_parameters.h"
#include "sweep/risk.h"
#include "sweep/scenario.h"

const char kCohoriskUsage[] =
    "\n\t-t <topology dbf>\n\t-p <coho pop params dbf> [...]\n\t-e <environment dbf>"
    "\n\t-n <replicates>\n\t-s <seed>\n\t-q <threshold>\n\t-o <risk dbf>";

const char kCohoriskOptional[] =
    "\n\t-i <habitat dbf>\n\t-b <barriers dbf>\n\t-g <geomorphology dbf>\n\t-c <habitat params "
    "dbf> [...]"
    "\n\t-x <scenario dbf>\n\t-N <initial spawners>\n\t-C <cycles>\n\t-D"
    "\n\t-S <series dbf>\n\t-w <draws dbf>\n\t-j <threads>\n\t-k <K/N>";

namespace {

const ProgramInfo kInfo{"cohorisk",        kCohoriskUsage, kCohoriskHelp, true,
                        kCohoriskOptional, nullptr,        true};

// Upper limits of -j, -n and -C. They also keep the narrowing casts in settings_of exact: 1024
// fits unsigned and 10000 fits int.
constexpr unsigned kMaxThreads = 1024;
constexpr uint64_t kMaxReplicates = 100000000;
constexpr uint64_t kMaxCycles = 10000;

// A number of 0 or more from text, read whole; program_failure otherwise.
double non_negative(const std::string& text, const char* option, const char* what) {
  const NumberScan scan = scan_number(text.data(), text.size());
  // "5x" is refused because the scan ends at 1 while the size is 2; infinity and NaN fail
  // isfinite.
  if (text.empty() || scan.end != text.size() || !std::isfinite(scan.value) || !(scan.value >= 0))
    throw program_failure{std::string(option) + " \"" + text + "\": give " + what +
                          ", a number of 0 or more"};
  return scan.value;
}

// The part "K/N" (-k) of a design of designed scenarios after the baseline.
DesignPart shard(const std::string& text, size_t designed) {
  const PartArgument part = part_argument(text, "-k");
  return design_part(designed, part.k, part.n);
}

// The habitat from one of two sources: -i, or -g with -c.
void check_sources(const CommandLine& line) {
  // -i excludes both -g and -c, and without -i both are needed. So -g alone passes this test and
  // is refused by the next.
  if (line.has("-i") && (line.has("-g") || line.has("-c")))
    throw usage_mismatch{"give the habitat as -i <habitat dbf> or as -g and -c, not both"};
  if (!line.has("-i") && !(line.has("-g") && line.has("-c")))
    throw usage_mismatch{
        "give the habitat: -i <habitat dbf>, or -g <geomorphology dbf> with -c <habitat params "
        "dbf>"};
}

// Refuses result paths that name an input table or another result.
void check_paths(const CommandLine& line) {
  std::vector<TablePath> inputs, results;
  for (const char* option : {"-t", "-i", "-b", "-g", "-c", "-p", "-e", "-x", "-S"})
    if (line.has(option))
      for (const std::string& path : line.values(option)) inputs.push_back({option, path});
  for (const char* option : {"-o", "-w"})
    if (line.has(option)) results.push_back({option, line.first(option)});
  check_result_paths(inputs, results);
}

RiskSettings settings_of(const CommandLine& line) {
  RiskSettings s;
  s.replicates = whole_number_argument(line.first("-n"), "-n", 1, kMaxReplicates);
  s.seed = whole_number_argument(line.first("-s"), "-s", 0, UINT64_MAX);
  s.threshold = non_negative(line.first("-q"), "-q", "the quasi-extinction threshold in spawners");
  if (line.has("-N")) {
    // A flag of its own, since -N 0 is accepted as a start and must differ from no -N at all.
    s.has_initial = true;
    s.initial = non_negative(line.first("-N"), "-N", "the spawners of the first cycle");
  }
  // Without -C the cycles keep the default of RiskSettings.
  if (line.has("-C")) s.cycles = int(whole_number_argument(line.first("-C"), "-C", 1, kMaxCycles));
  s.demographic = line.has("-D");
  s.keep_draws = line.has("-w");
  s.threads = std::max(1u, std::thread::hardware_concurrency());
  if (line.has("-j"))
    s.threads = unsigned(whole_number_argument(line.first("-j"), "-j", 1, kMaxThreads));
  return s;
}

// Every override names a parameter of either model; the first that does
// not is refused.
void check_overrides(const std::vector<Scenario>& scenarios, bool habitat_overrides) {
  const ModelParameters& names = model_parameters();
  for (const Scenario& s : scenarios)
    for (const ParameterRecord& o : s.overrides) {
      // Asked first, so a name known to the population model passes even with -i. A habitat name
      // needs -g and -c, because with -i the capacities are read ready-made and the override would
      // change nothing.
      if (names.is_population(o.NAME)) continue;
      if (names.is_habitat(o.NAME)) {
        if (habitat_overrides) continue;
        throw program_failure{"scenario \"" + s.name + "\": \"" + o.NAME +
                              "\" is a habitat parameter, which needs -g and -c instead of -i"};
      }
      throw program_failure{"scenario \"" + s.name + "\": \"" + o.NAME +
                            "\" is a parameter of neither model" + names.did_you_mean(o.NAME)};
    }
}

// The capacities of -i, the same for every scenario.
struct HabitatTable {
  // Reads the tables once for the whole run. place needs both the network and the row positions
  // that from_rows fills, so it comes last.
  explicit HabitatTable(const CommandLine& line) {
    ArcArray<TopologyRecord> topology = read_topology(line.first("-t"));
    HabitatReader reader(line.first("-i"));
    ArcArray<std::int32_t> row_positions;
    network = StreamNetwork::from_rows(std::move(topology), &row_positions);
    habitat = reader.place(network, row_positions);
  }
  StreamNetwork network;
  HabitatColumns habitat;
};

int risk(const CommandLine& line) {
  check_sources(line);
  check_paths(line);
  RiskSettings settings = settings_of(line);
  TerminalProgress progress("cohorisk", "replicates");
  const bool terminal = isatty(STDERR_FILENO);
  // The callback is set only when a terminal or a reader of progress lines will see it. It holds
  // progress and terminal by reference; both are locals of risk and outlive run_replicates.
  if (terminal || progress_lines_asked()) {
    settings.progress = [&](uint64_t done, uint64_t total) {
      if (terminal) progress(done, total);
      progress_line(int64_t(done), int64_t(total));
    };
  }
  const std::vector<DrawnParameter> drawn =
      read_drawn_parameters(line.first("-e"), line.has("-S") ? line.first("-S") : "");
  std::vector<Scenario> table;
  if (line.has("-x")) table = read_scenarios(line.first("-x"));
  // Without -k this is part 1 of 1, the whole design. It is worked out here because table is moved
  // into table_design below. The overrides are checked over the full table, so a bad scenario
  // outside this part is refused too.
  const DesignPart part =
      line.has("-k") ? shard(line.first("-k"), table.size()) : design_part(table.size(), 1, 1);
  check_overrides(table, !line.has("-i"));
  const DesignRun design = table_design(std::move(table), part);

  RiskInputs inputs;
  std::unique_ptr<Basin> basin;
  std::unique_ptr<HabitatTable> habitat;
  if (line.has("-i")) {
    habitat = std::make_unique<HabitatTable>(line);
    inputs.network = &habitat->network;
    // Returns a copy, so each call hands out columns of its own and the shared table stays as
    // read.
    inputs.capacities = [&](const Scenario&) { return habitat->habitat; };
    inputs.parameters = [&](const Scenario& s) {
      ParameterSet set;
      for (const ParameterRecord& o : s.overrides) set.insert(o);
      // The tables after the overrides: the first definition of a name wins.
      for (const std::string& path : line.values("-p")) set.load(path);
      return set;
    };
  } else {
    basin = std::make_unique<Basin>(line.first("-t"), line.first("-g"), line.values("-c"),
                                    line.values("-p"));
    inputs.network = &basin->network();
    // Here overrides can reach both models: those of habitat parameters change the capacities that
    // Basin computes, those of population parameters the set returned below.
    inputs.capacities = [&](const Scenario& s) {
      return basin->capacities(basin->habitat_parameters(s.overrides));
    };
    inputs.parameters = [&](const Scenario& s) {
      return basin->population_parameters(s.overrides);
    };
  }

  // Barriers are placed on the network of whichever source was chosen, so this follows the branch.
  // inputs holds the address of the array, which therefore has to stay alive through the run.
  ArcArray<double> barriers;
  if (line.has("-b")) {
    barriers = read_barriers(line.first("-b"), *inputs.network);
    inputs.passage = &barriers;
  }

  std::vector<ScenarioReplicates> replicates;
  try {
    replicates = run_replicates(inputs, design.scenarios, part.begin, drawn, settings);
  } catch (...) {
    // Clears the progress display before the exception travels on, so that an error message does
    // not land on the same line.
    progress.clear();
    throw;
  }
  progress.clear();

  const size_t name_width = size_t(design.scenario_layout[0].width);
  std::vector<RiskRecord> rows;
  for (const ScenarioReplicates& r : replicates) {
    const std::vector<RiskRecord> own = risk_rows(r, settings.cycles, settings.threshold);
    rows.insert(rows.end(), own.begin(), own.end());
  }
  std::vector<std::unique_ptr<StagedTable>> results;
  results.push_back(staged_table(line.first("-o"), risk_fields(name_width),
                                 [&](DBFTable& t) { write_risk(t, rows); }));
  // The same option set keep_draws in settings_of, which asks the run to keep the draws written
  // here.
  if (line.has("-w"))
    results.push_back(
        staged_table(line.first("-w"), draws_fields(name_width, drawn), [&](DBFTable& t) {
          for (const ScenarioReplicates& r : replicates) write_draws(t, r, settings.cycles, drawn);
        }));
  std::vector<StagedTable*> tables;
  for (const auto& result : results) tables.push_back(result.get());
  // One call puts the risk table and the draws in place, after both have been written.
  commit_all(tables);
  return kExitSuccess;
}

}  // namespace

int cohorisk_main(int argc, char** argv) {
  return run_program<bad_parameter_exception>(argc, argv, kInfo, risk);
}
