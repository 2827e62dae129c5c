// cohoplan: planning on the life-cycle model. Its modes: value writes, for
// every arc, the exact derivatives of a cycle-table total averaged over
// cycles 10 to 19 with respect to the arc's habitat values (and passage);
// run writes spawnrun's two tables of the run with barriers; actions runs
// every action alone and, with a budget, finds the best plan.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cmdline/table_options.h"
#include "cohoplan/help.h"
#include "dbf/block_append.h"
#include "dbf/number_text.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "failure/program_failure.h"
#include "params/parameter_set.h"
#include "plan/action_records.h"
#include "plan/action_runs.h"
#include "plan/habitat_values.h"
#include "plan/plan_tables.h"
#include "plan/value_records.h"
#include "program/program.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/habitat_table.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/topology_table.h"
#include "sweep/settling.h"

namespace {

// The usage texts are named arrays at namespace scope because kModes hands them to mode_mismatch
// as template arguments, which a string literal cannot be. CommandLine::mismatch matches the
// arguments against them, so an edit here also changes what a mode accepts.
const char kValueUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-p <coho pop params dbf> [...]"
    "\n\t-o <values dbf>";
const char kValueOptional[] = "\n\t-b <barriers dbf>\n\t-y <field>\n\t-s <summary dbf>";
const char kRunUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-p <coho pop params dbf> [...]"
    "\n\t-o <coho pop dbf>\n\t-s <cycle dbf>";
const char kRunOptional[] = "\n\t-b <barriers dbf>";
const char kActionsUsage[] =
    "\n\t-t <topology dbf>\n\t-i <coho habitat dbf>\n\t-p <coho pop params dbf> [...]"
    "\n\t-a <actions dbf>\n\t-o <actions out dbf>";
const char kActionsOptional[] =
    "\n\t-b <barriers dbf>\n\t-r <restored habitat dbf>\n\t-y <field>\n\t-j <threads>"
    "\n\t-B <budget>\n\t-P <plan dbf>\n\t-F <steps> <frontier dbf>\n\t-h <plan habitat dbf>"
    "\n\t-w <plan barriers dbf>";

// The usage line of the modes.
const std::string kModeUsage = std::string("value") + kValueUsage + "\n   or: cohoplan run" +
                               kRunUsage + "\n   or: cohoplan actions" + kActionsUsage;

// The tables read and written, for the guard that no result names an input
// or another result.
void check_paths(const CommandLine& line) {
  std::vector<TablePath> inputs, results;
  for (const char* option : {"-t", "-i", "-p", "-b", "-a", "-r"}) {
    if (!line.has(option)) continue;
    for (const std::string& path : line.values(option)) inputs.push_back({option, path});
  }
  for (const char* option : {"-o", "-s", "-P", "-h", "-w"}) {
    if (line.has(option)) results.push_back({option, line.first(option)});
  }
  // -F carries two values, the number of steps and then the path, so the loop above, which takes
  // an option's first value, cannot serve it. For -F 20 front.dbf the path is values[1]; the size
  // test keeps that index in range.
  if (line.has("-F") && line.values("-F").size() == 2)
    results.push_back({"-F", line.values("-F")[1]});
  check_result_paths(inputs, results);
}

// Gives kSpawner without -y. Otherwise objective_named tells by its return value whether the name
// is known and stores the total through the pointer. The modes call this before they read their
// inputs, so a wrong name fails early.
Objective objective_of_line(const CommandLine& line) {
  Objective objective = Objective::kSpawner;
  if (line.has("-y") && !objective_named(line.first("-y"), &objective))
    throw usage_mismatch{
        "-y names a total of the cycle table: REDD, FRY, JUVENILE, SMOLT, "
        "PRODUCTION or SPAWNER, not \"" +
        line.first("-y") + "\""};
  return objective;
}

// The tables every mode reads, as spawnrun reads them, with its messages.
struct Inputs {
  // The order matters: from_rows builds the network and fills row_positions, which place needs for
  // the habitat rows, and read_barriers takes the finished network. The topology rows are moved
  // from and must not be used after from_rows.
  explicit Inputs(const CommandLine& line) {
    for (const std::string& path : line.values("-p")) parameters.load(path);
    ArcArray<TopologyRecord> topology = read_topology(line.first("-t"));
    HabitatReader habitat_reader(line.first("-i"));
    network = StreamNetwork::from_rows(std::move(topology), &row_positions);
    habitat = habitat_reader.place(network, row_positions);
    if (line.has("-b")) passage = read_barriers(line.first("-b"), network);
  }
  // The restored habitat table, placed as the habitat table is.
  HabitatColumns restored_of(const std::string& path) const {
    // Reuses the row positions found when the network was built, so that index i means the same
    // arc here and in habitat.
    HabitatReader reader(path);
    return reader.place(network, row_positions);
  }
  ParameterSet parameters;
  ArcArray<std::int32_t> row_positions;
  StreamNetwork network;
  HabitatColumns habitat;
  ArcArray<double> passage;  // empty without -b
};

// The ARC_ID and LENGTH fields, fitted to the arcs.
PopulationKeyFields fit_keys(const StreamNetwork& network) {
  // The fields depend on the values of the network, so layouts using them can be made only after
  // Inputs is read. Taking ARC_ID from here gives it the same layout in all the tables of a run.
  PopulationKeyFields keys;
  for (const double arc_id : network.arc_ids()) keys.arc_id.fit(arc_id);
  for (const double length : network.lengths()) keys.length.fit(length);
  return keys;
}

// Has habitat_values compute the derivatives for the whole network at once, then turns them into
// one row per arc and, with -s, a single summary row.
int value(const CommandLine& line) {
  check_paths(line);
  const Objective objective = objective_of_line(line);
  const Inputs in(line);
  const bool barriers = line.has("-b");

  // Both results are written aside and put in place only when both are
  // complete.
  StagedTable values_table(line.first("-o"));
  const PopulationKeyFields keys = fit_keys(in.network);
  // This choice and the record type of the rows below hang on the same flag: value_passage_layout
  // goes with ValuePassageRecord, value_layout with ValueRecord. Change them together, or fields
  // and records no longer match.
  for (const DBFFieldDesc& field : barriers ? value_passage_layout(keys) : value_layout(keys))
    values_table.table().add_field(field);
  std::unique_ptr<StagedTable> summary_table;
  if (line.has("-s")) {
    summary_table = std::make_unique<StagedTable>(line.first("-s"));
    for (const DBFFieldDesc& field : value_summary_layout())
      summary_table->table().add_field(field);
  }

  const HabitatValues values = habitat_values(in.network, in.habitat, in.parameters, objective,
                                              barriers ? &in.passage : nullptr);
  check_finite(in.network, values);
  if (barriers) {
    TypedTable<ValuePassageRecord> rows(values_table.table());
    append_in_blocks(rows, in.network.size(), [&](std::size_t i) {
      return value_passage_row(in.network, in.habitat, in.passage, values, i);
    });
    rows.flush();
  } else {
    TypedTable<ValueRecord> rows(values_table.table());
    append_in_blocks(rows, in.network.size(),
                     [&](std::size_t i) { return value_row(in.network, in.habitat, values, i); });
    rows.flush();
  }
  // Borrowed pointers: the staged tables keep their owners, which outlive the commit. Rows are
  // flushed before this point, since commit_all is handed the staged tables and not the typed
  // views over them.
  std::vector<StagedTable*> tables{&values_table};
  if (summary_table) {
    TypedTable<ValueSummaryRecord> summary(summary_table->table());
    summary.append(value_summary(in.network, in.habitat, values, objective));
    summary.flush();
    tables.push_back(summary_table.get());
  }
  commit_all(tables);
  // Follows the commit: a population that still grows does not keep the tables from being written,
  // and the status stays 0.
  if (still_growing(values.cycles))
    std::cerr << "cohoplan: warning: " << growing_population_text(values.cycles) << '\n';
  return 0;
}

// The run with barriers: spawnrun's two tables.
int run(const CommandLine& line) {
  check_paths(line);
  const Inputs in(line);
  StagedTable population_table(line.first("-o"));
  for (const DBFFieldDesc& field : population_layout(fit_keys(in.network)))
    population_table.table().add_field(field);
  TypedTable<PopulationRecord> population(population_table.table());
  StagedTable cycle_table(line.first("-s"));
  for (const DBFFieldDesc& field : cycle_layout()) cycle_table.table().add_field(field);
  TypedTable<CycleRecord> cycles(cycle_table.table());

  const PassageRun r = passage_run(in.network, in.habitat, in.parameters, &in.passage, true);
  append_in_blocks(population, in.network.size(), [&](std::size_t i) {
    // Filled by position, so the order must follow the fields of PopulationRecord.
    return PopulationRecord{in.network.arc_ids()[i], in.network.lengths()[i], r.redd_mean[i],
                            r.fry_mean[i],           r.summer_mean[i],        r.winter_mean[i]};
  });
  for (const CycleRecord& cycle : r.cycles) cycles.append(cycle);
  cycles.flush();
  population.flush();
  commit_all({&cycle_table, &population_table});
  return 0;
}

// A number of the command line: the whole text a finite number.
double number_option(const CommandLine& line, const char* option, const char* what) {
  const std::string text = line.first(option);
  const NumberScan scan = scan_number(text.data(), text.size());
  // The scan must reach the end of the text: for "12x" it ends at 2 while the size is 3. With
  // infinity, NaN and negative numbers refused too, callers get a finite value of 0 or more and
  // need to check only their own limits.
  if (text.empty() || scan.end != text.size() || !std::isfinite(scan.value) || scan.value < 0)
    throw usage_mismatch{std::string(option) + " takes " + what + ", not \"" + text + "\""};
  return scan.value;
}

// The width of the name field in the action and plan tables: the longest name, kept within 1 to
// 254. Names of 5 and 12 characters give 12, an empty list gives 1, and a longest name of 300
// gives 254.
int name_width(const std::vector<Action>& actions) {
  std::size_t width = 1;
  for (const Action& a : actions) width = std::max(width, a.name.size());
  return int(std::min<std::size_t>(width, 254));
}

// SUMMER1_KL of every arc as the habitat table at path gives it (a later
// row for an arc replacing an earlier; 0 for an arc no row names).
ArcArray<double> yearling_capacities(const std::string& path, const StreamNetwork& network) {
  DBFTable table(path, read_only);
  TypedTable<CapacityRecord> rows(table);
  const ArcIdIndex index(network);
  ArcArray<double> summer1(network.size(), 0.0);
  CapacityRecord row;
  for (std::int32_t k = 0; k < rows.size(); ++k) {
    rows.read(k, row);
    // Rows are applied in file order by plain assignment, which is what lets a later one win.
    // kNoArc marks an ARC_ID outside the network and is no index into summer1, so such a row is
    // passed over.
    const std::size_t arc = index.find(row.ARC_ID);
    if (arc != ArcIdIndex::kNoArc) summer1[arc] = row.SUMMER1_KL;
  }
  return summer1;
}

// The habitat table with the plan applied: one row per arc in network
// order, the capacities with every digit a double needs; SUMMER1_KL, which
// the run does not use, as the habitat table gives it.
void write_habitat(StagedTable& table, const StreamNetwork& network, const HabitatColumns& h,
                   const ArcArray<double>& summer1) {
  // The fields are added in the order in which the CapacityRecord below is filled, with SUMMER1_KL
  // last. Keep the two lists in step.
  std::vector<DBFFieldDesc> fields{fit_keys(network).arc_id.field()};
  for (const char* name : {"SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"})
    fields.push_back({name, 'F', 24, 16});
  for (const DBFFieldDesc& field : fields) table.table().add_field(field);
  TypedTable<CapacityRecord> rows(table.table());
  append_in_blocks(rows, network.size(), [&](std::size_t i) {
    return CapacityRecord{network.arc_ids()[i], h.SPAWNER_KL[i], h.EGG_GRAV_R[i],
                          h.SUMMER0_KL[i],      h.WINTER0_KL[i], summer1[i]};
  });
  rows.flush();
}

// What cohoplan actions is asked for beyond its inputs: the threads, a plan
// for a budget (-B with -P) and the budgets of a frontier (-F, 0 without).
struct ActionOptions {
  unsigned threads = 1;
  bool planning = false;
  double budget = 0;
  int steps = 0;
};

ActionOptions action_options(const CommandLine& line) {
  ActionOptions o;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  o.threads = std::max(1u, std::thread::hardware_concurrency());
  if (line.has("-j")) {
    const double j = number_option(line, "-j", "1 to 1024 threads");
    // number_option lets 0 and fractions through, so range and wholeness are checked here: 2.5
    // differs from its floor 2 and is refused. The cast that follows is then exact.
    if (j < 1 || j > 1024 || j != std::floor(j))
      throw usage_mismatch{"-j takes 1 to 1024 threads, not \"" + line.first("-j") + "\""};
    o.threads = unsigned(j);
  }
  // Either option alone turns planning on, so that the next test can catch one without the other.
  o.planning = line.has("-B") || line.has("-P");
  if (o.planning && !(line.has("-B") && line.has("-P")))
    throw usage_mismatch{"-B <budget> and -P <plan dbf> go together"};
  if ((line.has("-h") || line.has("-w")) && !o.planning)
    throw usage_mismatch{"-h and -w write the plan's tables: give -B and -P"};
  if (o.planning) o.budget = number_option(line, "-B", "a budget, 0 or more");
  if (line.has("-F")) {
    const std::string text = line.values("-F")[0];
    const NumberScan scan = scan_number(text.data(), text.size());
    // NaN passes both range comparisons but differs from its own floor, so the last test refuses
    // it; infinity fails the upper limit. An accepted count is at least 2, which leaves steps 0 to
    // mean that -F was not given.
    if (text.empty() || scan.end != text.size() || scan.value < 2 || scan.value > 1000 ||
        scan.value != std::floor(scan.value))
      throw usage_mismatch{"-F takes 2 to 1000 budgets, not \"" + text + "\""};
    o.steps = int(scan.value);
  }
  return o;
}

// Scores each action alone, then, as asked, looks for the best plan and traces the frontier, all
// on one ActionRuns. The options are checked before any table is read, and the staged tables are
// created before these model runs.
int actions(const CommandLine& line) {
  check_paths(line);
  const Objective objective = objective_of_line(line);
  const ActionOptions options = action_options(line);
  const bool planning = options.planning;
  const int steps = options.steps;

  const Inputs in(line);
  HabitatColumns restored;
  if (line.has("-r")) restored = in.restored_of(line.first("-r"));
  std::vector<Action> action_list = read_actions(line.first("-a"), in.network, line.has("-r"));
  if (line.has("-r")) check_restored_rows(action_list, in.network, line.first("-r"));
  // Taken now because action_list is moved into runs below and must not be read afterwards.
  const int width = name_width(action_list);

  // The results, written aside and put in place together.
  StagedTable out_table(line.first("-o"));
  for (const DBFFieldDesc& field : action_layout(width)) out_table.table().add_field(field);
  std::unique_ptr<StagedTable> plan_table, frontier_table, habitat_table, barrier_table;
  if (planning) {
    plan_table = std::make_unique<StagedTable>(line.first("-P"));
    for (const DBFFieldDesc& field : plan_layout(width)) plan_table->table().add_field(field);
  }
  if (steps > 0) {
    frontier_table = std::make_unique<StagedTable>(line.values("-F")[1]);
    for (const DBFFieldDesc& field : frontier_layout()) frontier_table->table().add_field(field);
  }
  // Created here but given their fields later, once the plan is known. action_options has made
  // sure that -h and -w come with a plan, so the planning block below fills them.
  if (line.has("-h")) habitat_table = std::make_unique<StagedTable>(line.first("-h"));
  if (line.has("-w")) barrier_table = std::make_unique<StagedTable>(line.first("-w"));

  ActionRuns runs(in.network, in.habitat, line.has("-r") ? &restored : nullptr, in.passage,
                  in.parameters, objective, std::move(action_list), options.threads);
  // From here on an action is known by its index in this list: the sets in alone, the results in J
  // and the steps of a plan all use it.
  const std::vector<Action>& all = runs.actions();
  std::vector<ActionSet> alone;
  for (std::size_t a = 0; a < all.size(); ++a) alone.push_back({a});
  const std::vector<double> J = runs.J_of(alone);
  {
    // An action of cost 0 has no gain per cost; the NaN given for it is to be written as a blank
    // field.
    TypedTable<ActionRecord> rows(out_table.table(), NaNField::kBlank);
    for (std::size_t a = 0; a < all.size(); ++a) {
      // With a baseline of 100, a J of 112 and a cost of 4, the gain is 12 and the last field is
      // 12 / 4 = 3.
      const double gain = J[a] - runs.baseline();
      rows.append({all[a].name, double(all[a].edits.size()), all[a].cost, J[a], gain,
                   all[a].cost > 0 ? gain / all[a].cost : std::nan("")});
    }
    rows.flush();
  }
  std::vector<StagedTable*> tables{&out_table};
  if (planning) {
    const Plan plan = best_plan(runs, options.budget);
    TypedTable<PlanRecord> rows(plan_table->table());
    int rank = 0;
    for (const PlanStep& step : plan.steps) {
      rows.append({double(++rank), all[step.action].name, all[step.action].cost, step.total_cost,
                   step.J, step.gain, plan_method_name(plan.method)});
    }
    rows.flush();
    tables.push_back(plan_table.get());
    HabitatColumns habitat;
    ArcArray<double> passage;
    // The inputs in stay as read; the habitat and passage with the whole plan applied go into
    // these separate columns, from which the two optional tables are written.
    runs.apply(plan.set, habitat, passage);
    if (habitat_table) {
      write_habitat(*habitat_table, in.network, habitat,
                    yearling_capacities(line.first("-i"), in.network));
      tables.push_back(habitat_table.get());
    }
    if (barrier_table) {
      for (const DBFFieldDesc& field : barrier_layout(fit_keys(in.network).arc_id.field()))
        barrier_table->table().add_field(field);
      TypedTable<BarrierRecord> barrier_rows(barrier_table->table());
      for (std::size_t i = 0; i < passage.size(); ++i) {
        // Arcs with a passage of exactly 1 get no row: passages 1, 0.4 and 1 yield a single row
        // with 0.4. An empty passage array leaves the table with its fields and no rows.
        if (passage[i] != 1) barrier_rows.append({in.network.arc_ids()[i], passage[i]});
      }
      barrier_rows.flush();
      tables.push_back(barrier_table.get());
    }
  }
  if (frontier_table) {
    // Gets its value from frontier through the pointer, so it may be read only after that call;
    // all points share it.
    PlanMethod method;
    const std::vector<FrontierPoint> points = frontier(runs, steps, &method);
    TypedTable<FrontierRecord> rows(frontier_table->table());
    for (const FrontierPoint& p : points)
      rows.append({p.budget, p.J, p.cost, double(p.actions), plan_method_name(method)});
    rows.flush();
    tables.push_back(frontier_table.get());
  }
  // No result has been put in place before this call, so an exception in the planning or the
  // frontier leaves none of them committed.
  commit_all(tables);
  return 0;
}

struct Mode {
  const char* name;
  const char* usage;
  const char* optional;
  int (*body)(const CommandLine&);
  std::string (*mismatch)(int, char**);
};

// The mismatch pointer in Mode is a plain function of argc and argv and cannot carry the usage
// texts along. As template arguments they are built into a separate function for each mode.
template <const char* usage, const char* optional>
std::string mode_mismatch(int argc, char** argv) {
  return CommandLine(argc, argv).mismatch(usage, optional);
}

// Each row names its usage texts twice, as fields and as template arguments, and the two must
// agree. kModeUsage and no_mode spell the modes out on their own, so a new mode has to be added
// there too.
const Mode kModes[] = {
    {"value", kValueUsage, kValueOptional, value, mode_mismatch<kValueUsage, kValueOptional>},
    {"run", kRunUsage, kRunOptional, run, mode_mismatch<kRunUsage, kRunOptional>},
    {"actions", kActionsUsage, kActionsOptional, actions,
     mode_mismatch<kActionsUsage, kActionsOptional>},
};

// A command line without a mode: names the modes.
std::string no_mode(int argc, char** argv) {
  // Tested first because without arguments there is no argv[1] to look into. Each path returns a
  // message, so a command line without a mode is never reported as fitting.
  if (argc < 2) return "name the mode: cohoplan value, run or actions";
  if (argv[1][0] == '-') return std::string("unknown option ") + argv[1];
  return std::string("\"") + argv[1] +
         "\" is no mode of cohoplan; the modes are value, run and actions";
}

}  // namespace

int main(int argc, char** argv) {
  for (const Mode& mode : kModes) {
    if (argc < 2 || std::strcmp(argv[1], mode.name) != 0) continue;
    // The mode's own command line: the arguments after the mode.
    std::vector<char*> args{argv[0]};
    // Drops the mode word and ends the list with a null pointer as argv does, which the count
    // handed on leaves out. For cohoplan value -t a.dbf, args holds cohoplan, -t, a.dbf and null,
    // and the count is 4 - 1 = 3.
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    const ProgramInfo info{"cohoplan", kModeUsage.c_str(), kCohoplanHelp,
                           true,       mode.optional,      mode.mismatch};
    return run_program<bad_parameter_exception>(int(args.size()) - 1, args.data(), info, mode.body);
  }
  const ProgramInfo info{"cohoplan", kModeUsage.c_str(), kCohoplanHelp,
                         true,       kValueOptional,     no_mode};
  return run_program(argc, argv, info, [](const CommandLine&) { return 0; });
}
