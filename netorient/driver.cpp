/*
 * Rewrites a stream network table so that its reaches point with the flow. The run function reads
 * nodes and lengths, builds a graph from them, and decides which reaches to turn, either from two
 * elevation fields or by a search from the outlets named on the command line. It then copies the
 * table record by record, exchanging the ends of the turned reaches, and prints a report. One row
 * number ties the steps together: it indexes the topology vectors, the graph's reaches, the flip
 * flags and the records.
 */
#include "netorient/driver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/number_text.h"
#include "dbf/record_schema.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/quoted.h"
#include "network/field_exchange.h"
#include "network/orientation.h"
#include "network/reach_graph.h"
#include "program/number_argument.h"
#include "program/program.h"
#include "spawnrun/order_key.h"
#include "spawnrun/records.h"

// The usage strings are more than help: netorient_mismatch checks the command line against the one
// usage_for picks, so an edit here changes what is accepted.
const char kNetorientArcUsage[] =
    "\n\t-t <topology dbf>\n\t-o <oriented topology dbf>\n\t-a <outlet ARC_ID> [...]";
const char kNetorientNodeUsage[] =
    "\n\t-t <topology dbf>\n\t-o <oriented topology dbf>\n\t-n <outlet node> [...]";
const char kNetorientArcNodeUsage[] =
    "\n\t-t <topology dbf>\n\t-o <oriented topology dbf>\n\t-a <outlet ARC_ID> [...]"
    "\n\t-n <outlet node> [...]";
// The two names after -e are a promise to run, which reads values 0 and 1 of -e with no count of
// its own.
const char kNetorientElevationUsage[] =
    "\n\t-t <topology dbf>\n\t-o <oriented topology dbf>"
    "\n\t-e <FNODE_ elevation field> <TNODE_ elevation field>";

namespace {

// The topology table's columns, one value per reach in table order.
struct Topology {
  // Parallel vectors, where index r means the same reach in all four and in the graph built from
  // them. Sorting or filtering one alone would pair reaches with the wrong nodes; find_outlets
  // sorts a separate index instead.
  std::vector<double> arc_id, fnode, tnode, length;
};

Topology read_topology(DBFTable& table) {
  TypedTable<TopologyRecord> rows(table);
  const int32_t n = rows.size();
  if (n == 0)
    throw program_failure{"the topology table " + quoted(table.path()) + " holds no reaches"};
  Topology topology;
  for (auto* column : {&topology.arc_id, &topology.fnode, &topology.tnode, &topology.length}) {
    column->reserve(size_t(n));
  }
  TopologyRecord row;
  for (int32_t i = 0; i < n; ++i) {
    rows.read(i, row);
    topology.arc_id.push_back(row.ARC_ID);
    topology.fnode.push_back(row.FNODE_);
    topology.tnode.push_back(row.TNODE_);
    topology.length.push_back(row.LENGTH);
  }
  return topology;
}

// The two numeric fields named, where they lie in the table's records; the
// same errors as any binding (missing_field, type_mismatch).
std::pair<NumberField, NumberField> number_fields(const DBFTable& table, const std::string& a,
                                                  const std::string& b) {
  // No Pair is ever filled with data. Its two members give the schema distinct places to bind to,
  // and what the caller gets is where the binding found the fields in the table's own records.
  struct Pair {
    double a = 0, b = 0;
  };
  RecordSchema schema;
  schema.add(kNumberKind, offsetof(Pair, a), a);
  schema.add(kNumberKind, offsetof(Pair, b), b);
  const RecordBinding binding = RecordBinding::bind(schema, table);
  auto field = [](const BoundField& f, const std::string& name) {
    return NumberField{name, f.offset, f.type, f.width, f.decimals};
  };
  return {field(binding.fields()[0], a), field(binding.fields()[1], b)};
}

// The values of two numeric fields, one pair per record.
void read_fields(DBFTable& table, const std::pair<NumberField, NumberField>& fields,
                 std::vector<double>& a, std::vector<double>& b) {
  // Values are appended, so a and b must come in empty for index i to mean record i.
  DBFCursor cursor(table, 0);
  const int32_t n = table.record_count();
  a.reserve(size_t(n));
  b.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    // Fields in a dbf record stand side by side with no terminator, so the width has to bound the
    // text read.
    a.push_back(read_number(record + fields.first.offset, size_t(fields.first.width)));
    b.push_back(read_number(record + fields.second.offset, size_t(fields.second.width)));
  }
}

// The outlet nodes the command line names, and the report's line on them.
struct Outlets {
  // One node per value given, those of -a before those of -n. A node named twice is kept twice and
  // counted twice in the report.
  std::vector<int32_t> nodes;
  std::string described;
};

Outlets find_outlets(const CommandLine& command_line, const ReachGraph& graph,
                     const Topology& topology, const std::string& path) {
  Outlets outlets;
  auto describe = [&](const std::string& text) {
    outlets.described += (outlets.described.empty() ? "" : "; ") + text;
  };
  if (command_line.has("-a")) {
    // ARC_IDs sorted once, so that many outlets cost no scan each.
    std::vector<Keyed> index(topology.arc_id.size());
    for (size_t r = 0; r < index.size(); ++r)
      index[r] = {order_key(topology.arc_id[r]), int32_t(r)};
    stable_sort_by_key(index);
    for (const std::string& text : command_line.values("-a")) {
      const double arc_id = number_argument(text, "outlet ARC_ID");
      const uint64_t key = order_key(arc_id);
      // The two searches bracket the rows with an equal key; the argument must go through the same
      // order_key as the table's values for the keys to compare. With ARC_IDs 9, 4, 9 in rows 0,
      // 1, 2 the sorted rows are 1, 0, 2: asking for 4 gives one entry, row 1, while 9 gives two
      // and is refused below as ambiguous.
      auto first = std::lower_bound(index.begin(), index.end(), key,
                                    [](const Keyed& k, uint64_t v) { return k.key < v; });
      auto last = std::upper_bound(first, index.end(), key,
                                   [](uint64_t v, const Keyed& k) { return v < k.key; });
      const std::string name = "outlet ARC_ID " + number_round_trip(arc_id);
      if (first == last) throw program_failure{name + " is not in " + quoted(path)};
      if (last - first > 1) {
        throw program_failure{name + " names " + std::to_string(last - first) + " reaches of " +
                              quoted(path) + "; name the outlet node with -n instead"};
      }
      const int32_t reach = first->row;
      // A negative result means neither end of the reach is free, so the ARC_ID alone cannot tell
      // which end is the outlet.
      const int32_t node = outlet_end(graph, reach);
      if (node < 0) {
        throw program_failure{name + " is joined to other reaches at both ends (nodes " +
                              number_round_trip(graph.value(graph.from(reach))) + " and " +
                              number_round_trip(graph.value(graph.to(reach))) +
                              "); name its outlet node with -n instead"};
      }
      outlets.nodes.push_back(node);
      describe("ARC_ID " + number_round_trip(arc_id) + " to node " +
               number_round_trip(graph.value(node)));
    }
  }
  if (command_line.has("-n")) {
    for (const std::string& text : command_line.values("-n")) {
      const double value = number_argument(text, "outlet node");
      const int32_t node = graph.find(value);
      if (node < 0) {
        throw program_failure{"outlet node " + number_round_trip(value) +
                              " is the end of no reach in " + quoted(path)};
      }
      outlets.nodes.push_back(node);
      describe("node " + number_round_trip(value));
    }
  }
  return outlets;
}

// Flow distances need lengths of 0 or more.
void check_lengths(const Topology& topology) {
  for (size_t r = 0; r < topology.length.size(); ++r) {
    const double length = topology.length[r];
    // The negated comparison makes NaN fail too; positive infinity gets past it and needs the
    // second test.
    if (!(length >= 0) || !std::isfinite(length)) {
      throw program_failure{"reach ARC_ID " + number_round_trip(topology.arc_id[r]) +
                            " has LENGTH " + number_round_trip(length) +
                            "; lengths must be 0 or more"};
    }
  }
}

// How many ARC_IDs a line of the report lists.
constexpr size_t kListed = 3;

// "3 (ARC_ID 7, 9, 12)", "250 (ARC_ID 7, 9, 12, ...)", or "0": the first
// few, so that the line stays short on a national network.
std::string counted_list(const std::vector<int32_t>& reaches, const Topology& topology,
                         const std::string& remark) {
  std::string text = std::to_string(reaches.size());
  // An empty list reads just "0", without the remark. Four reaches with the remark ", left as they
  // were" give "4, left as they were (ARC_ID 7, 9, 12, ...)".
  if (reaches.empty()) return text;
  text += remark + " (ARC_ID ";
  for (size_t i = 0; i < reaches.size() && i < kListed; ++i) {
    if (i > 0) text += ", ";
    text += number_round_trip(topology.arc_id[reaches[i]]);
  }
  if (reaches.size() > kListed) text += ", ...";
  return text + ")";
}

// Refuses elevation fields that are fields of the network itself: turning
// a reach exchanges them as elevations, which would undo or garble the
// exchange of its nodes, or overwrite its ARC_ID or LENGTH.
void check_elevation_fields(const DBFTable& input,
                            const std::pair<NumberField, NumberField>& elevations) {
  const auto nodes = number_fields(input, "FNODE_", "TNODE_");
  const auto keys = number_fields(input, "ARC_ID", "LENGTH");
  for (const NumberField* elevation : {&elevations.first, &elevations.second}) {
    for (const NumberField* own : {&keys.first, &nodes.first, &nodes.second, &keys.second}) {
      // Compares places in the record, not names, so a network field is recognised however its
      // name was spelled on the command line.
      if (elevation->offset == own->offset) {
        throw program_failure{"-e " + elevation->name +
                              ": ARC_ID, FNODE_, TNODE_ and LENGTH "
                              "hold the network; name the fields that hold the elevations of "
                              "its ends"};
      }
    }
  }
}

// "FNODE_ (N 9 0)"
std::string field_format(const NumberField& field) {
  return field.name + " (" + field.type + " " + std::to_string(field.width) + " " +
         std::to_string(field.decimals) + ")";
}

// Writes the input table's records, in order and byte for byte, to the
// result table, with every exchange applied to the flipped reaches.
void write_oriented(DBFTable& input, DBFTable& result, const std::vector<uint8_t>& flip,
                    const std::vector<FieldExchange>& exchanges, const Topology& topology) {
  // Same fields in the same order, because the exchanges hold offsets taken from the input and are
  // applied to records of the result.
  for (const DBFFieldDesc& field : input.fields()) result.add_field(field);
  if (result.record_length() != input.record_length()) {
    throw program_failure{"the records of " + quoted(input.path()) +
                          " hold bytes beyond their fields, which the oriented table "
                          "could not keep"};
  }
  const size_t length = input.record_length();
  DBFCursor reader(input, 0);
  DBFCursor writer(result, 0);
  const int32_t n = input.record_count();
  for (int32_t i = 0; i < n; ++i) {
    reader.seek(i);
    const char* record = reader.record();
    writer.append();
    char* copy = writer.record_for_update();
    std::memcpy(copy, record, length);
    if (flip[i]) {
      for (const FieldExchange& exchange : exchanges) {
        // The two fields may differ in width, so a value that fits one end may not fit the other:
        // 123456 from a field 9 wide has no room in one 5 wide. The throw gives up the whole
        // table, since run then never reaches commit.
        if (const auto misfit = exchange.exchange(copy)) {
          throw program_failure{"cannot turn reach ARC_ID " +
                                number_round_trip(topology.arc_id[i]) + ": " +
                                number_round_trip(misfit->value) + " does not fit its " +
                                field_format(*misfit->field) + " field; widen the field"};
        }
      }
    }
    writer.next();
  }
  writer.flush();
}

int run(const CommandLine& command_line) {
  const std::string& input_path = command_line.first("-t");
  const std::string& result_path = command_line.first("-o");
  check_result_paths({{"-t", input_path}}, {{"-o", result_path}});

  DBFTable input(input_path, read_only);
  const Topology topology = read_topology(input);
  const ReachGraph graph(topology.fnode, topology.tnode);
  const bool by_elevation = command_line.has("-e");

  Orientation orientation;
  std::vector<FieldExchange> exchanges;
  const auto nodes = number_fields(input, "FNODE_", "TNODE_");
  // This exchange applies in both modes; the elevation mode adds a second one, so that each
  // elevation stays with its node.
  exchanges.emplace_back(nodes.first, nodes.second);
  std::string outlets;
  if (by_elevation) {
    const std::vector<std::string>& names = command_line.values("-e");
    const auto elevations = number_fields(input, names[0], names[1]);
    check_elevation_fields(input, elevations);
    std::vector<double> fnode_end, tnode_end;
    read_fields(input, elevations, fnode_end, tnode_end);
    // Here the elevations alone decide. The graph serves just the count of river systems, and
    // lengths go unchecked because nothing in this mode uses them.
    orientation = orient_downhill(fnode_end, tnode_end);
    exchanges.emplace_back(elevations.first, elevations.second);
  } else {
    check_lengths(topology);
    const Outlets found = find_outlets(command_line, graph, topology, input_path);
    orientation = orient_from_outlets(graph, topology.length, found.nodes);
    outlets = std::to_string(found.nodes.size()) + " (" + found.described + ")";
  }

  // Created after the orientation is settled, so bad outlets or fields fail before there is a
  // result to stage. If write_oriented throws, commit is skipped.
  StagedTable result(result_path);
  write_oriented(input, result.table(), orientation.flip, exchanges, topology);
  result.commit();

  std::string report;
  if (!by_elevation) report += "outlets: " + outlets + "\n";
  report += "reaches flipped: " + std::to_string(orientation.flipped()) + " of " +
            std::to_string(topology.arc_id.size()) + "\n";
  if (by_elevation) {
    report +=
        "level reaches: " + counted_list(orientation.ties, topology, ", left as they were") + "\n";
  } else {
    report += "reaches no outlet reaches: " +
              counted_list(orientation.unreached, topology, ", left as they were") + "\n";
    report += "loops: " + std::to_string(orientation.loops) + "\n";
    report += "ties: " +
              counted_list(orientation.ties, topology,
                           ", each turned toward the end the search reached first") +
              "\n";
  }
  // The graph still holds the directions of the input, so the flips must be passed along for the
  // count to follow the new ones.
  report += "river systems: " + std::to_string(count_river_systems(graph, orientation.flip)) + "\n";
  std::cout << report << std::flush;
  // The flush above makes a failed write show in the stream's state now. The table is already
  // committed by then, and the message says so.
  if (!std::cout) {
    throw program_failure{
        "the oriented table is written, but not the report: standard output "
        "cannot be written"};
  }
  return 0;
}

// The form of command line that the options given call for.
const char* usage_for(int argc, char** argv) {
  // Looks just at which options are present, because netorient_main calls it before the command
  // line is checked. With no outlet option at all it falls back to the -a form.
  const CommandLine command_line(argc, argv);
  if (command_line.has("-e")) return kNetorientElevationUsage;
  if (command_line.has("-n")) {
    return command_line.has("-a") ? kNetorientArcNodeUsage : kNetorientNodeUsage;
  }
  return kNetorientArcUsage;
}

// Why the command line does not fit the form its options call for, or "":
// the outlets named no way, or by elevations and outlets at once, come
// first, before the form's own grammar.
std::string netorient_mismatch(int argc, char** argv) {
  const CommandLine command_line(argc, argv);
  // An option of no form, or a value before the options, is named first.
  const std::string unknown =
      command_line.mismatch("", "-t [...] -o [...] -a [...] -n [...] -e [...]");
  if (!unknown.empty()) return unknown;
  const bool outlets = command_line.has("-a") || command_line.has("-n");
  if (!outlets && !command_line.has("-e"))
    return "name the outlets: -a <outlet ARC_ID>, -n <outlet node>, or -e <FNODE_ elevation "
           "field> <TNODE_ elevation field>";
  if (outlets && command_line.has("-e"))
    return std::string("-e finds the outlets from elevations; leave out ") +
           (command_line.has("-a") ? "-a" : "-n");
  // By here exactly one way is chosen, outlets or elevations, so usage_for has a clear form to
  // pick. What remains, such as a missing -t, is left to this check.
  return command_line.mismatch(usage_for(argc, argv));
}

}  // namespace

int netorient_main(int argc, char** argv) {
  ProgramInfo info{"netorient", usage_for(argc, argv), kNetorientHelp, true};
  info.mismatch = netorient_mismatch;
  return run_program(argc, argv, info, run);
}
