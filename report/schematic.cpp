#include "report/schematic.h"

#include <algorithm>
#include <vector>

LineParts schematic_lines(const StreamNetwork& network) {
  const auto& ids = network.arc_ids();
  const auto& length = network.lengths();
  const auto& down = network.downstream_offsets();
  const size_t n = network.size();

  // Channel length upstream of each arc's lower end, and the arc that
  // continues each arc's lane: the one draining into it with the most.
  // Every arc comes after its downstream arc, so a backward sweep meets an
  // arc's upstream arcs before the arc itself.
  std::vector<double> upstream(n);
  std::vector<int64_t> main_child(n, -1);
  for (size_t i = n; i-- > 0;) {
    upstream[i] += length[i];
    if (down[i] == 0) continue;
    const size_t p = i + size_t(int64_t(down[i]));
    upstream[p] += upstream[i];
    const int64_t m = main_child[p];
    if (m < 0 || upstream[i] >= upstream[size_t(m)]) main_child[p] = int64_t(i);
  }

  // Lanes: above[i] and below[i] count the lanes that the part upstream of
  // arc i takes above and below its own lane; offset[i] is arc i's lane
  // minus its downstream arc's. Arc i continues its main stem's extent, and
  // each other upstream part goes to the side that is smaller so far. The
  // backward sweep reaches arc i after every arc upstream of it, so their
  // extents are final by then.
  std::vector<int64_t> above(n, 0), below(n, 0), offset(n, 0);
  std::vector<int64_t> first_side(n, -1), next_side(n, -1);
  for (size_t i = n; i-- > 0;) {
    if (down[i] == 0) continue;
    const size_t p = i + size_t(int64_t(down[i]));
    if (main_child[p] == int64_t(i)) continue;
    next_side[i] = first_side[p];
    first_side[p] = int64_t(i);
  }
  for (size_t i = n; i-- > 0;) {
    if (main_child[i] >= 0) {
      above[i] = above[size_t(main_child[i])];
      below[i] = below[size_t(main_child[i])];
    }
    for (int64_t c = first_side[i]; c >= 0; c = next_side[size_t(c)]) {
      const size_t s = size_t(c);
      if (above[i] <= below[i]) {
        offset[s] = above[i] + below[s] + 1;
        above[i] += below[s] + 1 + above[s];
      } else {
        offset[s] = -(below[i] + above[s] + 1);
        below[i] += above[s] + 1 + below[s];
      }
    }
  }

  // Forward sweep: lanes and distances from the outlet; roots stacked.
  std::vector<int64_t> lane(n);
  std::vector<double> distance(n);
  int64_t next_free = 0;
  double longest = 0;
  for (size_t i = 0; i < n; ++i) {
    if (down[i] == 0) {
      lane[i] = next_free + below[i];
      next_free = lane[i] + above[i] + 2;
      distance[i] = 0;
    } else {
      const size_t p = i + size_t(int64_t(down[i]));
      lane[i] = lane[p] + offset[i];
      distance[i] = distance[p] + length[p];
    }
    longest = std::max(longest, distance[i] + length[i]);
  }
  const double lanes = double(std::max<int64_t>(next_free - 2, 1));
  const double spacing = longest > 0 ? longest / lanes / 1.6 : 1;

  LineParts lines;
  for (size_t i = 0; i < n; ++i) {
    const double y = double(lane[i]) * spacing;
    const double x0 = distance[i];
    lines.begin_part(int32_t(i), ids[i]);
    if (down[i] != 0 && offset[i] != 0) {
      const size_t p = i + size_t(int64_t(down[i]));
      lines.add_point(x0, double(lane[p]) * spacing);
    }
    lines.add_point(x0, y);
    lines.add_point(x0 + length[i], y);
  }
  return lines;
}
