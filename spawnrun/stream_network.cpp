#include "spawnrun/stream_network.h"

#include <algorithm>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "spawnrun/in_halves.h"
#include "spawnrun/order_key.h"

namespace {

// What the climb needs of one row, apart from the row itself so that its
// random steps touch 16 bytes: the run that drains into the row, and, at the
// first row of a run (the rows with one TNODE_), the run's state. The climb
// takes a run's rows from its front; the rows it takes next mostly share the
// cache line of that state.
struct Link {
  std::int32_t up;    // first row of the run that drains into this row, or -1
  std::int32_t next;  // at a run's first row: its first row not yet placed
  std::int32_t end;   // at a run's first row: one past its last row
  std::int32_t row;   // place in the table
};

// The arcs placed by one climber, in the order it placed them: each arc's
// table row and the position of its downstream arc minus its own.
struct Placed {
  ArcArray<std::int32_t> rows;
  ArcArray<std::int32_t> offsets;
};

// Climbs river systems, one outlet run at a time: each outlet of the run,
// then depth first the unplaced arcs that drain into the arc on top of the
// stack, in table order. A climb never reaches an outlet, so the outlets are
// simply the rows of the outlet runs, in order.
class Climber {
 public:
  Climber(ArcArray<Link>& links, Placed& placed) : links_(links), placed_(placed) {}

  void climb(std::int32_t outlet) {
    while (links_[outlet].next < links_[outlet].end) {
      const std::int32_t k = links_[outlet].next++;
      stack_.push_back({place(k, -1), links_[k].up});
      while (!stack_.empty()) {
        const Climb top = stack_.back();
        if (top.run < 0 || links_[top.run].next == links_[top.run].end) {
          stack_.pop_back();
          continue;
        }
        const std::int32_t k_up = links_[top.run].next++;
        // The next row of the run climbs once this one's part is placed:
        // fetch the state of the run above it meanwhile.
        if (k_up + 1 < links_[top.run].end && links_[k_up + 1].up >= 0)
          __builtin_prefetch(&links_[links_[k_up + 1].up]);
        stack_.push_back({place(k_up, top.position), links_[k_up].up});
      }
    }
  }

 private:
  struct Climb {
    std::int32_t position;  // of an arc already placed, among this climber's
    std::int32_t run;       // the run that drains into it, or -1
  };

  // Places row k below the arc at downstream_position (-1: none); returns
  // its position.
  std::int32_t place(std::int32_t k, std::int32_t downstream_position) {
    const auto position = static_cast<std::int32_t>(placed_.rows.size());
    placed_.rows.push_back(links_[k].row);
    placed_.offsets.push_back(downstream_position < 0 ? 0 : downstream_position - position);
    return position;
  }

  ArcArray<Link>& links_;
  Placed& placed_;
  std::vector<Climb> stack_;
};

}  // namespace

StreamNetwork StreamNetwork::build(const std::vector<TopologyRecord>& rows) {
  std::size_t i = 0;
  return build(rows.size(), [&] { return rows[i++]; });
}

StreamNetwork StreamNetwork::from_rows(ArcArray<TopologyRecord> rows,
                                       ArcArray<std::int32_t>* row_positions) {
  if (rows.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("stream network: too many arcs");
  }
  const auto n = static_cast<std::int32_t>(rows.size());

  // From here on a row is named by its place k in TNODE_ order (ascending
  // TNODE_, ties in table order). Rows with one TNODE_ form a run.
  ArcArray<Keyed> keyed(rows.size()), buffer;
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      keyed[i] = {order_key(rows[i].TNODE_), std::int32_t(i)};
  });
  stable_sort_by_key(keyed, buffer);
  ArcArray<std::uint64_t> tnode_key(rows.size());
  ArcArray<Link> links(rows.size());
  for (std::int32_t k = 0, first = 0; k < n; ++k) {
    tnode_key[k] = keyed[k].key;
    if (k > 0 && keyed[k].key != keyed[k - 1].key) first = k;
    links[k] = {-1, 0, 0, keyed[k].row};
    links[first].next = first;
    links[first].end = k + 1;
  }

  // Link every row to the run that drains into it, merging the
  // rows in FNODE_ order with the runs; a run that no row links to holds
  // outlets. A NaN FNODE_ equals no TNODE_.
  ArcArray<bool> linked(rows.size(), false);
  bool splits = false;  // some run drains into several rows
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k)
      keyed[k] = {order_key(rows[std::size_t(links[k].row)].FNODE_), std::int32_t(k)};
  });
  stable_sort_by_key(keyed, buffer);
  std::int32_t run = 0;
  for (const Keyed& row : keyed) {
    if (row.key == kNaNKey) break;
    while (run < n && tnode_key[run] < row.key) run = links[run].end;
    if (run < n && tnode_key[run] == row.key) {
      links[row.row].up = run;
      splits = splits || linked[run];
      linked[run] = true;
    }
  }
  ArcArray<std::uint64_t>().swap(tnode_key);
  ArcArray<Keyed>().swap(keyed);
  ArcArray<Keyed>().swap(buffer);

  // The climb fixes the order: the table row of the arc at each position
  // and its downstream offset. River systems share nothing unless an arc
  // drains into several arcs: then the first climb to reach the arcs above
  // takes them, and the systems are climbed one after the other. Otherwise
  // two climbers take the outlet runs from both ends at once, and the
  // second one's systems follow the first one's in outlet order.
  ArcArray<std::int32_t> outlets;
  for (std::int32_t first = 0; first < n; first = links[first].end)
    if (!linked[first]) outlets.push_back(first);
  ArcArray<bool>().swap(linked);
  Placed placed;
  placed.rows.reserve(rows.size());
  placed.offsets.reserve(rows.size());
  if (splits) {
    Climber climber(links, placed);
    for (const std::int32_t outlet : outlets) climber.climb(outlet);
  } else {
    Placed from_back;
    ArcArray<std::size_t> system_ends;  // of from_back's systems, in its order
    std::mutex claims;
    std::size_t front = 0, back = outlets.size();
    auto claim = [&](bool from_front) -> std::int32_t {
      std::lock_guard<std::mutex> guard(claims);
      if (front == back) return -1;
      return outlets[from_front ? front++ : --back];
    };
    // The last outlet run is the second climber's from the start, so that
    // it climbs at least one system however late its thread begins.
    const std::int32_t last = claim(false);
    std::future<void> second = std::async(std::launch::async | std::launch::deferred, [&] {
      Climber climber(links, from_back);
      for (std::int32_t outlet = last; outlet >= 0; outlet = claim(false)) {
        climber.climb(outlet);
        system_ends.push_back(from_back.rows.size());
      }
    });
    Climber climber(links, placed);
    for (std::int32_t outlet; (outlet = claim(true)) >= 0;) climber.climb(outlet);
    second.get();
    for (std::size_t s = system_ends.size(); s-- > 0;) {
      const std::size_t begin = s == 0 ? 0 : system_ends[s - 1];
      placed.rows.insert(placed.rows.end(), from_back.rows.begin() + std::ptrdiff_t(begin),
                         from_back.rows.begin() + std::ptrdiff_t(system_ends[s]));
      placed.offsets.insert(placed.offsets.end(), from_back.offsets.begin() + std::ptrdiff_t(begin),
                            from_back.offsets.begin() + std::ptrdiff_t(system_ends[s]));
    }
  }
  // What no outlet reaches, in TNODE_ order, with offset 0.
  for (std::int32_t first = 0; first < n; first = links[first].end) {
    for (std::int32_t k = links[first].next; k < links[first].end; ++k) {
      placed.rows.push_back(links[k].row);
      placed.offsets.push_back(0);
    }
  }
  ArcArray<Link>().swap(links);

  StreamNetwork network;
  network.arc_ids_.resize(rows.size());
  network.lengths_.resize(rows.size());
  network.offsets_.resize(rows.size());
  if (row_positions) row_positions->resize(rows.size());
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t position = begin; position < end; ++position) {
      const auto table_row = std::size_t(placed.rows[position]);
      if (row_positions) (*row_positions)[table_row] = std::int32_t(position);
      const TopologyRecord& row = rows[table_row];
      network.arc_ids_[position] = row.ARC_ID;
      network.lengths_[position] = row.LENGTH;
      network.offsets_[position] = placed.offsets[position];
    }
  });
  return network;
}
