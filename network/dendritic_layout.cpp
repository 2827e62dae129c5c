#include "network/dendritic_layout.h"

#include <algorithm>
#include <cmath>

#include "random/splitmix64.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half the opening of a tree's wedge, around north.
constexpr double kHalfWedge = 65 * kPi / 180;
// Chord of an arc as a share of its length: rivers meander.
constexpr double kMinChord = 0.86;
constexpr double kMaxChord = 0.97;
// An arc turns toward its wedge by at most this angle, seen from the outlet.
constexpr double kMaxTurn = 60 * kPi / 180;
// One meander bend per this many metres of arc, from one to four.
constexpr double kBendLength = 250;
// Where the grid puts the first outlet, like a projected map (metres).
constexpr double kEasting = 500000;
constexpr double kNorthing = 5000000;

}  // namespace

LineParts lay_out_network(const std::vector<int32_t>& downstream, const std::vector<double>& length,
                          const std::vector<double>& arc_id, uint64_t seed) {
  const size_t n = downstream.size();
  SplitMix64 random(seed ^ 0x5EED1A1D0u);

  // Sources upstream of each arc, itself included.
  std::vector<double> sources(n, 0);
  for (size_t i = n; i-- > 0;) {
    if (sources[i] == 0) sources[i] = 1;
    if (downstream[i] >= 0) sources[size_t(downstream[i])] += sources[i];
  }

  // Each arc's upstream node and wedge [lo, hi], seen from its tree's outlet
  // at the origin. Parents come before their arcs, so one forward pass
  // places everything; claimed[d] is the part of d's wedge already given to
  // arcs that drain into d.
  std::vector<double> ux(n), uy(n), lo(n), hi(n), claimed(n, 0);
  std::vector<int32_t> tree(n);
  int32_t trees = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t d = downstream[i];
    double x0 = 0, y0 = 0, wedge_lo = kPi / 2 - kHalfWedge, wedge_width = 2 * kHalfWedge;
    if (d >= 0) {
      const size_t p = size_t(d);
      tree[i] = tree[p];
      x0 = ux[p];
      y0 = uy[p];
      // The arcs draining into p share its wedge by their sources, which
      // add up to p's.
      wedge_width = (hi[p] - lo[p]) * sources[i] / sources[p];
      wedge_lo = lo[p] + claimed[p];
      claimed[p] += wedge_width;
    } else {
      tree[i] = trees++;
    }
    lo[i] = wedge_lo;
    hi[i] = wedge_lo + wedge_width;

    const double D = length[i] * (kMinChord + (kMaxChord - kMinChord) * random.uniform());
    const double aim = wedge_lo + wedge_width * (0.35 + 0.3 * random.uniform());
    const double r0 = std::hypot(x0, y0);
    double angle = aim, r1 = D;
    if (r0 > 0) {
      const double from = std::atan2(y0, x0);
      const double max_turn = std::min(kMaxTurn, std::asin(std::min(1.0, 0.8 * D / r0)));
      const double turn = std::clamp(aim - from, -max_turn, max_turn);
      angle = from + turn;
      const double s = r0 * std::sin(turn);
      r1 = r0 * std::cos(turn) + std::sqrt(D * D - s * s);
    }
    ux[i] = r1 * std::cos(angle);
    uy[i] = r1 * std::sin(angle);
  }
  // Trees side by side along the coast (the x axis), a gap between them.
  std::vector<double> min_x(size_t(trees), 0), max_x(size_t(trees), 0);
  for (size_t i = 0; i < n; ++i) {
    min_x[size_t(tree[i])] = std::min(min_x[size_t(tree[i])], ux[i]);
    max_x[size_t(tree[i])] = std::max(max_x[size_t(tree[i])], ux[i]);
  }
  std::vector<double> shift(size_t(trees), 0);
  double right = 0;
  for (int32_t t = 0; t < trees; ++t) {
    const double width = max_x[size_t(t)] - min_x[size_t(t)];
    shift[size_t(t)] = t == 0 ? 0 : right + 0.05 * width - min_x[size_t(t)];
    right = shift[size_t(t)] + max_x[size_t(t)];
  }

  LineParts lines;
  lines.reserve(n, 4 * n);
  for (size_t i = 0; i < n; ++i) {
    const double sx = kEasting + shift[size_t(tree[i])], sy = kNorthing;
    const int32_t d = downstream[i];
    const double x1 = ux[i] + sx, y1 = uy[i] + sy;
    const double x0 = (d >= 0 ? ux[size_t(d)] : 0) + sx, y0 = (d >= 0 ? uy[size_t(d)] : 0) + sy;
    // Meander: 2m equal segments of length L / 2m zigzagging about the
    // chord, each advancing chord / 2m.
    const double L = length[i];
    const int m = int(std::clamp(std::round(L / kBendLength), 1.0, 4.0));
    const double dx = x0 - x1, dy = y0 - y1;
    const double D = std::hypot(dx, dy);
    const double step = L / (2 * m), advance = D / (2 * m);
    const double h = std::sqrt(std::max(0.0, step * step - advance * advance));
    const double nx = D > 0 ? -dy / D : 1, ny = D > 0 ? dx / D : 0;
    const double side = random.uniform() < 0.5 ? -1 : 1;
    lines.begin_part(int32_t(i), arc_id[i]);
    lines.add_point(x1, y1);
    for (int k = 1; k < 2 * m; ++k) {
      const double t = double(k) / (2 * m);
      const double off = k % 2 == 1 ? side * h * (k % 4 == 1 ? 1 : -1) : 0;
      lines.add_point(x1 + dx * t + nx * off, y1 + dy * t + ny * off);
    }
    lines.add_point(x0, y0);
  }
  return lines;
}
