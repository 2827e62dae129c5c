// basingen: writes a synthetic river basin as a topology table and a
// geomorphology table, for trying the models on networks of any size.
//
//   basingen -n <arcs> -seed <seed> -t <topology dbf> -g <geomorphology dbf>
//            [-l <stream lines gpkg or shp>]
//
// The network is a stretch of coast: a forest of dendritic trees, each a
// basin of 50 to 2,000 arcs draining to the sea, so that a larger request
// makes more basins rather than larger ones and the channels and the ways
// to the sea stay those of coastal rivers at every size. Each tree's
// confluence structure is a uniformly random binary tree of
// stream links (Rémy's algorithm), which gives the long main stems and many
// short tributaries of real networks; some links are then split into several
// arcs, as map breaks split reaches. Channel form follows the drainage area,
// taken as proportional to the channel length upstream: gradients fall and
// widths and depths grow downstream, and the median grain size follows the
// bed shear stress (depth × slope). Arcs are written in a shuffled order with
// shuffled node numbers, like a GIS export.
//
// With -l it also writes the stream lines as a GeoPackage or a shapefile (by
// the name's extension) in the layout's reference system, each arc
// as long as its LENGTH and joined to its neighbours at the nodes, laid out
// as a drainage pattern (shapes/dendritic_layout.h). The tables are the same
// with or without it.
//
// The output depends only on the arguments: the generator is a splitmix64
// sequence drawn in a fixed order.
#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "network/dendritic_layout.h"
#include "network/layer_error.h"
#include "program/program.h"
#include "random/splitmix64.h"
#include "reachcap/records.h"
#include "spawnrun/records.h"
#include "streamlayer/line_file.h"

// The text --help prints, made from man/basingen.1 when building.
extern const char kBasingenHelp[];

namespace {

const char kUsage[] =
    "\n\t-n <arcs>\n\t-seed <seed>\n\t-t <topology dbf>\n\t-g <geomorphology dbf>";
const char kOptional[] = "\n\t-l <stream lines gpkg or shp>";

// Identifiers must fit the 9-digit ARC_ID and node fields.
constexpr int64_t kMaxArcs = 99999999;
// Coastal basins, from a creek of a few kilometres to a river of some
// thousand square kilometres.
constexpr int64_t kMinBasinArcs = 50;
constexpr int64_t kMaxBasinArcs = 2000;
// Stream links per arc: the rest of the arcs come from splitting links.
constexpr double kArcsPerLink = 1.3;

// The basin's random numbers.
class Random : public SplitMix64 {
 public:
  using SplitMix64::SplitMix64;

  // Uniform in [0, n); n > 0. The bias of the modulus is below 2^-40 for
  // the sizes used here.
  int64_t below(int64_t n) { return int64_t(next() % uint64_t(n)); }

  // Standard normal (Box-Muller, one value per call).
  double normal() {
    const double u = 1.0 - uniform();  // (0, 1]
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
  }

  // Lognormal factor with median 1.
  double spread(double sigma) { return std::exp(sigma * normal()); }
};

double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Random permutation of 0 .. n-1 (Fisher-Yates).
std::vector<int32_t> permutation(int64_t n, Random& random) {
  std::vector<int32_t> p(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) p[size_t(i)] = int32_t(i);
  for (int64_t i = n - 1; i > 0; --i) std::swap(p[size_t(i)], p[size_t(random.below(i + 1))]);
  return p;
}

// The arcs of the network, indexed so that every arc comes after the arc it
// drains into.
struct Network {
  // Index of the arc each arc drains into; -1 - t for the outlet of tree t.
  std::vector<int32_t> downstream;
  int32_t outlets = 0;
};

// Splits n arcs into coastal basins, each draining to the sea through its own
// outlet. Basin sizes are spread evenly on a log scale from kMinBasinArcs to
// kMaxBasinArcs, whatever n: a large request makes more basins, not larger
// ones, so that channel form and the way to the sea stay those of a coastal
// region at every size. A remainder too small for a basin of its own joins
// the last basin.
std::vector<int64_t> tree_sizes(int64_t n, Random& random) {
  std::vector<int64_t> sizes;
  int64_t left = n;
  while (left > 0) {
    const double log_span = std::log(double(kMaxBasinArcs) / double(kMinBasinArcs));
    int64_t size = int64_t(double(kMinBasinArcs) * std::exp(log_span * random.uniform()));
    if (left - size < kMinBasinArcs) size = left;
    sizes.push_back(size);
    left -= size;
  }
  return sizes;
}

// Appends one tree of `arcs` arcs to network, draining to outlet `tree`.
// Work arrays are the caller's so that they are reused across trees.
void grow_tree(int64_t arcs, int32_t tree, Random& random, Network& network,
               std::vector<int32_t>& parent, std::vector<int32_t>& child,
               std::vector<int32_t>& segments, std::vector<int32_t>& queue) {
  // Rémy's algorithm: a uniformly random full binary tree of 2m - 1 links.
  // A new confluence takes the place of a random link, which becomes one of
  // its two upstream links, the other a new source link.
  const int64_t sources = std::max<int64_t>(1, int64_t((double(arcs) / kArcsPerLink + 1) / 2));
  const int64_t links = 2 * sources - 1;
  parent.assign(size_t(links), -1);
  child.assign(size_t(2 * links), -1);  // the two upstream links of a link
  int32_t root = 0;
  for (int64_t k = 1; k < sources; ++k) {
    const int32_t x = int32_t(random.below(2 * k - 1));
    const int32_t junction = int32_t(2 * k - 1);
    const int32_t source = int32_t(2 * k);
    const int32_t up = parent[size_t(x)];
    parent[size_t(junction)] = up;
    if (up < 0) {
      root = junction;
    } else {
      child[size_t(2 * up + (child[size_t(2 * up)] == x ? 0 : 1))] = junction;
    }
    const int side = int(random.next() >> 63);
    child[size_t(2 * junction + side)] = x;
    child[size_t(2 * junction + 1 - side)] = source;
    parent[size_t(x)] = junction;
    parent[size_t(source)] = junction;
  }

  // Split random links until the tree has its number of arcs.
  segments.assign(size_t(links), 1);
  for (int64_t extra = arcs - links; extra > 0; --extra) ++segments[size_t(random.below(links))];

  // Breadth first from the outlet link. A link's arcs form a chain, each
  // draining into the one below it; the lowest drains into the top arc of
  // the link below. `parent` now holds each link's top arc.
  queue.clear();
  queue.push_back(root);
  int32_t below_root = -1 - tree;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t link = queue[head];
    int32_t into = link == root ? below_root : parent[size_t(link)];
    for (int32_t s = 0; s < segments[size_t(link)]; ++s) {
      network.downstream.push_back(into);
      into = int32_t(network.downstream.size() - 1);
    }
    for (int side = 0; side < 2; ++side) {
      const int32_t up = child[size_t(2 * link + side)];
      if (up < 0) continue;
      parent[size_t(up)] = into;
      queue.push_back(up);
    }
  }
}

Network grow_network(int64_t n, Random& random) {
  Network network;
  network.downstream.reserve(size_t(n));
  std::vector<int32_t> parent, child, segments, queue;
  const std::vector<int64_t> sizes = tree_sizes(n, random);
  for (size_t t = 0; t < sizes.size(); ++t) {
    grow_tree(sizes[t], int32_t(t), random, network, parent, child, segments, queue);
  }
  network.outlets = int32_t(sizes.size());
  return network;
}

// Channel form of one arc from its drainage area (km²).
GeomorphologyRecord channel(double area, Random& random) {
  GeomorphologyRecord g;
  g.SLOPE = clamp(0.05 * std::pow(area, -0.45) * random.spread(0.5), 0.0001, 0.5);
  g.BF_WIDTH = 2.5 * std::pow(area, 0.45) * random.spread(0.15);
  g.BF_DEPTH = 0.3 * std::pow(area, 0.3) * random.spread(0.15);
  g.WB_WIDTH = g.BF_WIDTH * (0.6 + 0.2 * random.uniform());
  g.WB_DEPTH = g.BF_DEPTH * (0.45 + 0.15 * random.uniform());
  g.SL_WIDTH = g.WB_WIDTH * (0.55 + 0.2 * random.uniform());
  g.SL_DEPTH = g.WB_DEPTH * (0.5 + 0.2 * random.uniform());
  // Grain just mobile at bankfull: D50 ~ depth × slope / (1.65 × 0.06), mm.
  g.D50 = clamp(1000 * g.BF_DEPTH * g.SLOPE / 0.1 * random.spread(0.4), 0.1, 3000);
  return g;
}

// Writes the arcs' stream lines to the line file, in arc order, each tagged
// with the identifiers that the tables give it.
void write_lines(const Network& network, const std::vector<double>& length,
                 const std::vector<int32_t>& row_arc, const std::vector<int32_t>& node,
                 uint64_t seed, LineFileResult& line_file) {
  const size_t n = network.downstream.size();
  std::vector<int32_t> downstream(n);
  LineAttribute arc_id{"ARC_ID", 9, 0, std::vector<double>(n)};
  LineAttribute fnode{"FNODE_", 9, 0, std::vector<double>(n)};
  LineAttribute tnode{"TNODE_", 9, 0, std::vector<double>(n)};
  for (size_t r = 0; r < n; ++r) arc_id.values[size_t(row_arc[r])] = double(r + 1);
  for (size_t i = 0; i < n; ++i) {
    const int32_t d = network.downstream[i];
    downstream[i] = d >= 0 ? d : -1;
    fnode.values[i] = node[i] + 1.0;
    tnode.values[i] = (d >= 0 ? node[size_t(d)] : node[n - 1 - size_t(d)]) + 1.0;
  }
  const LineParts lines = lay_out_network(downstream, length, arc_id.values, seed);
  line_file.write(lines, {arc_id, fnode, tnode, LineAttribute{"LENGTH", 12, 3, length}});
}

void write_basin(int64_t n, uint64_t seed, const std::string& topology_path,
                 const std::string& geomorphology_path, const std::string& lines_path) {
  Random random(seed);
  const Network network = grow_network(n, random);

  // Arc lengths in metres, tens to thousands; then the channel length
  // upstream of each arc's lower end, accumulated from the sources down.
  std::vector<double> length(static_cast<size_t>(n));
  for (double& l : length) l = std::round(clamp(350 * random.spread(0.9), 15, 8000) * 1000) / 1000;
  std::vector<double> upstream(length);
  for (int64_t i = n - 1; i >= 0; --i) {
    const int32_t d = network.downstream[size_t(i)];
    if (d >= 0) upstream[size_t(d)] += upstream[size_t(i)];
  }

  // Row r of both tables holds arc row_arc[r] as ARC_ID r + 1. Node ids:
  // node[i] + 1 for the upper end of arc i, node[n + t] + 1 for the mouth of
  // outlet t.
  const std::vector<int32_t> row_arc = permutation(n, random);
  const std::vector<int32_t> node = permutation(n + network.outlets, random);

  // Every result is written aside and all are renamed into place together
  // at the end.
  StagedTable topology_result(topology_path);
  DBFTable& topology_table = topology_result.table();
  for (const DBFFieldDesc& field : topology_layout(false)) topology_table.add_field(field);
  TypedTable<TopologyRecord> topology(topology_table);
  StagedTable geomorphology_result(geomorphology_path);
  DBFTable& geomorphology_table = geomorphology_result.table();
  for (const DBFFieldDesc& field : geomorphology_layout(false)) {
    geomorphology_table.add_field(field);
  }
  TypedTable<GeomorphologyRecord> geomorphology(geomorphology_table);
  std::unique_ptr<LineFileResult> line_file;
  if (!lines_path.empty()) line_file = std::make_unique<LineFileResult>(lines_path, kLayoutEpsg);

  TopologyRecord t;
  for (int64_t r = 0; r < n; ++r) {
    const int32_t i = row_arc[size_t(r)];
    const int32_t d = network.downstream[size_t(i)];
    t.ARC_ID = double(r + 1);
    t.FNODE_ = node[size_t(i)] + 1.0;
    t.TNODE_ = (d >= 0 ? node[size_t(d)] : node[size_t(n - 1 - d)]) + 1.0;
    t.LENGTH = length[size_t(i)];
    topology.append(t);

    // Drainage area: a channel head drains about half a square kilometre,
    // and each 1.5 km of channel upstream adds one more.
    GeomorphologyRecord g = channel(0.5 + upstream[size_t(i)] / 1500, random);
    g.ARC_ID = t.ARC_ID;
    g.LENGTH = t.LENGTH;
    geomorphology.append(g);
  }
  topology.flush();
  geomorphology.flush();
  if (line_file) write_lines(network, length, row_arc, node, seed, *line_file);
  commit_all({&topology_result, &geomorphology_result},
             line_file ? line_file->files() : std::vector<ResultFile*>{});
}

// Reads the whole of text as a decimal number in [0, max]; false when it is
// not one.
bool read_whole_number(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const uint64_t digit = uint64_t(ch - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"basingen", kUsage, kBasingenHelp, true, kOptional};
  // GDAL's warnings are not the user's concern; its failures come back as
  // errors.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  return run_program<stream_layer_error>(argc, argv, info, [&](const CommandLine& command_line) {
    uint64_t arcs = 0, seed = 0;
    const std::string& n_text = command_line.first("-n");
    if (!read_whole_number(n_text, kMaxArcs, &arcs) || arcs == 0) {
      return report_failure(info, "-n takes a whole number of arcs from 1 to " +
                                      std::to_string(kMaxArcs) + ", not \"" + n_text + "\"");
    }
    const std::string& seed_text = command_line.first("-seed");
    if (!read_whole_number(seed_text, UINT64_MAX, &seed)) {
      return report_failure(info, "-seed takes a whole number from 0 to " +
                                      std::to_string(UINT64_MAX) + ", not \"" + seed_text + "\"");
    }
    const std::string lines_path = command_line.has("-l") ? command_line.first("-l") : "";
    // A shapefile's attribute table must not be one of the tables.
    std::vector<TablePath> results = {{"-t", command_line.first("-t")},
                                      {"-g", command_line.first("-g")}};
    if (!lines_path.empty()) {
      for (const std::string& member : line_file_members(lines_path))
        results.push_back({"-l", member});
    }
    check_result_paths({}, results);
    write_basin(int64_t(arcs), seed, command_line.first("-t"), command_line.first("-g"),
                lines_path);
    return 0;
  });
}
