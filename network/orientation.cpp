#include "network/orientation.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

int64_t Orientation::flipped() const { return std::count(flip.begin(), flip.end(), uint8_t{1}); }

Orientation orient_from_outlets(const ReachGraph& graph, const std::vector<double>& length,
                                const std::vector<int32_t>& outlets) {
  const int32_t nodes = graph.node_count();
  // A node's distance and its place in the settling order (-1 until it is
  // settled) side by side: the search reads both where it reads one.
  struct NodeState {
    double distance = std::numeric_limits<double>::infinity();
    int32_t settled = -1;
  };
  std::vector<NodeState> state(static_cast<size_t>(nodes));

  // Dijkstra with a lazy heap: a node may be queued more than once, only its
  // first (shortest) entry settles it. Pairs order by distance, then by node
  // number, which ascends with node value.
  using Entry = std::pair<double, int32_t>;
  std::vector<Entry> storage;
  storage.reserve(size_t(nodes));
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue(std::greater<Entry>(),
                                                                            std::move(storage));
  int64_t seeds = 0;
  for (int32_t node : outlets) {
    if (state[node].distance == 0) continue;
    state[node].distance = 0;
    queue.push({0.0, node});
    ++seeds;
  }
  // The length of each reach beside its entries in the touching lists, so
  // that the search reads a node's reaches from one stretch of memory.
  const std::vector<ReachGraph::Touch>& touching = graph.touching();
  std::vector<double> step(touching.size());
  for (size_t k = 0; k < touching.size(); ++k) step[k] = length[touching[k].reach];

  int32_t order = 0;
  while (!queue.empty()) {
    const auto [d, node] = queue.top();
    queue.pop();
    if (state[node].settled >= 0) continue;
    state[node].settled = order++;
    for (int32_t k = graph.first(node); k < graph.first(node + 1); ++k) {
      const int32_t other = touching[k].other;
      const double via = d + step[k];
      if (via < state[other].distance) {
        state[other].distance = via;
        queue.push({via, other});
      }
    }
  }

  Orientation result;
  const int32_t reaches = graph.reach_count();
  result.flip.assign(size_t(reaches), 0);
  int64_t reached = 0;
  for (int32_t r = 0; r < reaches; ++r) {
    const int32_t from = graph.from(r), to = graph.to(r);
    if (state[from].settled < 0) {  // then neither end was reached
      result.unreached.push_back(r);
      continue;
    }
    ++reached;
    if (from == to) continue;
    result.flip[r] = state[from].settled < state[to].settled;
    if (state[from].distance == state[to].distance) result.ties.push_back(r);
  }
  // Each settled node other than an outlet was reached over one reach of a
  // spanning forest; every other reached reach closes a loop (counting the
  // sea as one node joined to every outlet).
  result.loops = reached - (int64_t{order} - seeds);
  return result;
}

int32_t outlet_end(const ReachGraph& graph, int32_t r) {
  const int32_t from = graph.from(r), to = graph.to(r);
  // The reach's own ends at a node do not join it to another reach.
  const int32_t own = from == to ? 2 : 1;
  const bool from_free = graph.degree(from) == own;
  const bool to_free = graph.degree(to) == own;
  if (to_free) return to;
  if (from_free) return from;
  return -1;
}

Orientation orient_downhill(const std::vector<double>& fnode_elevation,
                            const std::vector<double>& tnode_elevation) {
  Orientation result;
  const auto reaches = int32_t(fnode_elevation.size());
  result.flip.assign(size_t(reaches), 0);
  for (int32_t r = 0; r < reaches; ++r) {
    result.flip[r] = fnode_elevation[r] < tnode_elevation[r];
    if (fnode_elevation[r] == tnode_elevation[r]) result.ties.push_back(r);
  }
  return result;
}

int64_t count_river_systems(const ReachGraph& graph, const std::vector<uint8_t>& flip) {
  std::vector<uint8_t> drained(size_t(graph.node_count()), 0);  // some reach leaves it
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    drained[flip[r] ? graph.to(r) : graph.from(r)] = 1;
  }
  int64_t systems = 0;
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    systems += !drained[flip[r] ? graph.from(r) : graph.to(r)];
  }
  return systems;
}
