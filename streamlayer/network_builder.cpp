#include "streamlayer/network_builder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Disjoint sets over 0 to n - 1, each number starting alone. Since join hangs the larger root
// under the smaller, a root is the smallest member of its set; the numbering of nodes below rests
// on that.
class UnionFind {
 public:
  explicit UnionFind(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int64_t find(int64_t a) {
    while (parent_[size_t(a)] != a) {
      // Points a at its grandparent on the way up, which shortens later searches without changing
      // the root: with 3 -> 2 -> 1 -> 0, find(3) leaves 3 pointing at 1 and returns 0.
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

// Square cells over the layer, each item filed under the cells it may be
// found from; a search looks in the one cell of its point, or every pair of
// items in neighbouring cells is walked in one pass. Items are visited
// in the order of their numbers within a cell.
class CellIndex {
 public:
  CellIndex(double x0, double y0, double size) : x0_(x0), y0_(y0), size_(size) {}
  int64_t cx(double x) const { return int64_t(std::floor((x - x0_) / size_)); }
  int64_t cy(double y) const { return int64_t(std::floor((y - y0_) / size_)); }
  void add(int64_t cx, int64_t cy, int64_t item) { entries_.push_back({key(cx, cy), item}); }
  // After the last add, before the first visit or walk; searched: whether
  // visit will be called.
  void seal(bool searched) {
    std::sort(entries_.begin(), entries_.end());
    if (!searched) return;
    // The first entry of each filled cell, found through a table of at
    // least twice as many slots as cells (open addressing; 0 an empty slot,
    // else the entry's number + 1). Beyond what a slot can number, the
    // cells are found by binary search.
    if (entries_.size() >= UINT32_MAX) return;
    size_t cells = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
      cells += i == 0 || entries_[i].first != entries_[i - 1].first;
    size_t slots = 16;
    while (slots < 2 * cells) slots *= 2;
    mask_ = slots - 1;
    slots_.assign(slots, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i > 0 && entries_[i].first == entries_[i - 1].first) continue;
      size_t s = hash(entries_[i].first) & mask_;
      while (slots_[s] != 0) s = (s + 1) & mask_;
      slots_[s] = uint32_t(i + 1);
    }
  }
  template <class Visit>
  void visit(int64_t cx, int64_t cy, Visit&& visit) const {
    const uint64_t k = key(cx, cy);
    auto it = entries_.end();
    if (slots_.empty()) {
      it = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(k, int64_t{-1}));
    } else {
      for (size_t s = hash(k) & mask_; slots_[s] != 0; s = (s + 1) & mask_) {
        if (entries_[slots_[s] - 1].first != k) continue;
        it = entries_.begin() + (slots_[s] - 1);
        break;
      }
    }
    for (; it != entries_.end() && it->first == k; ++it) visit(it->second);
  }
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
  static uint64_t hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    return k ^ (k >> 33);
  }
  double x0_, y0_, size_;
  std::vector<std::pair<uint64_t, int64_t>> entries_;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

// Distance in metres between two nearby points in the local plane.
double near_distance(const GroundMetric& metric, double ax, double ay, double bx, double by) {
  // The x scale may change with y, so it is taken midway between the points, which makes the
  // distance the same in both directions.
  const double kx = metric.metres_per_x((ay + by) / 2);
  return std::hypot((bx - ax) * kx, (by - ay) * metric.metres_per_y());
}

struct Split {
  int32_t part;
  int64_t point;  // the segment from this point to the next
  double t;       // where along it
  int32_t node;
  // The order in which the walk along the parts meets the splits; node comes last so that splits
  // at one place still have a fixed order.
  bool operator<(const Split& o) const {
    return std::tie(part, point, t, node) < std::tie(o.part, o.point, o.t, o.node);
  }
};

}  // namespace

BuiltNetwork build_network(const LineParts& in, const GroundMetric& metric, double tolerance) {
  BuiltNetwork net;
  const int32_t parts = in.size();
  const double reach = 5 * tolerance;  // how far near misses are looked for

  // Parts left out: fewer than two points, or no length.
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
      net.findings.push_back({FindingKind::kZeroLength, x, y, {in.feature[size_t(p)]}, 0});
    }
  }

  // The layer's extent and the cell size that finds every point within
  // reach of another in its own cell or the eight around it.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, widest_y = 0;
  for (size_t i = 0; i < in.x.size(); ++i) {
    x0 = std::min(x0, in.x[i]);
    x1 = std::max(x1, in.x[i]);
    y0 = std::min(y0, in.y[i]);
    y1 = std::max(y1, in.y[i]);
    widest_y = std::max(widest_y, std::fabs(in.y[i]));
  }
  if (in.x.empty()) x0 = y0 = x1 = y1 = 0;
  const double extent = std::max({x1 - x0, y1 - y0, 1e-9});
  const double per_x_least = std::max(
      metric.metres_per_x(std::min(widest_y, metric.is_geographic() ? 89.0 : widest_y)), 1e-12);
  const double reach_units = reach / std::min(per_x_least, metric.metres_per_y());
  // Cells never so small that their numbers overflow.
  const double min_cell = extent / 1e9;

  // 1. Ends within the tolerance share a node.
  const int64_t ends = int64_t(parts) * 2;
  auto end_point = [&](int64_t e) {
    const int32_t p = int32_t(e / 2);
    return size_t(e % 2 == 0 ? in.begin(p) : in.end(p) - 1);
  };
  UnionFind same_node{size_t(ends)};
  struct Pair {
    int64_t a, b;
    double distance;
  };
  std::vector<Pair> near_pairs;  // joined (distance > 0) or near misses
  if (tolerance == 0) {
    std::vector<int64_t> order;
    for (int64_t e = 0; e < ends; ++e)
      if (kept[size_t(e / 2)]) order.push_back(e);
    auto at = [&](int64_t e) { return std::make_pair(in.x[end_point(e)], in.y[end_point(e)]); };
    std::stable_sort(order.begin(), order.end(),
                     [&](int64_t a, int64_t b) { return at(a) < at(b); });
    for (size_t i = 1; i < order.size(); ++i)
      if (at(order[i]) == at(order[i - 1])) same_node.join(order[i], order[i - 1]);
  } else {
    CellIndex cells(x0, y0, std::max(reach_units, min_cell));
    for (int64_t e = 0; e < ends; ++e) {
      if (!kept[size_t(e / 2)]) continue;
      const size_t i = end_point(e);
      cells.add(cells.cx(in.x[i]), cells.cy(in.y[i]), e);
    }
    cells.seal(false);
    cells.each_neighbour_pair([&](int64_t e, int64_t f) {
      if (f < e) std::swap(e, f);
      const size_t i = end_point(e), j = end_point(f);
      const double d = near_distance(metric, in.x[i], in.y[i], in.x[j], in.y[j]);
      if (d <= tolerance) same_node.join(e, f);
      if (d > 0 && d <= reach) near_pairs.push_back({e, f, d});
    });
  }
  std::sort(near_pairs.begin(), near_pairs.end(),
            [](const Pair& a, const Pair& b) { return std::tie(a.a, a.b) < std::tie(b.a, b.b); });

  // Nodes numbered in the order of their first end.
  std::vector<int32_t> node_of_end(size_t(ends), -1);
  std::vector<int32_t> degree;
  for (int64_t e = 0; e < ends; ++e) {
    if (!kept[size_t(e / 2)]) continue;
    const int64_t root = same_node.find(e);
    if (root == e) {
      node_of_end[size_t(e)] = int32_t(net.node_x.size());
      net.node_x.push_back(in.x[end_point(e)]);
      net.node_y.push_back(in.y[end_point(e)]);
      degree.push_back(0);
    } else {
      node_of_end[size_t(e)] = node_of_end[size_t(root)];
    }
    ++degree[size_t(node_of_end[size_t(e)])];
  }
  auto feature_of_end = [&](int64_t e) { return in.feature[size_t(e / 2)]; };
  // One near miss per pair of nodes: the first pair of their ends.
  std::set<std::pair<int32_t, int32_t>> missed;
  for (const Pair& pair : near_pairs) {
    const size_t j = end_point(pair.b);
    const int32_t a = node_of_end[size_t(pair.a)], b = node_of_end[size_t(pair.b)];
    const bool joined = a == b;
    if (joined && pair.distance > tolerance) continue;  // joined through others
    if (!joined) {
      if (!missed.insert(std::minmax(a, b)).second) continue;
    }
    net.findings.push_back({joined ? FindingKind::kJoined : FindingKind::kNearMiss,
                            in.x[j],
                            in.y[j],
                            {feature_of_end(pair.a), feature_of_end(pair.b)},
                            pair.distance});
  }

  // 2. Nodes on other parts' interiors split those parts.
  std::vector<Split> splits;
  {
    std::vector<int32_t> part_of_point(in.x.size(), -1);
    double segment_extent = 0;
    int64_t segments = 0;
    for (int32_t p = 0; p < parts; ++p) {
      if (!kept[size_t(p)]) continue;
      for (int64_t i = in.begin(p); i + 1 < in.end(p); ++i) {
        part_of_point[size_t(i)] = p;
        segment_extent += std::max(std::fabs(in.x[size_t(i + 1)] - in.x[size_t(i)]),
                                   std::fabs(in.y[size_t(i + 1)] - in.y[size_t(i)]));
        ++segments;
      }
    }
    const double cell =
        std::max({reach_units, segments > 0 ? segment_extent / double(segments) : 0.0, min_cell});
    CellIndex cells(x0, y0, cell);
    for (size_t i = 0; i + 1 < in.x.size(); ++i) {
      if (part_of_point[i] < 0) continue;
      // A long segment is filed piece by piece, each piece no longer than a
      // cell, so that a long diagonal fills a band of cells, not its box.
      const double dx = in.x[i + 1] - in.x[i], dy = in.y[i + 1] - in.y[i];
      const int64_t pieces =
          std::max<int64_t>(1, int64_t(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / cell)));
      int64_t last_cx = INT64_MIN, last_cy = INT64_MIN;
      for (int64_t k = 0; k < pieces; ++k) {
        const double t0 = double(k) / double(pieces), t1 = double(k + 1) / double(pieces);
        const double x0p = in.x[i] + t0 * dx, x1p = in.x[i] + t1 * dx;
        const double y0p = in.y[i] + t0 * dy, y1p = in.y[i] + t1 * dy;
        const int64_t cx0 = cells.cx(std::min(x0p, x1p) - reach_units),
                      cx1 = cells.cx(std::max(x0p, x1p) + reach_units);
        const int64_t cy0 = cells.cy(std::min(y0p, y1p) - reach_units),
                      cy1 = cells.cy(std::max(y0p, y1p) + reach_units);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
          for (int64_t cy = cy0; cy <= cy1; ++cy) {
            // Cells the previous piece filed already are skipped where it is
            // cheap to tell; a segment filed twice in a cell is visited twice,
            // which the search below allows.
            if (cx == last_cx && cy == last_cy) continue;
            cells.add(cx, cy, int64_t(i));
          }
        last_cx = cx1;
        last_cy = cy1;
      }
    }
    cells.seal(true);

    // The parts with an end at each node.
    std::vector<std::vector<int32_t>> at_node(net.node_x.size());
    for (int64_t e = 0; e < ends; ++e)
      if (node_of_end[size_t(e)] >= 0)
        at_node[size_t(node_of_end[size_t(e)])].push_back(int32_t(e / 2));

    struct Nearest {
      int32_t part;
      int64_t point;
      double t, distance;
    };
    std::vector<Nearest> nearest;
    for (int32_t n = 0; n < net.node_count(); ++n) {
      const double px = net.node_x[size_t(n)], py = net.node_y[size_t(n)];
      nearest.clear();
      cells.visit(cells.cx(px), cells.cy(py), [&](int64_t i) {
        const int32_t q = part_of_point[size_t(i)];
        const auto& own = at_node[size_t(n)];
        if (std::find(own.begin(), own.end(), q) != own.end()) return;
        double t = 0;
        const double d = metric.to_segment(px, py, in.x[size_t(i)], in.y[size_t(i)],
                                           in.x[size_t(i + 1)], in.y[size_t(i + 1)], &t);
        if (d > reach) return;
        for (Nearest& k : nearest) {
          if (k.part != q) continue;
          if (d < k.distance) k = {q, i, t, d};
          return;
        }
        nearest.push_back({q, i, t, d});
      });
      std::sort(nearest.begin(), nearest.end(),
                [](const Nearest& a, const Nearest& b) { return a.part < b.part; });
      for (const Nearest& k : nearest) {
        const size_t i = size_t(k.point);
        const double qx = in.x[i] + k.t * (in.x[i + 1] - in.x[i]);
        const double qy = in.y[i] + k.t * (in.y[i + 1] - in.y[i]);
        const size_t b = size_t(in.begin(k.part)), e = size_t(in.end(k.part) - 1);
        // Near one of the part's own ends: a matter of joining ends.
        if (near_distance(metric, qx, qy, in.x[b], in.y[b]) <= std::max(tolerance, 0.0) ||
            near_distance(metric, qx, qy, in.x[e], in.y[e]) <= std::max(tolerance, 0.0)) {
          continue;
        }
        std::vector<int32_t> features;
        for (int32_t p : at_node[size_t(n)]) features.push_back(in.feature[size_t(p)]);
        features.push_back(in.feature[size_t(k.part)]);
        if (k.distance <= tolerance) {
          splits.push_back({k.part, k.point, k.t, n});
          net.node_x[size_t(n)] = qx;
          net.node_y[size_t(n)] = qy;
          net.findings.push_back({FindingKind::kEndOnLine, qx, qy, features, k.distance});
        } else if (degree[size_t(n)] == 1) {
          net.findings.push_back({FindingKind::kNearMiss, px, py, features, k.distance});
        }
      }
    }
    std::sort(splits.begin(), splits.end());
  }

  // 3. The reaches: each kept part cut at its splits, ends on their nodes.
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
  for (int32_t p = 0; p < parts; ++p) {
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

  // 4. Duplicates: the same points, forward or backward, as an earlier part.
  {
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
    for (int32_t p = 0; p < parts; ++p) {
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
        net.findings.push_back({FindingKind::kDuplicate,
                                in.x[size_t(in.begin(p))],
                                in.y[size_t(in.begin(p))],
                                {in.feature[size_t(q)], in.feature[size_t(p)]},
                                -1});
        break;
      }
    }
  }
  return net;
}
