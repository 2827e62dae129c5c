#include "spawnrun/stream_network.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// One arc placed by a climber: its table row and the position of its
// downstream arc minus its own.
struct Placement {
  std::int32_t row;
  std::int32_t offset;
};

// Where the placements of one outlet run lie: in which climber's output,
// from where, how many.
struct Span {
  std::size_t output = 0;
  std::size_t begin = 0;
  std::size_t size = 0;
};

// Claims outlet runs by their index in outlet order: the next one, or -1
// once there are none left.
using Claim = std::function<std::int32_t()>;

// Climbs river systems, one outlet run at a time: each outlet of the run,
// then depth first the unplaced arcs that drain into the arc on top of the
// stack, in table order. A climb never reaches an outlet, so the outlets are
// simply the rows of the outlet runs, in order.
//
// A step of a climb waits for the run it climbs into, a random place in
// links. So several climbs go on at once, each on its own outlet run, one
// step each in turn, and the run of a climb's next step is fetched while
// the others take theirs. That is only right when the climbs share no arc
// (no run drains into several rows); else one climb at a time does, outlet
// runs in claim order.
class Climber {
 public:
  // The placements of each outlet run go to output (number output_id),
  // one run after the other, and its span to spans[its index].
  Climber(ArcArray<Link>& links, const ArcArray<std::int32_t>& outlets, ArcArray<Placement>& output,
          std::size_t output_id, std::vector<Span>& spans)
      : links_(links), outlets_(outlets), output_(output), output_id_(output_id), spans_(spans) {}

  // Climbs the outlet runs that claim gives, climbs at once at a time.
  void climb(const Claim& claim, std::size_t climbs) {
    std::vector<Climb> active(climbs);
    std::size_t live = 0;
    for (Climb& climb : active) {
      if (!start(climb, claim)) break;
      ++live;
    }
    while (live > 0) {
      for (std::size_t c = 0; c < live;) {
        Climb& climb = active[c];
        if (step(climb)) {
          ++c;
          continue;
        }
        finish(climb);
        if (start(climb, claim)) continue;
        std::swap(climb, active[--live]);
      }
    }
  }

 private:
  struct Step {
    std::int32_t position;  // of an arc already placed, in its outlet run's placements
    std::int32_t run;       // the run that drains into it
  };
  struct Climb {
    std::int32_t index = -1;   // of the outlet run in outlet order
    std::int32_t outlet = -1;  // its first row
    std::vector<Step> stack;
    std::vector<Placement> placed;  // the run's placements so far
  };

  // Takes the next outlet run that claim gives; false when none is left.
  bool start(Climb& climb, const Claim& claim) {
    climb.index = claim();
    if (climb.index < 0) return false;
    climb.outlet = outlets_[std::size_t(climb.index)];
    __builtin_prefetch(&links_[climb.outlet]);
    return true;
  }

  // Places arcs of climb until one climbs into a run that may have to be
  // fetched; false when the outlet run is done.
  bool step(Climb& climb) {
    for (;;) {
      std::int32_t k, downstream_position;
      if (climb.stack.empty()) {
        Link& outlet = links_[climb.outlet];
        if (outlet.next == outlet.end) return false;
        k = outlet.next++;
        downstream_position = -1;
      } else {
        const Step top = climb.stack.back();
        Link& run = links_[top.run];
        if (run.next == run.end) {
          climb.stack.pop_back();
          continue;
        }
        k = run.next++;
        downstream_position = top.position;
      }
      const auto position = static_cast<std::int32_t>(climb.placed.size());
      climb.placed.push_back(
          {links_[k].row, downstream_position < 0 ? 0 : downstream_position - position});
      const std::int32_t up = links_[k].up;
      if (up >= 0) {
        climb.stack.push_back({position, up});
        __builtin_prefetch(&links_[up]);
        return true;
      }
    }
  }

  // Moves the placements of climb's finished outlet run to the output.
  void finish(Climb& climb) {
    spans_[std::size_t(climb.index)] = {output_id_, output_.size(), climb.placed.size()};
    output_.insert(output_.end(), climb.placed.begin(), climb.placed.end());
    climb.placed.clear();
  }

  ArcArray<Link>& links_;
  const ArcArray<std::int32_t>& outlets_;
  ArcArray<Placement>& output_;
  const std::size_t output_id_;
  std::vector<Span>& spans_;
};

// How many climbs a climber keeps going at once: enough that the fetches of
// their next runs overlap, few enough that their stacks and placements stay
// in cache.
constexpr std::size_t kClimbsAtOnce = 16;

// The rows linked into runs: links by place k in TNODE_ order (ascending
// TNODE_, ties in table order; rows with one TNODE_ form a run), the first
// rows of the runs that drain into no row (the outlet runs) in that order,
// and whether some run drains into several rows.
struct Runs {
  ArcArray<Link> links;
  ArcArray<std::int32_t> outlets;
  bool splits = false;
};

// Whether the node values of rows fit 32-bit keys (compact takes them
// then), and whether the rows' ARC_IDs ascend strictly (ids_ascend): one
// pass over the rows finds both.
bool fit_nodes(const ArcArray<TopologyRecord>& rows, CompactKey& compact, bool& ids_ascend) {
  ValueSpan span[2];
  bool ascend[2] = {true, true};
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    const int half = begin == 0 ? 0 : 1;
    ValueSpan nodes;
    bool a = true;
    for (std::size_t i = begin; i < end; ++i) {
      nodes.add(rows[i].TNODE_);
      nodes.add(rows[i].FNODE_);
      // NaN ascends from nothing.
      a = a && (i == 0 ? rows[i].ARC_ID == rows[i].ARC_ID : rows[i - 1].ARC_ID < rows[i].ARC_ID);
    }
    span[half] = nodes, ascend[half] = a;
  });
  ids_ascend = ascend[0] && ascend[1];
  span[0].add(span[1]);
  return compact.fit(span[0]);
}

// Links the rows into runs, with the node keys that key gives (Item:
// Keyed for order_key, Keyed32 for CompactKey).
template <class Item, class Key>
Runs link_runs(const ArcArray<TopologyRecord>& rows, const Key& key) {
  using KeyValue = decltype(Item::key);
  const auto n = static_cast<std::int32_t>(rows.size());
  const KeyValue nan_key = key(std::numeric_limits<double>::quiet_NaN());
  // With 32-bit keys, the FNODE_ keys are taken in the same pass, by table
  // row, so that they are later gathered from an array an eighth the size
  // of the rows'.
  constexpr bool kFnodeKeys = sizeof(KeyValue) == 4;
  ArcArray<Item> keyed(rows.size()), buffer;
  ArcArray<KeyValue> fnode_key(kFnodeKeys ? rows.size() : 0);
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      keyed[i] = {key(rows[i].TNODE_), std::int32_t(i)};
      if (kFnodeKeys) fnode_key[i] = key(rows[i].FNODE_);
    }
  });
  stable_sort_by_key(keyed, buffer);
  Runs runs;
  ArcArray<Link>& links = runs.links;
  ArcArray<KeyValue> tnode_key(rows.size());
  links.resize(rows.size());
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
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const auto row = std::size_t(links[k].row);
      keyed[k] = {kFnodeKeys ? fnode_key[row] : key(rows[row].FNODE_), std::int32_t(k)};
    }
  });
  ArcArray<KeyValue>().swap(fnode_key);
  stable_sort_by_key(keyed, buffer);
  std::int32_t run = 0;
  for (const Item& row : keyed) {
    if (row.key == nan_key) break;
    while (run < n && tnode_key[run] < row.key) run = links[run].end;
    if (run < n && tnode_key[run] == row.key) {
      links[row.row].up = run;
      runs.splits = runs.splits || linked[run];
      linked[run] = true;
    }
  }
  ArcArray<KeyValue>().swap(tnode_key);
  ArcArray<Item>().swap(keyed);
  ArcArray<Item>().swap(buffer);
  for (std::int32_t first = 0; first < n; first = links[first].end)
    if (!linked[first]) runs.outlets.push_back(first);
  return runs;
}

// The placements of all arcs: each outlet run's in outputs[spans[r].output],
// the last span for the rows that no outlet reaches.
struct Climbed {
  ArcArray<Placement> outputs[2];
  std::vector<Span> spans;
};

// Climbs every outlet run of runs, and places what no outlet reaches after
// them in TNODE_ order, with offset 0. River systems share nothing unless
// an arc drains into several arcs: then the first climb to reach the arcs
// above takes them, and the systems are climbed one after the other.
// Otherwise two climbers take the outlet runs from both ends at once; each
// run's placements land in order of its outlet node whoever climbed it.
Climbed climb_all(Runs& runs) {
  ArcArray<Link>& links = runs.links;
  const ArcArray<std::int32_t>& outlets = runs.outlets;
  const std::size_t count = outlets.size();
  Climbed climbed;
  climbed.spans.resize(count + 1);
  ArcArray<Placement>* const outputs = climbed.outputs;
  outputs[0].reserve(links.size());
  if (runs.splits) {
    std::int32_t next = 0;
    Climber(links, outlets, outputs[0], 0, climbed.spans)
        .climb([&] { return next < std::int32_t(count) ? next++ : -1; }, 1);
  } else {
    std::mutex claims;
    std::size_t front = 0, back = count;
    auto claim = [&](bool from_front) -> std::int32_t {
      std::lock_guard<std::mutex> guard(claims);
      if (front == back) return -1;
      return std::int32_t(from_front ? front++ : --back);
    };
    // The last outlet run is the second climber's from the start, so that
    // it climbs at least one system however late its thread begins.
    std::int32_t last = claim(false);
    std::future<void> second = std::async(std::launch::async | std::launch::deferred, [&] {
      Climber(links, outlets, outputs[1], 1, climbed.spans)
          .climb([&] { return last >= 0 ? std::exchange(last, -1) : claim(false); }, kClimbsAtOnce);
    });
    Climber(links, outlets, outputs[0], 0, climbed.spans)
        .climb([&] { return claim(true); }, kClimbsAtOnce);
    second.get();
  }
  Span& rest = climbed.spans[count];
  rest.begin = outputs[0].size();
  const auto n = static_cast<std::int32_t>(links.size());
  for (std::int32_t first = 0; first < n; first = links[first].end) {
    for (std::int32_t k = links[first].next; k < links[first].end; ++k)
      outputs[0].push_back({links[k].row, 0});
  }
  rest.size = outputs[0].size() - rest.begin;
  return climbed;
}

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
  Climbed climbed;
  bool ids_ascend = false;
  {
    CompactKey compact;
    Runs runs = fit_nodes(rows, compact, ids_ascend) ? link_runs<Keyed32>(rows, compact)
                                                     : link_runs<Keyed>(rows, order_key);
    climbed = climb_all(runs);
  }
  const std::vector<Span>& spans = climbed.spans;

  // The position of each span's first arc.
  std::vector<std::size_t> starts(spans.size() + 1, 0);
  for (std::size_t r = 0; r < spans.size(); ++r) starts[r + 1] = starts[r] + spans[r].size;

  StreamNetwork network;
  network.ids_ascend_by_row_ = ids_ascend;
  network.arc_ids_.resize(rows.size());
  network.lengths_.resize(rows.size());
  network.offsets_.resize(rows.size());
  if (row_positions) row_positions->resize(rows.size());
  in_halves(rows.size(), [&](std::size_t begin, std::size_t end) {
    std::size_t r =
        std::size_t(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
    for (std::size_t position = begin; position < end; ++r) {
      const Span& span = spans[r];
      const Placement* placed = climbed.outputs[span.output].data() + span.begin;
      for (const std::size_t run_end = std::min(end, starts[r + 1]); position < run_end;
           ++position) {
        const Placement& placement = placed[position - starts[r]];
        const auto table_row = std::size_t(placement.row);
        if (row_positions) (*row_positions)[table_row] = std::int32_t(position);
        const TopologyRecord& row = rows[table_row];
        network.arc_ids_[position] = row.ARC_ID;
        network.lengths_[position] = row.LENGTH;
        network.offsets_[position] = placement.offset;
      }
    }
  });
  return network;
}
