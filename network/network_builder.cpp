#include "network/network_builder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>

namespace {

class UnionFind {
 public:
  explicit UnionFind(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int64_t find(int64_t a) {
    while (parent_[size_t(a)] != a) {
      parent_[size_t(a)] = parent_[size_t(parent_[size_t(a)])];
      a = parent_[size_t(a)];
    }
    return a;
  }
  // Joins the sets of a and b, the smaller root becoming the root of both.
  void join(int64_t a, int64_t b) {
    a = find(a);
    b = find(b);
    if (a < b) std::swap(a, b);
    parent_[size_t(a)] = b;
  }

 private:
  std::vector<int64_t> parent_;
};

// Square cells over the layer, each item filed under the cell of its point;
// every pair of items in one cell or in neighbouring cells is walked in one
// pass over the sorted cells.
class CellIndex {
 public:
  CellIndex(double x0, double y0, double size) : x0_(x0), y0_(y0), size_(size) {}
  int64_t cx(double x) const { return int64_t(std::floor((x - x0_) / size_)); }
  int64_t cy(double y) const { return int64_t(std::floor((y - y0_) / size_)); }
  void add(int64_t cx, int64_t cy, int64_t item) { entries_.push_back({key(cx, cy), item}); }
  // After the last add, before the walk.
  void seal() { std::sort(entries_.begin(), entries_.end()); }
  // Calls pair(a, b) once for each two items in one cell or in two cells
  // side by side (diagonals too), a before b in the order of the cells and
  // of the numbers. One pass over the entries, no search.
  template <class Pair>
  void each_neighbour_pair(Pair&& pair) const {
    const size_t n = entries_.size();
    size_t ahead = 0;  // the first entry at or after row cy - 1 of column cx + 1
    for (size_t i = 0, j; i < n; i = j) {
      const uint64_t k = entries_[i].first;
      for (j = i; j < n && entries_[j].first == k; ++j) {
      }
      auto with_cell = [&](size_t m) {
        for (size_t a = i; a < j; ++a) pair(entries_[a].second, entries_[m].second);
      };
      for (size_t a = i; a < j; ++a)
        for (size_t b = a + 1; b < j; ++b) pair(entries_[a].second, entries_[b].second);
      const int64_t cx = cell_x(k), cy = cell_y(k);
      for (size_t m = j; m < n && entries_[m].first == key(cx, cy + 1); ++m) with_cell(m);
      const uint64_t low = key(cx + 1, cy - 1), high = key(cx + 1, cy + 1);
      for (ahead = std::max(ahead, j); ahead < n && entries_[ahead].first < low; ++ahead) {
      }
      for (size_t m = ahead; m < n && entries_[m].first <= high; ++m) with_cell(m);
    }
  }

 private:
  // Keys in the order of the cells, column by column, negative numbers too.
  static uint64_t key(int64_t cx, int64_t cy) {
    return (uint64_t(uint32_t(int32_t(cx)) ^ kSign) << 32) | (uint32_t(int32_t(cy)) ^ kSign);
  }
  static int64_t cell_x(uint64_t k) { return int32_t(uint32_t(k >> 32) ^ kSign); }
  static int64_t cell_y(uint64_t k) { return int32_t(uint32_t(k) ^ kSign); }
  static constexpr uint32_t kSign = 0x80000000u;
  double x0_, y0_, size_;
  std::vector<std::pair<uint64_t, int64_t>> entries_;
};

// Boxes of items in a packed tree: the boxes sorted along a Hilbert curve
// through their centres, sixteen to a node, each node's box holding its
// children's. A search visits the items whose boxes meet a query box; its
// cost grows with the boxes met, not with the items in a region, so dense
// places (many lines meeting at one node) cost no more than their share.
// Boxes are kept as floats from an origin, rounded outward: a box found
// may miss the query by that rounding, never the other way.
class BoxTree {
 public:
  BoxTree(double x0, double y0, double x1, double y1) : x0_(x0), y0_(y0) {
    scale_x_ = x1 > x0 ? 65535 / (x1 - x0) : 0;
    scale_y_ = y1 > y0 ? 65535 / (y1 - y0) : 0;
  }
  void add(double ax, double ay, double bx, double by, int64_t item) {
    boxes_.push_back({down(std::min(ax, bx) - x0_), down(std::min(ay, by) - y0_),
                      up(std::max(ax, bx) - x0_), up(std::max(ay, by) - y0_)});
    items_.push_back(item);
  }
  // After the last add, before the first search.
  void seal() {
    const size_t n = boxes_.size();
    std::vector<std::pair<uint32_t, size_t>> order(n);
    for (size_t i = 0; i < n; ++i) {
      const Box& b = boxes_[i];
      order[i] = {hilbert(cell(scale_x_ * (double(b.x0) + double(b.x1)) / 2),
                          cell(scale_y_ * (double(b.y0) + double(b.y1)) / 2)),
                  i};
    }
    std::sort(order.begin(), order.end());
    std::vector<Box> boxes(n);
    std::vector<int64_t> items(n);
    for (size_t i = 0; i < n; ++i) {
      boxes[i] = boxes_[order[i].second];
      items[i] = items_[order[i].second];
    }
    boxes_ = std::move(boxes);
    items_ = std::move(items);
    // The levels above the items, each a node per sixteen boxes below.
    level_begin_ = {0};
    for (size_t begin = 0, end = n; end - begin > 1;) {
      for (size_t i = begin; i < end; i += kNode) {
        Box box = boxes_[i];
        for (size_t j = i + 1; j < std::min(end, i + kNode); ++j) {
          box.x0 = std::min(box.x0, boxes_[j].x0);
          box.y0 = std::min(box.y0, boxes_[j].y0);
          box.x1 = std::max(box.x1, boxes_[j].x1);
          box.y1 = std::max(box.y1, boxes_[j].y1);
        }
        boxes_.push_back(box);
      }
      level_begin_.push_back(end);
      begin = end;
      end = boxes_.size();
    }
    level_begin_.push_back(boxes_.size());
  }
  // Calls visit(item) for each item whose box meets [x0, x1] x [y0, y1]
  // (an item filed twice, twice).
  template <class Visit>
  void search(double x0, double y0, double x1, double y1, Visit&& visit) {
    if (boxes_.empty()) return;
    x0 -= x0_, x1 -= x0_, y0 -= y0_, y1 -= y0_;
    auto meets = [&](const Box& b) { return b.x0 <= x1 && b.x1 >= x0 && b.y0 <= y1 && b.y1 >= y0; };
    stack_.clear();
    const size_t top = level_begin_.size() - 2;
    for (size_t i = level_begin_[top]; i < level_begin_[top + 1]; ++i) {
      if (!meets(boxes_[i])) continue;
      if (top == 0) {
        visit(items_[i]);
      } else {
        stack_.push_back({top, i});
      }
    }
    // Nodes whose boxes meet the query; their children tested before they
    // are kept, the items of a node above the items visited at once.
    while (!stack_.empty()) {
      const auto [level, i] = stack_.back();
      stack_.pop_back();
      const size_t first = level_begin_[level - 1] + (i - level_begin_[level]) * kNode;
      const size_t last = std::min(level_begin_[level], first + kNode);
      for (size_t j = first; j < last; ++j) {
        if (!meets(boxes_[j])) continue;
        if (level == 1) {
          visit(items_[j]);
        } else {
          stack_.push_back({level - 1, j});
        }
      }
    }
  }

 private:
  struct Box {
    float x0, y0, x1, y1;
  };
  static constexpr size_t kNode = 16;
  static float down(double v) {
    float f = float(v);
    return double(f) > v ? std::nextafter(f, -INFINITY) : f;
  }
  static float up(double v) {
    float f = float(v);
    return double(f) < v ? std::nextafter(f, INFINITY) : f;
  }
  static uint32_t cell(double v) {
    return v >= 0 ? v <= 65535 ? uint32_t(v) : 65535u : 0u;  // NaN too to 0
  }
  // The place of cell (x, y) along a Hilbert curve through 65536 x 65536 cells.
  static uint32_t hilbert(uint32_t x, uint32_t y) {
    uint32_t d = 0;
    for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
      const uint32_t rx = (x & s) > 0, ry = (y & s) > 0;
      d += s * s * ((3 * rx) ^ ry);
      if (ry == 0) {
        if (rx == 1) {
          x = 65535 - x;
          y = 65535 - y;
        }
        std::swap(x, y);
      }
    }
    return d;
  }
  double x0_, y0_, scale_x_, scale_y_;
  std::vector<Box> boxes_;  // the items', then each level's above
  std::vector<int64_t> items_;
  std::vector<size_t> level_begin_;  // where each level starts in boxes_, and the end
  std::vector<std::pair<size_t, size_t>> stack_;
};

// Distance in metres between two nearby points in the local plane.
double near_distance(const GroundMetric& metric, double ax, double ay, double bx, double by) {
  const double kx = metric.metres_per_x((ay + by) / 2);
  return std::hypot((bx - ax) * kx, (by - ay) * metric.metres_per_y());
}

struct Split {
  int32_t part;
  int64_t point;  // the segment from this point to the next
  double t;       // where along it
  int32_t node;
  bool operator<(const Split& o) const {
    return std::tie(part, point, t, node) < std::tie(o.part, o.point, o.t, o.node);
  }
};

// The layer's extent and the search radii in its units: never less than
// the metres asked for anywhere in the layer.
struct SearchFrame {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double tolerance = 0;       // metres
  double reach = 0;           // how far near misses are looked for, metres
  double per_unit_least = 0;  // the fewest metres per coordinate unit anywhere
  double reach_units = 0;     // reach in coordinate units
  double min_cell = 0;        // cells never so small that their numbers overflow
};

SearchFrame search_frame(const LineParts& in, const GroundMetric& metric, double tolerance) {
  SearchFrame frame;
  frame.tolerance = tolerance;
  frame.reach = near_miss_radius(tolerance);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, widest_y = 0;
  for (size_t i = 0; i < in.x.size(); ++i) {
    x0 = std::min(x0, in.x[i]);
    x1 = std::max(x1, in.x[i]);
    y0 = std::min(y0, in.y[i]);
    y1 = std::max(y1, in.y[i]);
    widest_y = std::max(widest_y, std::fabs(in.y[i]));
  }
  if (in.x.empty()) x0 = y0 = x1 = y1 = 0;
  frame.x0 = x0, frame.y0 = y0, frame.x1 = x1, frame.y1 = y1;
  const double extent = std::max({x1 - x0, y1 - y0, 1e-9});
  const double per_x_least = std::max(
      metric.metres_per_x(std::min(widest_y, metric.is_geographic() ? 89.0 : widest_y)), 1e-12);
  frame.per_unit_least = std::min(per_x_least, metric.metres_per_y());
  frame.reach_units = frame.reach / frame.per_unit_least;
  frame.min_cell = extent / 1e9;
  return frame;
}

// Parts left out: fewer than two points, or no length; a finding each.
// Returns per part whether it is kept.
std::vector<uint8_t> kept_parts(const LineParts& in, std::vector<Finding>& findings) {
  const int32_t parts = in.size();
  std::vector<uint8_t> kept(size_t(parts), 1);
  for (int32_t p = 0; p < parts; ++p) {
    const int64_t b = in.begin(p), n = in.end(p) - b;
    bool moves = false;
    for (int64_t i = b + 1; i < b + n && !moves; ++i) {
      moves = in.x[size_t(i)] != in.x[size_t(b)] || in.y[size_t(i)] != in.y[size_t(b)];
    }
    if (!moves) {
      kept[size_t(p)] = 0;
      const double x = n > 0 ? in.x[size_t(b)] : 0, y = n > 0 ? in.y[size_t(b)] : 0;
      findings.push_back({FindingKind::kZeroLength, x, y, {in.feature[size_t(p)]}, 0});
    }
  }
  return kept;
}

// End e of the parts: 2p the first point of part p, 2p + 1 its last; the
// point's index.
size_t end_point(const LineParts& in, int64_t e) {
  const int32_t p = int32_t(e / 2);
  return size_t(e % 2 == 0 ? in.begin(p) : in.end(p) - 1);
}

// Two ends of different parts within reach of each other, metres apart.
struct EndPair {
  int64_t a, b;
  double distance;
};

// The ends of the kept parts in nodes: a set per node, a ring through the
// ends of each node, and their number at its root.
class EndNodes {
 public:
  explicit EndNodes(int64_t ends)
      : same_node_(size_t(ends)), next_end_(size_t(ends)), ends_at_(size_t(ends), 1) {
    std::iota(next_end_.begin(), next_end_.end(), 0);
  }
  int64_t root(int64_t e) { return same_node_.find(e); }
  void join(int64_t a, int64_t b) {
    a = same_node_.find(a);
    b = same_node_.find(b);
    if (a == b) return;
    std::swap(next_end_[size_t(a)], next_end_[size_t(b)]);
    same_node_.join(a, b);
    ends_at_[size_t(std::min(a, b))] = ends_at_[size_t(a)] + ends_at_[size_t(b)];
  }
  // Whether the nodes of roots a and b hold the two ends of one part.
  bool share_a_part(int64_t a, int64_t b) {
    if (ends_at_[size_t(a)] > ends_at_[size_t(b)]) std::swap(a, b);
    int64_t e = a;
    do {
      if (same_node_.find(e ^ 1) == b) return true;
      e = next_end_[size_t(e)];
    } while (e != a);
    return false;
  }

 private:
  UnionFind same_node_;
  std::vector<int64_t> next_end_;
  std::vector<int64_t> ends_at_;
};

// Joins the ends at one place; returns the first end at each place, in
// input order.
std::vector<int64_t> join_ends_at_one_place(const LineParts& in, const std::vector<uint8_t>& kept,
                                            EndNodes& nodes) {
  const int64_t ends = int64_t(in.size()) * 2;
  std::vector<int64_t> places;
  std::vector<int64_t> order;
  for (int64_t e = 0; e < ends; ++e)
    if (kept[size_t(e / 2)]) order.push_back(e);
  auto at = [&](int64_t e) {
    return std::make_tuple(in.x[end_point(in, e)], in.y[end_point(in, e)], e);
  };
  std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return at(a) < at(b); });
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t p = end_point(in, order[i]);
    if (i > 0 && in.x[p] == in.x[end_point(in, order[i - 1])] &&
        in.y[p] == in.y[end_point(in, order[i - 1])]) {
      nodes.join(order[i], places.back());
    } else {
      places.push_back(order[i]);
    }
  }
  return places;
}

// The places of different parts within reach of each other, by their ends.
std::vector<EndPair> near_places(const LineParts& in, const GroundMetric& metric,
                                 const SearchFrame& frame, const std::vector<int64_t>& places) {
  std::vector<EndPair> near_pairs;
  CellIndex cells(frame.x0, frame.y0, std::max(frame.reach_units, frame.min_cell));
  for (int64_t e : places) {
    const size_t i = end_point(in, e);
    cells.add(cells.cx(in.x[i]), cells.cy(in.y[i]), e);
  }
  cells.seal();
  cells.each_neighbour_pair([&](int64_t e, int64_t f) {
    if (e / 2 == f / 2) return;  // a part's own ends are never paired
    if (f < e) std::swap(e, f);
    const size_t i = end_point(in, e), j = end_point(in, f);
    const double d = near_distance(metric, in.x[i], in.y[i], in.x[j], in.y[j]);
    if (d <= frame.reach) near_pairs.push_back({e, f, d});
  });
  std::sort(near_pairs.begin(), near_pairs.end(), [](const EndPair& a, const EndPair& b) {
    return std::tie(a.a, a.b) < std::tie(b.a, b.b);
  });
  return near_pairs;
}

// Joins the pairs within the tolerance, the nearest first, unless that
// would bring a part's two ends onto one node.
void join_within_tolerance(const std::vector<EndPair>& near_pairs, double tolerance,
                           EndNodes& nodes) {
  std::vector<EndPair> joins;
  for (const EndPair& pair : near_pairs)
    if (pair.distance <= tolerance) joins.push_back(pair);
  std::sort(joins.begin(), joins.end(), [](const EndPair& a, const EndPair& b) {
    return std::tie(a.distance, a.a, a.b) < std::tie(b.distance, b.a, b.b);
  });
  std::set<std::pair<int64_t, int64_t>> refused;  // nodes that hold a part's two ends
  for (const EndPair& pair : joins) {
    const int64_t a = nodes.root(pair.a), b = nodes.root(pair.b);
    if (a == b || refused.count(std::minmax(a, b))) continue;
    if (nodes.share_a_part(a, b)) {
      refused.insert(std::minmax(a, b));
      continue;
    }
    nodes.join(a, b);
  }
}

// What joining the ends gives the later phases.
struct JoinedEnds {
  std::vector<int32_t> node_of_end;  // per end; -1 for the ends of parts left out
  std::vector<int32_t> degree;       // per node: the ends at it
  // Near misses of ends, by finding, and their nodes: those of the two ends
  // of one reach (a piece of a part split in between) are dropped once the
  // reaches are cut.
  std::vector<std::pair<size_t, std::pair<int32_t, int32_t>>> end_misses;
};

// Phase 1. Ends at one place share a node; ends of different parts within
// the tolerance are joined, the nearest first, unless that would bring a
// part's two ends onto one node. The nodes go to net, numbered in the order
// of their first end, and the joined ends and near misses of ends to its
// findings.
JoinedEnds join_ends(const LineParts& in, const std::vector<uint8_t>& kept,
                     const GroundMetric& metric, const SearchFrame& frame, BuiltNetwork& net) {
  const int64_t ends = int64_t(in.size()) * 2;
  EndNodes nodes(ends);
  const std::vector<int64_t> places = join_ends_at_one_place(in, kept, nodes);
  const std::vector<EndPair> near_pairs = near_places(in, metric, frame, places);
  join_within_tolerance(near_pairs, frame.tolerance, nodes);

  JoinedEnds joined_ends;
  std::vector<int32_t>& node_of_end = joined_ends.node_of_end;
  node_of_end.assign(size_t(ends), -1);
  for (int64_t e = 0; e < ends; ++e) {
    if (!kept[size_t(e / 2)]) continue;
    const int64_t root = nodes.root(e);
    if (root == e) {
      node_of_end[size_t(e)] = int32_t(net.node_x.size());
      net.node_x.push_back(in.x[end_point(in, e)]);
      net.node_y.push_back(in.y[end_point(in, e)]);
      joined_ends.degree.push_back(0);
    } else {
      node_of_end[size_t(e)] = node_of_end[size_t(root)];
    }
    ++joined_ends.degree[size_t(node_of_end[size_t(e)])];
  }
  auto feature_of_end = [&](int64_t e) { return in.feature[size_t(e / 2)]; };
  // A finding per two places within the tolerance on one node. Near misses:
  // one per two nodes, the first two of their places, where the one is the
  // other's nearest node left apart (so that a crowd of ends gives a few
  // near misses each, not one per pair).
  std::vector<double> nearest_apart(net.node_x.size(), INFINITY);
  for (const EndPair& pair : near_pairs) {
    const int32_t a = node_of_end[size_t(pair.a)], b = node_of_end[size_t(pair.b)];
    if (a == b) continue;
    nearest_apart[size_t(a)] = std::min(nearest_apart[size_t(a)], pair.distance);
    nearest_apart[size_t(b)] = std::min(nearest_apart[size_t(b)], pair.distance);
  }
  std::set<std::pair<int32_t, int32_t>> missed;
  for (const EndPair& pair : near_pairs) {
    const size_t j = end_point(in, pair.b);
    const int32_t a = node_of_end[size_t(pair.a)], b = node_of_end[size_t(pair.b)];
    const bool joined = a == b;
    if (joined && pair.distance > frame.tolerance) continue;  // joined through others
    if (!joined) {
      if (pair.distance > nearest_apart[size_t(a)] && pair.distance > nearest_apart[size_t(b)])
        continue;
      if (!missed.insert(std::minmax(a, b)).second) continue;
      joined_ends.end_misses.push_back({net.findings.size(), std::minmax(a, b)});
    }
    net.findings.push_back({joined ? FindingKind::kJoined : FindingKind::kNearMiss,
                            in.x[j],
                            in.y[j],
                            {feature_of_end(pair.a), feature_of_end(pair.b)},
                            pair.distance});
  }
  return joined_ends;
}

// The segments of the kept parts in a box tree, by their first point, and
// per point the part of the segment it begins (-1 for none).
struct SegmentIndex {
  BoxTree boxes;
  std::vector<int32_t> part_of_point;
};

SegmentIndex index_segments(const LineParts& in, const std::vector<uint8_t>& kept,
                            const SearchFrame& frame) {
  SegmentIndex index{BoxTree(frame.x0, frame.y0, frame.x1, frame.y1),
                     std::vector<int32_t>(in.x.size(), -1)};
  std::vector<int32_t>& part_of_point = index.part_of_point;
  double segment_extent = 0;
  int64_t segments = 0;
  for (int32_t p = 0; p < in.size(); ++p) {
    if (!kept[size_t(p)]) continue;
    for (int64_t i = in.begin(p); i + 1 < in.end(p); ++i) {
      part_of_point[size_t(i)] = p;
      segment_extent += std::max(std::fabs(in.x[size_t(i + 1)] - in.x[size_t(i)]),
                                 std::fabs(in.y[size_t(i + 1)] - in.y[size_t(i)]));
      ++segments;
    }
  }
  // Long segments are filed piece by piece, each piece no longer than
  // the mean segment, so that a long diagonal is found only near itself.
  const double piece = std::max(
      {frame.reach_units, segments > 0 ? segment_extent / double(segments) : 0.0, frame.min_cell});
  for (size_t i = 0; i + 1 < in.x.size(); ++i) {
    if (part_of_point[i] < 0) continue;
    const double dx = in.x[i + 1] - in.x[i], dy = in.y[i + 1] - in.y[i];
    const int64_t pieces =
        std::max<int64_t>(1, int64_t(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / piece)));
    for (int64_t k = 0; k < pieces; ++k) {
      const double t0 = double(k) / double(pieces), t1 = double(k + 1) / double(pieces);
      index.boxes.add(in.x[i] + t0 * dx, in.y[i] + t0 * dy,
                      k + 1 == pieces ? in.x[i + 1] : in.x[i] + t1 * dx,
                      k + 1 == pieces ? in.y[i + 1] : in.y[i] + t1 * dy, int64_t(i));
    }
  }
  index.boxes.seal();
  return index;
}

// The parts with an end at each node, one after the other: those of node n
// at [first[n], first[n + 1]) of part.
struct PartsAtNodes {
  std::vector<int64_t> first;
  std::vector<int32_t> part;
};

PartsAtNodes parts_at_nodes(const std::vector<int32_t>& node_of_end, int32_t nodes) {
  const int64_t ends = int64_t(node_of_end.size());
  PartsAtNodes at;
  at.first.assign(size_t(nodes) + 1, 0);
  for (int64_t e = 0; e < ends; ++e)
    if (node_of_end[size_t(e)] >= 0) ++at.first[size_t(node_of_end[size_t(e)]) + 1];
  for (size_t n = 0; n < size_t(nodes); ++n) at.first[n + 1] += at.first[n];
  at.part.resize(size_t(at.first.back()));
  std::vector<int64_t> fill(at.first.begin(), at.first.end() - 1);
  for (int64_t e = 0; e < ends; ++e)
    if (node_of_end[size_t(e)] >= 0)
      at.part[size_t(fill[size_t(node_of_end[size_t(e)])]++)] = int32_t(e / 2);
  return at;
}

// The nearest point of each part near a node, looked for from one node
// after the other.
class NearestParts {
 public:
  struct Nearest {
    int32_t part;
    int64_t point;  // the segment from this point to the next
    double t;       // where along it
    double distance;
  };
  std::vector<Nearest> found;  // since start, in the order first found

  NearestParts(const LineParts& in, const GroundMetric& metric, SegmentIndex& segments)
      : in_(in),
        metric_(metric),
        segments_(segments),
        own_at_(size_t(in.size()), -1),
        seen_from_(size_t(in.size()), -1),
        slot_(size_t(in.size()), -1) {}
  // Looks from node n at (px, py), the parts [own_begin, own_end) ending
  // there; found cleared. REQUIRES: n above the node of the last start.
  void start(int32_t n, double px, double py, const int32_t* own_begin, const int32_t* own_end) {
    n_ = n, px_ = px, py_ = py;
    for (const int32_t* p = own_begin; p < own_end; ++p) own_at_[size_t(*p)] = n;
    found.clear();
  }
  // Adds to found the nearest point of each part within radius metres
  // (units in the layer's) that does not end at the node.
  void gather(double radius, double units) {
    segments_.boxes.search(px_ - units, py_ - units, px_ + units, py_ + units, [&](int64_t i) {
      const int32_t q = segments_.part_of_point[size_t(i)];
      if (own_at_[size_t(q)] == n_) return;
      double t = 0;
      const double d = metric_.to_segment(px_, py_, in_.x[size_t(i)], in_.y[size_t(i)],
                                          in_.x[size_t(i + 1)], in_.y[size_t(i + 1)], &t);
      if (d > radius) return;
      if (seen_from_[size_t(q)] != n_) {
        seen_from_[size_t(q)] = n_;
        slot_[size_t(q)] = int32_t(found.size());
        found.push_back({q, i, t, d});
        return;
      }
      Nearest& k = found[size_t(slot_[size_t(q)])];
      if (d < k.distance || (d == k.distance && (i < k.point || (i == k.point && t < k.t))))
        k = {q, i, t, d};
    });
  }
  void sort_by_part() {
    std::sort(found.begin(), found.end(),
              [](const Nearest& a, const Nearest& b) { return a.part < b.part; });
  }

 private:
  const LineParts& in_;
  const GroundMetric& metric_;
  SegmentIndex& segments_;
  // Per part: the last node it ends at, the last node it was seen from (at
  // that node, or near it), and its place in found.
  std::vector<int32_t> own_at_, seen_from_, slot_;
  int32_t n_ = -1;
  double px_ = 0, py_ = 0;
};

// Phase 2. Nodes on other parts' interiors split those parts (the node
// moved onto the part, an end on a line found); a free end that splits
// nothing is measured to the nearest other line within the gap search
// radius, and is a near miss of the nearest interior within reach. Returns
// the splits in the order of the parts and their points.
std::vector<Split> split_at_nodes(const LineParts& in, const std::vector<uint8_t>& kept,
                                  const GroundMetric& metric, const SearchFrame& frame,
                                  const JoinedEnds& joined, BuiltNetwork& net) {
  const double tolerance = frame.tolerance, reach = frame.reach;
  std::vector<Split> splits;
  SegmentIndex segments = index_segments(in, kept, frame);
  const PartsAtNodes at = parts_at_nodes(joined.node_of_end, net.node_count());

  NearestParts near(in, metric, segments);
  const std::vector<NearestParts::Nearest>& nearest = near.found;
  const double gap_units = std::max(reach, kGapSearchMetres) / frame.per_unit_least;
  for (int32_t n = 0; n < net.node_count(); ++n) {
    const double px = net.node_x[size_t(n)], py = net.node_y[size_t(n)];
    const int64_t own_begin = at.first[size_t(n)], own_end = at.first[size_t(n) + 1];
    near.start(n, px, py, at.part.data() + own_begin, at.part.data() + own_end);
    const bool free_end = joined.degree[size_t(n)] == 1;
    near.gather(reach, frame.reach_units);
    // A free end with no line within reach: its gap farther out.
    if (free_end && nearest.empty() && gap_units > frame.reach_units) {
      near.gather(kGapSearchMetres, gap_units);
    }
    near.sort_by_part();
    bool split_here = false;
    double gap = INFINITY;
    int32_t gap_part = -1;
    // A free end's nearest interior within reach, when it splits nothing.
    int32_t missed_part = -1;
    double missed_distance = INFINITY;
    // The lines at this node, then part.
    auto lines_at = [&](int32_t part) {
      std::vector<int32_t> features;
      for (int64_t o = own_begin; o < own_end; ++o)
        features.push_back(in.feature[size_t(at.part[size_t(o)])]);
      features.push_back(in.feature[size_t(part)]);
      return features;
    };
    for (const NearestParts::Nearest& k : nearest) {
      if (k.distance < gap) gap = k.distance, gap_part = k.part;
      if (k.distance > reach) continue;
      const size_t i = size_t(k.point);
      const double qx = in.x[i] + k.t * (in.x[i + 1] - in.x[i]);
      const double qy = in.y[i] + k.t * (in.y[i + 1] - in.y[i]);
      const size_t b = size_t(in.begin(k.part)), e = size_t(in.end(k.part) - 1);
      // Near one of the part's own ends: a matter of joining ends.
      if (near_distance(metric, qx, qy, in.x[b], in.y[b]) <= tolerance ||
          near_distance(metric, qx, qy, in.x[e], in.y[e]) <= tolerance) {
        continue;
      }
      if (k.distance <= tolerance) {
        splits.push_back({k.part, k.point, k.t, n});
        split_here = true;
        net.node_x[size_t(n)] = qx;
        net.node_y[size_t(n)] = qy;
        net.findings.push_back({FindingKind::kEndOnLine, qx, qy, lines_at(k.part), k.distance});
      } else if (free_end && k.distance < missed_distance) {
        missed_part = k.part;
        missed_distance = k.distance;
      }
    }
    if (!split_here && missed_part >= 0) {
      net.findings.push_back(
          {FindingKind::kNearMiss, px, py, lines_at(missed_part), missed_distance});
    }
    if (free_end && !split_here) {
      ++net.free_ends;
      if (gap_part >= 0) net.gaps.push_back({n, gap_part, gap});
    }
  }
  std::sort(splits.begin(), splits.end());
  return splits;
}

// Phase 3. The reaches: each kept part cut at its splits, ends on their
// nodes.
void cut_reaches(const LineParts& in, const std::vector<uint8_t>& kept,
                 const std::vector<int32_t>& node_of_end, const std::vector<Split>& splits,
                 BuiltNetwork& net) {
  const bool z = in.has_z();
  auto begin_reach = [&](int32_t p, int32_t from) {
    net.lines.begin_part(in.feature[size_t(p)]);
    net.part.push_back(p);
    net.from.push_back(from);
  };
  auto add = [&](double x, double y, double pz) {
    const int64_t b = net.lines.begin(net.lines.size() - 1);
    if (int64_t(net.lines.x.size()) > b && net.lines.x.back() == x && net.lines.y.back() == y)
      return;
    if (z) {
      net.lines.add_point(x, y, pz);
    } else {
      net.lines.add_point(x, y);
    }
  };
  auto end_reach = [&](int32_t to) {
    net.to.push_back(to);
    // The ends on their nodes.
    const int32_t r = net.lines.size() - 1;
    const size_t b = size_t(net.lines.begin(r)), e = size_t(net.lines.end(r) - 1);
    net.lines.x[b] = net.node_x[size_t(net.from.back())];
    net.lines.y[b] = net.node_y[size_t(net.from.back())];
    net.lines.x[e] = net.node_x[size_t(to)];
    net.lines.y[e] = net.node_y[size_t(to)];
    if (e == b) {  // a piece of one point: give it its second end
      if (z) {
        net.lines.add_point(net.node_x[size_t(to)], net.node_y[size_t(to)], net.lines.z.back());
      } else {
        net.lines.add_point(net.node_x[size_t(to)], net.node_y[size_t(to)]);
      }
    }
  };
  auto split = splits.begin();
  for (int32_t p = 0; p < in.size(); ++p) {
    if (!kept[size_t(p)]) continue;
    const int64_t b = in.begin(p), e = in.end(p);
    auto zv = [&](int64_t i) { return z ? in.z[size_t(i)] : 0.0; };
    begin_reach(p, node_of_end[size_t(2 * int64_t(p))]);
    add(in.x[size_t(b)], in.y[size_t(b)], zv(b));
    for (int64_t i = b; i + 1 < e; ++i) {
      for (; split != splits.end() && split->part == p && split->point == i; ++split) {
        const double t = split->t;
        const double qx = in.x[size_t(i)] + t * (in.x[size_t(i + 1)] - in.x[size_t(i)]);
        const double qy = in.y[size_t(i)] + t * (in.y[size_t(i + 1)] - in.y[size_t(i)]);
        const double qz = zv(i) + t * (zv(i + 1) - zv(i));
        add(qx, qy, qz);
        end_reach(split->node);
        begin_reach(p, split->node);
        add(qx, qy, qz);
      }
      add(in.x[size_t(i + 1)], in.y[size_t(i + 1)], zv(i + 1));
    }
    end_reach(node_of_end[size_t(2 * int64_t(p) + 1)]);
  }
}

// Drops the near misses of the two ends of one reach: ends joined already
// by it.
void drop_misses_of_reach_ends(const JoinedEnds& joined, BuiltNetwork& net) {
  if (joined.end_misses.empty()) return;
  std::set<std::pair<int32_t, int32_t>> reach_ends;
  for (int32_t r = 0; r < net.reach_count(); ++r)
    reach_ends.insert(std::minmax(net.from[size_t(r)], net.to[size_t(r)]));
  std::vector<uint8_t> drop(net.findings.size(), 0);
  for (const auto& [finding, nodes] : joined.end_misses)
    drop[finding] = reach_ends.count(nodes) > 0;
  size_t kept_findings = 0;
  for (size_t f = 0; f < net.findings.size(); ++f)
    if (!drop[f]) {
      if (kept_findings != f) net.findings[kept_findings] = std::move(net.findings[f]);
      ++kept_findings;
    }
  net.findings.resize(kept_findings);
}

// Phase 4. Duplicates: the same points, forward or backward, as an earlier
// part.
void find_duplicates(const LineParts& in, const std::vector<uint8_t>& kept,
                     std::vector<Finding>& findings) {
  auto same = [&](int32_t p, int32_t q, bool backward) {
    const int64_t n = in.end(p) - in.begin(p);
    if (in.end(q) - in.begin(q) != n) return false;
    for (int64_t k = 0; k < n; ++k) {
      const size_t i = size_t(in.begin(p) + k);
      const size_t j = size_t(backward ? in.end(q) - 1 - k : in.begin(q) + k);
      if (in.x[i] != in.x[j] || in.y[i] != in.y[j]) return false;
    }
    return true;
  };
  // A hash of the points that does not depend on their order along the line.
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  for (int32_t p = 0; p < in.size(); ++p) {
    if (!kept[size_t(p)]) continue;
    uint64_t h = uint64_t(in.end(p) - in.begin(p));
    for (int64_t i = in.begin(p); i < in.end(p); ++i) {
      uint64_t bits[2];
      std::memcpy(&bits[0], &in.x[size_t(i)], 8);
      std::memcpy(&bits[1], &in.y[size_t(i)], 8);
      uint64_t v = bits[0] * 0x9E3779B97F4A7C15ull ^ (bits[1] + 0x632BE59BD9B4E019ull);
      v ^= v >> 31;
      v *= 0xBF58476D1CE4E5B9ull;
      h += v ^ (v >> 29);
    }
    keyed.push_back({h, p});
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 1; i < keyed.size(); ++i) {
    const int32_t p = keyed[i].second;
    for (size_t j = i; j > 0 && keyed[j - 1].first == keyed[i].first; --j) {
      const int32_t q = keyed[j - 1].second;
      if (!same(p, q, false) && !same(p, q, true)) continue;
      findings.push_back({FindingKind::kDuplicate,
                          in.x[size_t(in.begin(p))],
                          in.y[size_t(in.begin(p))],
                          {in.feature[size_t(q)], in.feature[size_t(p)]},
                          -1});
      break;
    }
  }
}

}  // namespace

BuiltNetwork build_network(const LineParts& in, const GroundMetric& metric, double tolerance) {
  BuiltNetwork net;
  const std::vector<uint8_t> kept = kept_parts(in, net.findings);
  const SearchFrame frame = search_frame(in, metric, tolerance);
  const JoinedEnds joined = join_ends(in, kept, metric, frame, net);
  const std::vector<Split> splits = split_at_nodes(in, kept, metric, frame, joined, net);
  cut_reaches(in, kept, joined.node_of_end, splits, net);
  drop_misses_of_reach_ends(joined, net);
  find_duplicates(in, kept, net.findings);
  return net;
}

ToleranceHint tolerance_hint(const BuiltNetwork& net) {
  ToleranceHint hint;
  hint.free_ends = net.free_ends;
  // The connected parts: nodes joined by reaches.
  UnionFind joined{size_t(net.node_count())};
  int32_t parts = net.node_count();
  auto merge = [&](int32_t a, int32_t b) {
    if (joined.find(a) == joined.find(b)) return false;
    joined.join(a, b);
    --parts;
    return true;
  };
  std::vector<int32_t> node_of_part;  // per input part: a node of its reaches
  for (int32_t r = 0; r < net.reach_count(); ++r) {
    merge(net.from[size_t(r)], net.to[size_t(r)]);
    const size_t p = size_t(net.part[size_t(r)]);
    if (node_of_part.size() <= p) node_of_part.resize(p + 1, -1);
    if (node_of_part[p] < 0) node_of_part[p] = net.from[size_t(r)];
  }
  hint.parts_now = parts;
  std::vector<FreeEndGap> gaps = net.gaps;
  std::sort(gaps.begin(), gaps.end(), [](const FreeEndGap& a, const FreeEndGap& b) {
    return std::tie(a.distance, a.node) < std::tie(b.distance, b.node);
  });
  // The largest gap that joins two parts, per band.
  double last_merge[kGapStepCount];
  std::fill(last_merge, last_merge + kGapStepCount, -1.0);
  size_t g = 0;
  for (int k = 0; k < kGapStepCount; ++k) {
    for (; g < gaps.size() && gaps[g].distance <= kGapSteps[k]; ++g) {
      if (merge(gaps[g].node, node_of_part[size_t(gaps[g].part)])) last_merge[k] = gaps[g].distance;
    }
    hint.within[k] = int64_t(g);
    hint.parts_at[k] = parts;
  }
  int best = -1;
  int32_t best_fall = 0;
  for (int k = 0; k < kGapStepCount; ++k) {
    const int32_t fall = (k == 0 ? hint.parts_now : hint.parts_at[k - 1]) - hint.parts_at[k];
    if (fall > best_fall) best = k, best_fall = fall;
  }
  if (best < 0) return hint;
  double cm = std::round(last_merge[best] * 100);
  if (cm / 100 < last_merge[best]) cm += 1;
  hint.suggested = cm / 100;
  hint.suggested_joins =
      std::upper_bound(gaps.begin(), gaps.end(), hint.suggested,
                       [](double d, const FreeEndGap& a) { return d < a.distance; }) -
      gaps.begin();
  hint.suggested_parts = hint.parts_at[best];
  return hint;
}
