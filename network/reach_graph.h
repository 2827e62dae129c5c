// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// The reaches of a topology table as an undirected network: each reach joins
// the nodes at its two ends, whatever their FNODE_/TNODE_ order. netorient
// and netbuild search it from the outlets to decide which way every reach
// flows.
#ifndef NETWORK_REACH_GRAPH_H_
#define NETWORK_REACH_GRAPH_H_

#include <cstdint>
#include <vector>

class ReachGraph {
 public:
  // A reach at a node, and the node at its other end (the node itself for a
  // reach whose two ends are one node).
  struct Touch {
    int32_t reach;
    int32_t other;
  };

  // The network of reaches 0 to n-1 (table order), reach i joining the
  // nodes fnode[i] and tnode[i]. Nodes are numbered 0 to node_count()-1 in
  // ascending node value; node values compare as exact doubles (-0 equals
  // +0), and a NaN end joins nothing: it is a node of its own, numbered after
  // every other node. O(n). REQUIRES: fnode.size() == tnode.size() < 2^30.
  ReachGraph(const std::vector<double>& fnode, const std::vector<double>& tnode);

  int32_t reach_count() const { return int32_t(from_.size()); }
  int32_t node_count() const { return int32_t(value_.size()); }

  // The nodes at reach r's FNODE_ and TNODE_ ends.
  int32_t from(int32_t r) const { return from_[r]; }
  int32_t to(int32_t r) const { return to_[r]; }

  // The value of node n, as the table holds it.
  double value(int32_t n) const { return value_[n]; }

  // The node of that value, or -1 when no reach ends at it (always for NaN).
  int32_t find(double value) const;

  // The reaches that end at node n, each once per end there (so a reach
  // whose two ends are n comes twice), ascending.
  // Entry k of the whole list lies at position first(n) + i for the i-th
  // reach of node n, so that per-entry data can be kept beside it.
  const Touch* touching_begin(int32_t n) const { return touching_.data() + first_[n]; }
  const Touch* touching_end(int32_t n) const { return touching_.data() + first_[n + 1]; }
  const std::vector<Touch>& touching() const { return touching_; }
  int32_t first(int32_t n) const { return first_[n]; }
  int32_t degree(int32_t n) const { return first_[n + 1] - first_[n]; }

 private:
  std::vector<int32_t> from_, to_;  // per reach
  std::vector<double> value_;       // per node, ascending (NaN last)
  std::vector<int32_t> first_;      // per node, and one past the last
  std::vector<Touch> touching_;     // reaches by node, from first_[n]
};

#endif  // NETWORK_REACH_GRAPH_H_
