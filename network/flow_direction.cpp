/*
 * Treats the stream network as a graph to split it into connected parts, propose outlets for each
 * part and list what is notable about the flow. The part numbers from connected_parts index the
 * results of the three outlet functions, so those must get the parts of the same graph. Outlet
 * choices and a flip flag per reach then go into flow_findings, which uses graph node numbers
 * directly as indices into the network's node coordinates.
 */
#include "network/flow_direction.h"

#include <algorithm>
#include <numeric>

#include "network/orientation.h"

ReachGraph digitised_graph(const BuiltNetwork& network) {
  std::vector<double> from(network.from.begin(), network.from.end());
  std::vector<double> to(network.to.begin(), network.to.end());
  return ReachGraph(from, to);
}

NetworkParts connected_parts(const ReachGraph& graph) {
  NetworkParts parts;
  parts.of_node.assign(size_t(graph.node_count()), -1);
  std::vector<int32_t> stack;
  for (int32_t start = 0; start < graph.node_count(); ++start) {
    if (parts.of_node[size_t(start)] >= 0) continue;
    const int32_t part = parts.count++;
    // Nodes are marked when pushed, not when popped, so each enters the stack once even where
    // reaches form a loop. Parts are numbered in the order of their lowest node.
    parts.of_node[size_t(start)] = part;
    stack.push_back(start);
    while (!stack.empty()) {
      const int32_t n = stack.back();
      stack.pop_back();
      for (const auto* t = graph.touching_begin(n); t != graph.touching_end(n); ++t) {
        if (parts.of_node[size_t(t->other)] >= 0) continue;
        parts.of_node[size_t(t->other)] = part;
        stack.push_back(t->other);
      }
    }
  }
  return parts;
}

std::vector<std::vector<int32_t>> digitised_sinks(const ReachGraph& graph,
                                                  const NetworkParts& parts) {
  std::vector<uint8_t> starts(size_t(graph.node_count()), 0);
  for (int32_t r = 0; r < graph.reach_count(); ++r) starts[size_t(graph.from(r))] = 1;
  std::vector<std::vector<int32_t>> sinks(size_t(parts.count));
  for (int32_t n = 0; n < graph.node_count(); ++n) {
    // A sink is a node where no reach starts: with reaches 0 to 1 and 2 to 1, only node 1. A part
    // that is one closed ring has none, and its list stays empty.
    if (!starts[size_t(n)]) sinks[size_t(parts.of_node[size_t(n)])].push_back(n);
  }
  return sinks;
}

std::vector<int32_t> lowest_outlets(const ReachGraph& graph, const NetworkParts& parts,
                                    const std::vector<double>& elevation) {
  std::vector<int32_t> free_end(size_t(parts.count), -1), any(size_t(parts.count), -1);
  // b is -1 until a part has its first candidate. The strict comparison keeps the lower node
  // number when elevations are equal.
  auto lower = [&](int32_t a, int32_t b) {
    return b < 0 || elevation[size_t(a)] < elevation[size_t(b)];
  };
  for (int32_t n = 0; n < graph.node_count(); ++n) {
    const size_t part = size_t(parts.of_node[size_t(n)]);
    if (lower(n, any[part])) any[part] = n;
    if (graph.degree(n) == 1 && lower(n, free_end[part])) free_end[part] = n;
  }
  // A part without free ends, such as a ring, falls back to its lowest node of any degree.
  for (size_t p = 0; p < free_end.size(); ++p)
    if (free_end[p] < 0) free_end[p] = any[p];
  return free_end;
}

std::vector<int32_t> largest_area_outlets(const ReachGraph& graph, const NetworkParts& parts,
                                          const std::vector<double>& area) {
  std::vector<int32_t> largest(size_t(parts.count), -1);
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    // False only for NaN, so reaches of unknown area never compete; a part with no known area
    // keeps -1 as its outlet.
    if (!(area[size_t(r)] == area[size_t(r)])) continue;
    // Both ends of a reach lie in the same part, so looking up one is enough.
    int32_t& best = largest[size_t(parts.of_node[size_t(graph.from(r))])];
    if (best < 0 || area[size_t(r)] > area[size_t(best)]) best = r;
  }
  std::vector<int32_t> outlets(size_t(parts.count), -1);
  for (size_t p = 0; p < largest.size(); ++p)
    if (largest[p] >= 0) outlets[p] = outlet_end(graph, largest[p]);
  return outlets;
}

namespace {

// A point halfway along reach r's points (by count): where a finding about
// the reach as a whole is shown.
void middle(const BuiltNetwork& net, int32_t r, double* x, double* y) {
  const int64_t b = net.lines.begin(r), e = net.lines.end(r);
  // With 5 points this is the third; with 4 it is the second, which is then averaged with the
  // third.
  const size_t i = size_t(b + (e - b - 1) / 2);
  *x = net.lines.x[i];
  *y = net.lines.y[i];
  if ((e - b) % 2 == 0) {
    *x = (*x + net.lines.x[i + 1]) / 2;
    *y = (*y + net.lines.y[i + 1]) / 2;
  }
}

}  // namespace

std::vector<Finding> flow_findings(const BuiltNetwork& net, const ReachGraph& graph,
                                   const std::vector<uint8_t>& flip,
                                   const std::vector<int32_t>& outlets) {
  const size_t nodes = size_t(graph.node_count());
  // in and out follow the flow after flipping; the digitised pair ignores flip, because converging
  // ends are about how the lines were drawn.
  std::vector<std::vector<int32_t>> in(nodes), out(nodes), digitised_in(nodes);
  std::vector<uint8_t> digitised_out(nodes, 0);
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    const int32_t up = flip[size_t(r)] ? graph.to(r) : graph.from(r);
    const int32_t down = flip[size_t(r)] ? graph.from(r) : graph.to(r);
    in[size_t(down)].push_back(r);
    out[size_t(up)].push_back(r);
    digitised_in[size_t(graph.to(r))].push_back(r);
    digitised_out[size_t(graph.from(r))] = 1;
  }
  // Reaches that are parts of one feature repeat its number in the list.
  auto features = [&](const std::vector<int32_t>& reaches) {
    std::vector<int32_t> f;
    for (int32_t r : reaches) f.push_back(net.lines.feature[size_t(r)]);
    return f;
  };
  std::vector<Finding> findings;
  auto at_nodes = [&](FindingKind kind, const std::vector<std::vector<int32_t>>& lists,
                      size_t least, const std::vector<uint8_t>* none_out) {
    for (size_t n = 0; n < nodes; ++n) {
      if (lists[n].size() < least || (none_out && (*none_out)[n])) continue;
      findings.push_back({kind, net.node_x[n], net.node_y[n], features(lists[n]), -1});
    }
  };
  at_nodes(FindingKind::kManyInflows, in, 3, nullptr);
  at_nodes(FindingKind::kDivergence, out, 2, nullptr);

  // Loops: reaches whose ends are already joined by reaches before them.
  std::vector<int32_t> root(nodes);
  std::iota(root.begin(), root.end(), 0);
  // Union-find lookup that shortens the path as it climbs, so later lookups stay quick.
  auto find = [&](int32_t a) {
    while (root[size_t(a)] != a) a = root[size_t(a)] = root[size_t(root[size_t(a)])];
    return a;
  };
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    const int32_t a = find(graph.from(r)), b = find(graph.to(r));
    if (a != b) {
      // The smaller root wins. With reaches 0-1, 1-2 and 0-2, the first two merge all nodes under
      // root 0, so the third finds equal roots and is reported. Direction plays no part, so
      // flipping cannot change the loops found.
      root[size_t(std::max(a, b))] = std::min(a, b);
      continue;
    }
    Finding loop{FindingKind::kLoop, 0, 0, {net.lines.feature[size_t(r)]}, -1};
    middle(net, r, &loop.x, &loop.y);
    findings.push_back(loop);
  }

  at_nodes(FindingKind::kConverging, digitised_in, 2, &digitised_out);

  // Sorting a copy and dropping repeats gives one finding per outlet node, in node order.
  std::vector<int32_t> sorted(outlets);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (int32_t n : sorted) {
    // Parts for which no outlet was chosen carry -1.
    if (n < 0) continue;
    std::vector<int32_t> touching;
    // A reach with both ends at n is listed once if its two entries are adjacent, since only the
    // last one added is compared.
    for (const auto* t = graph.touching_begin(n); t != graph.touching_end(n); ++t)
      if (touching.empty() || touching.back() != t->reach) touching.push_back(t->reach);
    findings.push_back({FindingKind::kOutlet, net.node_x[size_t(n)], net.node_y[size_t(n)],
                        features(touching), -1});
  }
  return findings;
}
