#include "spawnrun/habitat_table.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "dbf/table_halves.h"
#include "spawnrun/arc_id_index.h"
#include "spawnrun/in_halves.h"

namespace {

// How many rows ahead, in a loop over rows already read, the memory a row's
// arc is found in or written to is fetched, so that the fetches of the next
// rows are on their way while this one is handled.
constexpr std::size_t kFetchAhead = 16;

// Rows read before they are placed.
constexpr std::size_t kBlock = 1024;

void fetch_for_update(const HabitatColumns& habitat, std::size_t position) {
  __builtin_prefetch(&habitat.SPAWNER_KL[position], 1);
  __builtin_prefetch(&habitat.EGG_GRAV_R[position], 1);
  __builtin_prefetch(&habitat.SUMMER0_KL[position], 1);
  __builtin_prefetch(&habitat.WINTER0_KL[position], 1);
}

// Reads records [begin, end) of table into rows.
void read_rows(TypedTable<CapacityRecord>& table, std::int32_t begin, std::int32_t end,
               HabitatReader::Row* rows) {
  CapacityRecord row;
  for (std::int32_t i = begin; i < end; ++i) {
    table.read(i, row);
    rows[i - begin] = {row.ARC_ID, row.SPAWNER_KL, row.EGG_GRAV_R, row.SUMMER0_KL, row.WINTER0_KL};
  }
}

// Finds the arc of each row. Habitat tables mostly list the arcs in the
// topology table's order: when the network's ARC_IDs are unique, a row whose
// ARC_ID is that of the topology record with its number needs no search, and
// its arc is known rows ahead. The index is made only when it is needed: to
// learn whether the ARC_IDs are unique, when the network does not know it,
// or for the first row that needs a search. Its arc_of may be called from
// several threads at once.
class ArcFinder {
 public:
  ArcFinder(const StreamNetwork& network, const ArcArray<std::int32_t>& row_positions)
      : network_(network),
        arc_ids_(network.arc_ids()),
        row_positions_(row_positions),
        same_order_rows_(network.ids_ascend_by_row() || index().unique() ? row_positions.size()
                                                                         : 0) {}

  // The arc of record row, whose ARC_ID is arc_id, or ArcIdIndex::kNoArc.
  std::size_t arc_of(std::size_t row, double arc_id) const {
    if (row < same_order_rows_) {
      const std::size_t position = std::size_t(row_positions_[row]);
      if (arc_ids_[position] == arc_id) return position;
    }
    return index().find(arc_id);
  }

  // Fetches what arc_of(row, ...) will read.
  void fetch(std::size_t row) const {
    if (row < same_order_rows_) __builtin_prefetch(&arc_ids_[std::size_t(row_positions_[row])]);
  }

 private:
  const ArcIdIndex& index() const {
    std::call_once(made_, [this] { index_.emplace(network_); });
    return *index_;
  }

  const StreamNetwork& network_;
  const ArcArray<double>& arc_ids_;
  const ArcArray<std::int32_t>& row_positions_;
  mutable std::once_flag made_;
  mutable std::optional<ArcIdIndex> index_;
  const std::size_t same_order_rows_;  // after made_ and index_, which it may use
};

}  // namespace

HabitatReader::HabitatReader(const std::string& path)
    : table_(path, read_only), first_(table_), second_(table_), count_(first_.size()) {
  middle_ = count_ / 2;
  later_.resize(std::size_t(count_ - middle_));
  reading_ = std::async(std::launch::async | std::launch::deferred,
                        [this] { read_rows(second_, middle_, count_, later_.data()); });
}

HabitatReader::~HabitatReader() {
  if (reading_.valid()) reading_.wait();
}

HabitatColumns HabitatReader::place(const StreamNetwork& network,
                                    const ArcArray<std::int32_t>& row_positions) {
  const ArcFinder finder(network, row_positions);
  HabitatColumns habitat(network.size());

  // The arcs of count rows from record first: one short loop, whose memory
  // accesses overlap.
  auto find_arcs = [&](const Row* rows, std::int32_t first, std::size_t count, std::size_t* arcs) {
    for (std::size_t k = 0; k < count; ++k) {
      finder.fetch(std::size_t(first) + k + kFetchAhead);
      arcs[k] = finder.arc_of(std::size_t(first) + k, rows[k].ARC_ID);
    }
  };
  // Places the rows of those arcs that lie in [low, high), in row order.
  auto place_rows = [&](const Row* rows, const std::size_t* arcs, std::size_t count,
                        std::size_t low, std::size_t high) {
    auto in_range = [&](std::size_t arc) { return arc >= low && arc < high; };
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kFetchAhead < count && in_range(arcs[k + kFetchAhead]))
        fetch_for_update(habitat, arcs[k + kFetchAhead]);
      if (in_range(arcs[k])) habitat.set(arcs[k], rows[k]);
    }
  };

  // The first quarter straight into place, a block at a time; meanwhile the
  // second thread finds the arcs of the second half, read while the network
  // was built, and reads the second quarter and finds its arcs. Both land
  // after the first quarter, in table order.
  const std::int32_t quarter = middle_ / 2;
  ArcArray<Row> between(std::size_t(middle_ - quarter));
  ArcArray<std::size_t> between_arcs(between.size()), later_arcs(later_.size());
  std::future<void> second = std::async(std::launch::async | std::launch::deferred, [&] {
    reading_.get();
    find_arcs(later_.data(), middle_, later_.size(), later_arcs.data());
    read_rows(second_, quarter, middle_, between.data());
    find_arcs(between.data(), quarter, between.size(), between_arcs.data());
  });
  run_then_join(
      [&] {
        std::vector<Row> block(kBlock);
        std::vector<std::size_t> arcs(kBlock);
        for (std::int32_t begin = 0; begin < quarter; begin += std::int32_t(kBlock)) {
          const std::int32_t end = std::min(quarter, begin + std::int32_t(kBlock));
          read_rows(first_, begin, end, block.data());
          find_arcs(block.data(), begin, std::size_t(end - begin), arcs.data());
          place_rows(block.data(), arcs.data(), std::size_t(end - begin), 0, habitat.size());
        }
      },
      second);
  // The rest on two threads, each placing the rows of the arcs in its half
  // of the network, so that each arc still takes its rows in table order.
  in_halves(habitat.size(), [&](std::size_t low, std::size_t high) {
    place_rows(between.data(), between_arcs.data(), between.size(), low, high);
    place_rows(later_.data(), later_arcs.data(), later_.size(), low, high);
  });
  ArcArray<Row>().swap(later_);
  return habitat;
}
