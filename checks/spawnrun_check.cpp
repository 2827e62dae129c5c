// The check of a spawnrun command line: parameters, topology and network,
// habitat rows, result paths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "checks/checks.h"
#include "checks/flags.h"
#include "checks/input_table.h"
#include "checks/parameter_check.h"
#include "checks/result_check.h"
#include "dbf/table_halves.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/usage.h"

namespace {

const char kProgram[] = "spawnrun";

// "ARC_ID 17", or the record when the ARC_ID itself is the text shown.
template <class Record>
std::string arc_label(int32_t index, const Record& record, const std::string& field) {
  if (field == "ARC_ID") return record_label(index);
  return "ARC_ID " + number_text(record.ARC_ID);
}

std::string arc_name(double arc_id) { return "ARC_ID " + number_text(arc_id); }

// What the check learns of the topology: per record in table order.
struct Topology {
  StreamNetwork network;            // built as spawnrun builds it
  std::optional<ArcIdIndex> index;  // of network
  ArcArray<double> length;          // LENGTH by record
  std::string path;                 // of the table, read again for its nodes
  ArcArray<std::uint32_t> flags;    // by record
  // The record of each arc, by position: the network is built with each
  // row's LENGTH replaced by its record index, which the order does not use.
  std::size_t record_of(std::size_t position) const {
    return std::size_t(network.lengths()[position]);
  }
};

bool read_topology(const InputTable& input, Topology& topology, Report& report) {
  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<TopologyRecord>(), report)) {
    return false;
  }
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  RecordReader<TopologyRecord> reader(input, *table);
  const std::size_t n = std::size_t(reader.size());
  topology.length.resize(n);
  topology.flags.assign(n, 0);
  TopologyRecord row;
  int32_t next = 0;
  topology.network = StreamNetwork::build(n, [&]() -> const TopologyRecord& {
    topology.flags[next] = reader.read(next, row, arc_label<TopologyRecord>);
    topology.length[next] = row.LENGTH;
    if (row.TNODE_ == row.FNODE_) topology.flags[next] |= kFlagSelfLoop;
    row.LENGTH = double(next);
    ++next;
    return row;
  });
  topology.index.emplace(topology.network);
  topology.path = table->path();
  reader.report(report);
  return true;
}

// Network findings and the summary numbers of the network.
void check_network(Topology& t, Report& report, std::string& summary) {
  const ArcArray<double>& ids = t.network.arc_ids();
  const ArcArray<std::int32_t>& down = t.network.downstream_offsets();
  const std::size_t n = t.network.size();

  // Every FNODE_, sorted: an arc drains into each arc whose FNODE_ is its
  // TNODE_. A NaN node joins nothing.
  // The nodes by record, read again rather than held while the network is
  // built: so the check needs no more memory than the run it checks.
  ArcArray<double> tnode(n), fnodes(n);
  {
    DBFTable table(t.path, read_only);
    TableHalves<TopologyRecord> halves(table);
    halves.read([&](TypedTable<TopologyRecord>& rows, int32_t begin, int32_t end, bool) {
      TopologyRecord row;
      for (int32_t i = begin; i < end; ++i) {
        rows.read(i, row);
        tnode[std::size_t(i)] = row.TNODE_;
        fnodes[std::size_t(i)] = row.FNODE_;
      }
    });
  }
  fnodes.erase(
      std::remove_if(fnodes.begin(), fnodes.end(), [](double node) { return node != node; }),
      fnodes.end());
  std::sort(fnodes.begin(), fnodes.end());
  auto downstream_count = [&](double node) {
    if (node != node) return std::size_t(0);
    const auto range = std::equal_range(fnodes.begin(), fnodes.end(), node);
    return std::size_t(range.second - range.first);
  };

  Examples self_loops, drained_loops, unreached, split, zero, negative, long_arcs, duplicates;
  std::size_t reached = n, outlets = 0, single_systems = 0, draining = 0;
  std::size_t below_one = 0;  // arcs with 0 < LENGTH < 1
  double longest = 0;
  ArcArray<double> path(n);  // flow path from the arc to the sea
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t row = t.record_of(p);
    const double arc_id = ids[p];
    const double length = t.length[row];
    std::uint32_t& flags = t.flags[row];
    const std::size_t below = downstream_count(tnode[row]);
    if (down[p] == 0 && p < reached) {
      if (below == 0) {
        ++outlets;
        const bool alone = p + 1 == n || down[p + 1] == 0;
        single_systems += alone;
      } else {
        reached = p;  // the arcs no outlet reaches come last
      }
    }
    if (p >= reached) {
      flags |= kFlagNoOutlet;
      unreached.add([&] { return arc_name(arc_id); });
    }
    // A self-loop at a node where other arcs begin drains into one of them,
    // so an outlet may reach it; the rest are rings of one arc.
    if ((flags & kFlagSelfLoop) && p >= reached) {
      self_loops.add([&] { return arc_name(arc_id); });
    } else if (flags & kFlagSelfLoop) {
      drained_loops.add([&] {
        return arc_name(arc_id) + " (follows " + arc_name(ids[t.network.downstream(p)]) + ")";
      });
    }
    draining += below > 0;
    if (below > 1) {
      flags |= kFlagSplit;
      split.add([&] {
        return arc_name(arc_id) + " (into " + std::to_string(below) + " arcs, follows " +
               (down[p] != 0 ? arc_name(ids[t.network.downstream(p)]) : std::string("none")) + ")";
      });
    }
    below_one += length > 0 && length < 1;
    if (length == 0) {
      flags |= kFlagLengthZero;
      zero.add([&] { return arc_name(arc_id); });
    } else if (length < 0) {
      flags |= kFlagLengthNegative;
      negative.add([&] { return arc_name(arc_id) + " " + number_text(length); });
    } else if (!(length <= kLongestReach)) {
      flags |= kFlagLengthLong;
      long_arcs.add([&] { return arc_name(arc_id) + " " + number_text(length); });
    }
    path[p] = length + (down[p] != 0 ? path[p + down[p]] : 0.0);
    if (p < reached) longest = std::max(longest, path[p]);
  }
  ArcArray<double>().swap(path);

  // Duplicate ARC_IDs: neighbours in the sorted index.
  const ArcArray<ArcIndexEntry>& index = t.index->entries();
  for (std::size_t i = 0; i < index.size();) {
    std::size_t j = i + 1;
    while (j < index.size() && index[j].ARC_ID == index[i].ARC_ID) ++j;
    if (j - i > 1) {
      for (std::size_t k = i; k < j; ++k)
        t.flags[t.record_of(index[k].position)] |= kFlagDuplicateId;
      duplicates.add(
          [&] { return arc_name(index[i].ARC_ID) + " " + std::to_string(j - i) + " times"; });
    }
    i = j;
  }

  char km[32];
  std::snprintf(km, sizeof km, "%.1f", longest / 1000);
  summary = std::to_string(n) + " arcs, " + std::to_string(outlets) +
            (outlets == 1 ? " river system (outlet), " : " river systems (outlets), ") +
            std::to_string(reached) + " arcs reached from an outlet, longest flow path " + km +
            " km (LENGTH in metres)";

  report.add(Level::kError,
             "ARC_IDs used by several arcs; spawnrun gives the habitat row of such an ARC_ID to "
             "one of them, the others get no capacity",
             duplicates, "ARC_IDs");
  report.add(Level::kError,
             "arcs that no outlet reaches (a ring, or what drains only into one); spawnrun runs "
             "each as if it drained straight into the sea",
             unreached, "arcs");
  report.add(Level::kWarning,
             "arcs whose FNODE_ equals their TNODE_ (self-loops); spawnrun never finds an outlet "
             "for them",
             self_loops, "arcs");
  report.add(Level::kWarning,
             "arcs whose FNODE_ equals their TNODE_ (self-loops) at a node where other arcs "
             "begin; spawnrun runs each as draining into one of them, so they count as reached "
             "from an outlet",
             drained_loops, "arcs");
  report.add(Level::kNote,
             "arcs whose TNODE_ is the FNODE_ of several arcs; spawnrun follows only one of them",
             split, "arcs");
  report.add(Level::kWarning, "LENGTH is 0; spawnrun gives these arcs no capacity at all", zero,
             "arcs");
  report.add(Level::kError,
             "LENGTH is negative; spawnrun uses it as it is, so capacities and the population "
             "rise or turn negative",
             negative, "arcs");
  report.add(Level::kWarning,
             "LENGTH is over 100 km (is LENGTH in metres?); spawnrun uses it as it is", long_arcs,
             "arcs");
  // A layer in geographic coordinates gives LENGTH in degrees (a 1 km reach
  // is about 0.01), one in kilometres a basin a thousand times too small.
  // The flow path is telling only for a network of some size: a handful of
  // short arcs may well be a survey of one stream.
  if (n > 1 &&
      (below_one * 2 > n || (n >= kBasinArcs && reached == n && longest < kShortestBasin))) {
    char path_km[32];
    std::snprintf(path_km, sizeof path_km, "%.3g", longest / 1000);
    report.add(Finding{Level::kWarning,
                       "LENGTH looks like degrees or kilometres; the programs take metres: " +
                           std::to_string(below_one) + " of " + std::to_string(n) +
                           " arcs are shorter than 1, the longest flow path is " + path_km +
                           " km; recompute LENGTH in a projected layer (metres)"});
  }
  const std::size_t systems = outlets;
  if (n > 1 && ((draining > 0 && split.count * 2 > draining) ||
                (systems >= 3 && single_systems * 2 > systems && systems * 4 > n))) {
    report.add(Finding{Level::kWarning,
                       "FNODE_ and TNODE_ look swapped: " + std::to_string(split.count) + " of " +
                           std::to_string(draining) +
                           " arcs that drain somewhere drain into "
                           "several arcs, and " +
                           std::to_string(single_systems) + " of " + std::to_string(systems) +
                           " river systems are a single arc; "
                           "spawnrun takes FNODE_ as the upstream end of an arc; turn the arcs "
                           "toward the sea with netorient -a <outlet ARC_ID>"});
  }
}

// Habitat rows: which name no arc, which arcs have none or several, and the
// network's spawning capacity.
void check_habitat(const InputTable& input, Topology& t, Report& report, std::string& summary) {
  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<CapacityRecord>(), report)) return;
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  RecordReader<CapacityRecord> reader(input, *table);
  const std::size_t n = t.network.size();
  ArcArray<double> spawner_kl(n, 0.0);  // by record, the last row's
  for (std::uint32_t& flags : t.flags) flags |= kFlagNoHabitat;
  Examples unmatched, several;
  std::size_t matched = 0;
  CapacityRecord row;
  for (int32_t i = 0; i < reader.size(); ++i) {
    const std::uint32_t row_flags = reader.read(i, row, arc_label<CapacityRecord>);
    const std::size_t position = t.index->find(row.ARC_ID);
    if (position == ArcIdIndex::kNoArc) {
      unmatched.add([&] { return arc_name(row.ARC_ID); });
      continue;
    }
    ++matched;
    const std::size_t record = t.record_of(position);
    std::uint32_t& flags = t.flags[record];
    if (!(flags & kFlagNoHabitat)) {
      if (!(flags & kFlagSeveralHabitat)) several.add([&] { return arc_name(row.ARC_ID); });
      flags |= kFlagSeveralHabitat;
    }
    flags &= ~kFlagNoHabitat;
    flags |= row_flags;
    spawner_kl[record] = row.SPAWNER_KL;
  }
  reader.report(report);

  Examples without;
  double capacity = 0;  // spawners the network holds, as the run sums them
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t record = t.record_of(p);
    if (t.flags[record] & kFlagNoHabitat) {
      without.add([&] { return arc_name(t.network.arc_ids()[p]); });
    }
    capacity += spawner_kl[record] * t.length[record];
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
                           number_text(capacity) +
                           "; spawnrun's population dies out in the first cycle"});
  }
}

// The -f table: a row per topology record, in table order.
void write_flags(const std::string& path, const Topology& t) {
  const std::size_t n = t.network.size();
  ArcArray<double> ids(n);
  for (std::size_t p = 0; p < n; ++p) ids[t.record_of(p)] = t.network.arc_ids()[p];
  int id_chars = 9;
  std::size_t flag_chars = 1;
  std::uint32_t seen = 0;
  for (std::size_t r = 0; r < n; ++r) {
    id_chars = id_width(ids[r], id_chars);
    if (t.flags[r] != seen) flag_chars = std::max(flag_chars, flag_codes(t.flags[r]).size());
    seen = t.flags[r];
  }
  FlagsTable table(path, id_chars, int(std::min<std::size_t>(flag_chars, 254)));
  for (std::size_t r = 0; r < n; ++r) table.append(ids[r], t.flags[r]);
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
