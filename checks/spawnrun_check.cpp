// The check of a spawnrun command line: parameters, topology and network,
// habitat rows, result paths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "checks/arc_ids.h"
#include "checks/checks.h"
#include "checks/flags.h"
#include "checks/input_table.h"
#include "checks/parameter_check.h"
#include "checks/result_check.h"
#include "failure/number_in_message.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/order_key.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/usage.h"

namespace {

const char kProgram[] = "spawnrun";

// "ARC_ID 17", or the record when the ARC_ID itself is the text shown.
template <class Record>
std::string arc_label(int32_t index, const Record& record, const std::string& field) {
  if (field == "ARC_ID") return record_label(index);
  return "ARC_ID " + number_in_message(record.ARC_ID);
}

std::string arc_name(double arc_id) { return "ARC_ID " + number_in_message(arc_id); }

// What the check learns of the topology, by position in the network.
struct Topology {
  StreamNetwork network;                // built as spawnrun builds it
  std::optional<ArcIds> ids;            // of network
  ArcArray<std::int32_t> position_of;   // by record: the position of its arc
  ArcArray<std::uint32_t> flags;        // by position
  ArcArray<std::uint32_t> below_count;  // by position: see count_below
};

// A node's key alone, sorted to count the arcs that begin at each node.
struct NodeKey {
  std::uint64_t key;
};

// count_below for any nodes: one sort of the FNODE_s, one of the TNODE_s
// with their records, and a merge of the two.
void count_below_sorted(const ArcArray<TopologyRecord>& rows, ArcArray<std::uint32_t>& below) {
  const std::size_t n = rows.size();
  ArcArray<NodeKey> from;  // every FNODE_, ascending
  {
    ArcArray<NodeKey> buffer;
    from.resize(n);
    for (std::size_t r = 0; r < n; ++r) from[r].key = order_key(rows[r].FNODE_);
    stable_sort_by_key(from, buffer);
  }
  ArcArray<Keyed> to(n), buffer;  // every TNODE_ and its record, ascending
  for (std::size_t r = 0; r < n; ++r) to[r] = {order_key(rows[r].TNODE_), std::int32_t(r)};
  stable_sort_by_key(to, buffer);
  ArcArray<Keyed>().swap(buffer);
  std::size_t f = 0;
  for (std::size_t i = 0; i < n;) {
    const std::uint64_t node = to[i].key;
    if (node == kNaNKey) break;  // NaN sorts last
    while (f < n && from[f].key < node) ++f;
    std::size_t starting = 0;  // arcs whose FNODE_ is node
    while (f + starting < n && from[f + starting].key == node) ++starting;
    for (; i < n && to[i].key == node; ++i) below[std::size_t(to[i].row)] = std::uint32_t(starting);
  }
}

// By record: how many arcs each arc drains into, the records whose FNODE_
// is its TNODE_; none for a NaN TNODE_, which joins nothing. Nodes compare
// as the network compares them (order_key): -0 equal to 0. Whole numbers
// from a small range are counted in an array by node, others sorted.
ArcArray<std::uint32_t> count_below(const ArcArray<TopologyRecord>& rows) {
  ArcArray<std::uint32_t> below(rows.size(), 0);
  WholeRange nodes;
  for (const TopologyRecord& row : rows) {
    nodes.add(row.FNODE_);
    nodes.add(row.TNODE_);
  }
  const std::size_t span = nodes.span(widest_array(rows.size()));
  if (span == 0) {
    count_below_sorted(rows, below);
    return below;
  }
  ArcArray<std::uint32_t> starting(span, 0);  // by node
  for (const TopologyRecord& row : rows) ++starting[nodes.index(row.FNODE_)];
  for (std::size_t r = 0; r < rows.size(); ++r) below[r] = starting[nodes.index(rows[r].TNODE_)];
  return below;
}

bool read_topology(const InputTable& input, Topology& topology, Report& report) {
  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<TopologyRecord>(), report)) {
    return false;
  }
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  RecordReader<TopologyRecord> reader(input, *table);
  const std::size_t n = std::size_t(reader.size());
  ArcArray<std::uint32_t> flags(n, 0);  // by record
  ArcArray<TopologyRecord> rows(n);
  for (int32_t i = 0; i < reader.size(); ++i) {
    TopologyRecord& row = rows[std::size_t(i)];
    flags[std::size_t(i)] = reader.read(i, row, arc_label<TopologyRecord>);
    if (row.TNODE_ == row.FNODE_) flags[std::size_t(i)] |= kFlagSelfLoop;
  }
  // Counted from the rows the network is built from, rather than from the
  // table read again: 8 bytes per arc held while it is built, where the run
  // that is checked holds more at its peak.
  ArcArray<std::uint32_t> below = count_below(rows);  // by record
  topology.network = StreamNetwork::from_rows(std::move(rows), &topology.position_of);
  topology.flags.resize(n);
  topology.below_count.resize(n);
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t p = std::size_t(topology.position_of[r]);
    topology.flags[p] = flags[r];
    topology.below_count[p] = below[r];
  }
  topology.ids.emplace(topology.network);
  reader.report(report);
  return true;
}

// What the walk of the network finds: the examples of each finding and the
// numbers of the summary and of the warnings of whole tables.
struct NetworkFindings {
  Examples self_loops, drained_loops, unreached, split, zero, negative, long_arcs, duplicates;
  std::size_t reached = 0;  // arcs that an outlet reaches, which come first
  std::size_t outlets = 0, single_systems = 0;
  std::size_t draining = 0;   // arcs that drain into some arc
  std::size_t below_one = 0;  // arcs with 0 < LENGTH < 1
  double longest = 0;         // the longest flow path to the sea, in LENGTH's unit
};

// Walks the network from the sea up: flags each arc of t and collects what
// it finds of the arcs, their LENGTHs and where they drain.
NetworkFindings walk_network(Topology& t) {
  const ArcArray<double>& ids = t.network.arc_ids();
  const ArcArray<double>& lengths = t.network.lengths();
  const ArcArray<std::int32_t>& down = t.network.downstream_offsets();
  const std::size_t n = t.network.size();
  NetworkFindings f;
  f.reached = n;
  ArcArray<double> path(n);  // flow path from the arc to the sea
  for (std::size_t p = 0; p < n; ++p) {
    const double arc_id = ids[p];
    const double length = lengths[p];
    std::uint32_t& flags = t.flags[p];
    const std::size_t below = t.below_count[p];
    if (down[p] == 0 && p < f.reached) {
      if (below == 0) {
        ++f.outlets;
        const bool alone = p + 1 == n || down[p + 1] == 0;
        f.single_systems += alone;
      } else {
        f.reached = p;  // the arcs no outlet reaches come last
      }
    }
    if (p >= f.reached) {
      flags |= kFlagNoOutlet;
      f.unreached.add([&] { return arc_name(arc_id); });
    }
    // A self-loop at a node where other arcs begin drains into one of them,
    // so an outlet may reach it; the rest are rings of one arc.
    if ((flags & kFlagSelfLoop) && p >= f.reached) {
      f.self_loops.add([&] { return arc_name(arc_id); });
    } else if (flags & kFlagSelfLoop) {
      f.drained_loops.add([&] {
        return arc_name(arc_id) + " (follows " + arc_name(ids[t.network.downstream(p)]) + ")";
      });
    }
    f.draining += below > 0;
    if (below > 1) {
      flags |= kFlagSplit;
      f.split.add([&] {
        return arc_name(arc_id) + " (into " + std::to_string(below) + " arcs, follows " +
               (down[p] != 0 ? arc_name(ids[t.network.downstream(p)]) : std::string("none")) + ")";
      });
    }
    f.below_one += length > 0 && length < 1;
    if (length == 0) {
      flags |= kFlagLengthZero;
      f.zero.add([&] { return arc_name(arc_id); });
    } else if (length < 0) {
      flags |= kFlagLengthNegative;
      f.negative.add([&] { return arc_name(arc_id) + " " + number_in_message(length); });
    } else if (!(length <= kLongestReach)) {
      flags |= kFlagLengthLong;
      f.long_arcs.add([&] { return arc_name(arc_id) + " " + number_in_message(length); });
    }
    path[p] = length + (down[p] != 0 ? path[p + down[p]] : 0.0);
    if (p < f.reached) f.longest = std::max(f.longest, path[p]);
  }
  return f;
}

// Duplicate ARC_IDs, ascending; flags their arcs.
void find_duplicates(Topology& t, Examples& duplicates) {
  t.ids->mark_repeated([&](std::size_t position) { t.flags[position] |= kFlagDuplicateId; });
  t.ids->each_repeated([&](std::size_t first, std::size_t count) {
    duplicates.add([&] {
      return arc_name(t.network.arc_ids()[first]) + " " + std::to_string(count) + " times";
    });
  });
}

// The network's line of the opening description.
std::string network_summary(std::size_t n, const NetworkFindings& f) {
  char km[32];
  std::snprintf(km, sizeof km, "%.1f", f.longest / 1000);
  return std::to_string(n) + " arcs, " + std::to_string(f.outlets) +
         (f.outlets == 1 ? " river system (outlet), " : " river systems (outlets), ") +
         std::to_string(f.reached) + " arcs reached from an outlet, longest flow path " + km +
         " km (LENGTH in metres)";
}

// The findings of a network of n arcs, in the order of the report.
void report_network(std::size_t n, const NetworkFindings& f, Report& report) {
  report.add(Level::kError,
             "ARC_IDs used by several arcs; spawnrun gives the habitat row of such an ARC_ID to "
             "one of them, the others get no capacity",
             f.duplicates, "ARC_IDs");
  report.add(Level::kError,
             "arcs that no outlet reaches (a ring, or what drains only into one); spawnrun runs "
             "each as if it drained straight into the sea",
             f.unreached, "arcs");
  report.add(Level::kWarning,
             "arcs whose FNODE_ equals their TNODE_ (self-loops); spawnrun never finds an outlet "
             "for them",
             f.self_loops, "arcs");
  report.add(Level::kWarning,
             "arcs whose FNODE_ equals their TNODE_ (self-loops) at a node where other arcs "
             "begin; spawnrun runs each as draining into one of them, so they count as reached "
             "from an outlet",
             f.drained_loops, "arcs");
  report.add(Level::kNote,
             "arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of them",
             f.split, "arcs");
  report.add(Level::kWarning, "LENGTH is 0; spawnrun gives these arcs no capacity at all", f.zero,
             "arcs");
  report.add(Level::kError,
             "LENGTH is negative; spawnrun uses it as it is, so capacities and the population "
             "rise or turn negative",
             f.negative, "arcs");
  report.add(Level::kWarning,
             "LENGTH is over 100 km (is LENGTH in metres?); spawnrun uses it as it is", f.long_arcs,
             "arcs");
  // A layer in geographic coordinates gives LENGTH in degrees (a 1 km reach
  // is about 0.01), one in kilometres a basin a thousand times too small.
  // The flow path is telling only for a network of some size: a handful of
  // short arcs may well be a survey of one stream.
  if (n > 1 &&
      (f.below_one * 2 > n || (n >= kBasinArcs && f.reached == n && f.longest < kShortestBasin))) {
    char path_km[32];
    std::snprintf(path_km, sizeof path_km, "%.3g", f.longest / 1000);
    report.add(Finding{Level::kWarning,
                       "LENGTH looks like degrees or kilometres; the programs take metres: " +
                           std::to_string(f.below_one) + " of " + std::to_string(n) +
                           " arcs are shorter than 1, the longest flow path is " + path_km +
                           " km; recompute LENGTH in a projected layer (metres)"});
  }
  const std::size_t systems = f.outlets;
  if (n > 1 && ((f.draining > 0 && f.split.count * 2 > f.draining) ||
                (systems >= 3 && f.single_systems * 2 > systems && systems * 4 > n))) {
    report.add(Finding{Level::kWarning,
                       "FNODE_ and TNODE_ look swapped: " + std::to_string(f.split.count) + " of " +
                           std::to_string(f.draining) +
                           " arcs that drain somewhere drain into "
                           "several arcs, and " +
                           std::to_string(f.single_systems) + " of " + std::to_string(systems) +
                           " river systems are a single arc; "
                           "spawnrun takes FNODE_ as the upstream end of an arc; turn the arcs "
                           "toward the sea with netorient -a <outlet ARC_ID>"});
  }
}

// Network findings and the summary numbers of the network: walks the
// network, finds the repeated ARC_IDs and reports what it found.
void check_network(Topology& t, Report& report, std::string& summary) {
  const std::size_t n = t.network.size();
  NetworkFindings findings = walk_network(t);
  ArcArray<std::uint32_t>().swap(t.below_count);
  find_duplicates(t, findings.duplicates);
  summary = network_summary(n, findings);
  report_network(n, findings, report);
}

// The position of the arc of habitat record row, whose ARC_ID is arc_id,
// or ArcIds::kNoArc, as ArcIds finds it. Habitat tables mostly list
// the arcs in the topology table's order: with unique ARC_IDs, the arc of
// the topology record with the row's number is the one, if its ARC_ID is.
std::size_t arc_of(const Topology& t, std::size_t row, double arc_id) {
  if (t.ids->unique() && row < t.position_of.size()) {
    const std::size_t position = std::size_t(t.position_of[row]);
    if (t.network.arc_ids()[position] == arc_id) return position;
  }
  return t.ids->find(arc_id);
}

// How many rows ahead the habitat loop fetches what it will touch of the
// arc that arc_of most likely gives for a row: the arcs of rows in
// topology order lie anywhere in the network.
constexpr std::size_t kFetchAhead = 16;

// Habitat rows: which name no arc, which arcs have none or several, and the
// network's spawning capacity.
void check_habitat(const InputTable& input, Topology& t, Report& report, std::string& summary) {
  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<CapacityRecord>(), report)) return;
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  RecordReader<CapacityRecord> reader(input, *table);
  const std::size_t n = t.network.size();
  ArcArray<double> spawner_kl(n, 0.0);  // by position, the last row's
  for (std::uint32_t& flags : t.flags) flags |= kFlagNoHabitat;
  Examples unmatched, several;
  std::size_t matched = 0;
  CapacityRecord row;
  const bool ahead = t.ids->unique();  // arc_of looks at the record's arc first
  for (int32_t i = 0; i < reader.size(); ++i) {
    // In the loop itself: the compiler drops a call that only prefetches.
    if (ahead) {
      const std::size_t r = std::size_t(i) + kFetchAhead;
      if (r < n) {
        const std::size_t position = std::size_t(t.position_of[r]);
        __builtin_prefetch(&t.network.arc_ids()[position]);
        __builtin_prefetch(&t.flags[position], 1);
        __builtin_prefetch(&spawner_kl[position], 1);
      }
    }
    const std::uint32_t row_flags = reader.read(i, row, arc_label<CapacityRecord>);
    const std::size_t position = arc_of(t, std::size_t(i), row.ARC_ID);
    if (position == ArcIds::kNoArc) {
      unmatched.add([&] { return arc_name(row.ARC_ID); });
      continue;
    }
    ++matched;
    std::uint32_t& flags = t.flags[position];
    if (!(flags & kFlagNoHabitat)) {
      if (!(flags & kFlagSeveralHabitat)) several.add([&] { return arc_name(row.ARC_ID); });
      flags |= kFlagSeveralHabitat;
    }
    flags &= ~kFlagNoHabitat;
    flags |= row_flags;
    spawner_kl[position] = row.SPAWNER_KL;
  }
  reader.report(report);

  Examples without;
  double capacity = 0;  // spawners the network holds, as the run sums them
  for (std::size_t p = 0; p < n; ++p) {
    if (t.flags[p] & kFlagNoHabitat) {
      without.add([&] { return arc_name(t.network.arc_ids()[p]); });
    }
    capacity += spawner_kl[p] * t.network.lengths()[p];
  }
  summary += ", " + std::to_string(matched) + " of " + std::to_string(reader.size()) +
             " habitat rows matched";

  if (matched == 0 && reader.size() > 0 && n > 0) {
    report.add(Finding{Level::kError, input.name() +
                                          ": no habitat row names an arc of the topology table "
                                          "(a table of another basin?); spawnrun finds no "
                                          "capacity anywhere"});
  }
  report.add(Level::kWarning,
             input.name() + ": habitat rows whose ARC_ID names no arc; spawnrun skips them",
             unmatched, "rows");
  report.add(Level::kWarning, "arcs without a habitat row; spawnrun gives them no capacity",
             without, "arcs");
  report.add(Level::kWarning,
             "arcs with several habitat rows; spawnrun uses the last of them in table order",
             several, "arcs");
  if (n > 0 && !(capacity > 0)) {
    report.add(Finding{Level::kError,
                       "the network's spawning capacity (SPAWNER_KL × LENGTH over all arcs) is " +
                           number_in_message(capacity) +
                           "; spawnrun's population dies out in the first cycle"});
  }
}

// The -f table: a row per topology record, in table order.
void write_flags(const std::string& path, const Topology& t) {
  const std::size_t n = t.network.size();
  ArcArray<double> ids(n);
  ArcArray<std::uint32_t> flags(n);
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t p = std::size_t(t.position_of[r]);
    ids[r] = t.network.arc_ids()[p];
    flags[r] = t.flags[p];
  }
  int id_chars = 9;
  std::size_t flag_chars = 1;
  std::uint32_t seen = 0;
  for (std::size_t r = 0; r < n; ++r) {
    id_chars = id_width(ids[r], id_chars);
    if (flags[r] != seen) flag_chars = std::max(flag_chars, flag_codes(flags[r]).size());
    seen = flags[r];
  }
  FlagsTable table(path, id_chars, int(std::min<std::size_t>(flag_chars, 254)));
  for (std::size_t r = 0; r < n; ++r) table.append(ids[r], flags[r]);
  table.commit();
}

}  // namespace

Report check_spawnrun(const CommandLine& line, const std::string& flags_path) {
  Report report;
  std::vector<InputTable> parameter_tables;
  for (const std::string& path : line.values("-p")) {
    parameter_tables.push_back(InputTable{"-p", path, kProgram});
  }
  const InputTable topology_input{"-t", line.first("-t"), kProgram};
  const InputTable habitat_input{"-i", line.first("-i"), kProgram};

  const std::vector<TablePath> inputs = table_paths(line, kSpawnrunTables.inputs);
  const std::vector<TablePath> results = table_paths(line, kSpawnrunTables.results);
  check_results(kProgram, inputs, results, report);
  const bool write = !flags_path.empty() && flags_path_allowed(flags_path, inputs, results, report);

  bool complete = false;
  const ParameterSet parameters =
      check_parameter_tables(parameter_tables, population_parameter_names(), report, complete);
  check_population_values(parameters, report);

  Topology topology;
  std::string summary;
  if (read_topology(topology_input, topology, report)) {
    check_network(topology, report, summary);
    check_habitat(habitat_input, topology, report, summary);
    report.describe("network: " + summary);
    if (write)
      write_flags_table(
          flags_path, [&] { write_flags(flags_path, topology); }, report);
  } else {
    // The habitat table is read after the network; check it on its own.
    std::unique_ptr<DBFTable> table = open_input(habitat_input, report);
    if (table) check_fields(habitat_input, *table, RecordSchema::of<CapacityRecord>(), report);
  }
  return report;
}
