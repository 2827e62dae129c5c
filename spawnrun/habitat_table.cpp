#include "spawnrun/habitat_table.h"

#include "dbf/table_halves.h"
#include "spawnrun/arc_id_index.h"

namespace {

// How many rows ahead the memory of a row's arc is fetched: a row takes
// about as long to read as a fetch from memory takes, so the arcs of the
// next rows are on their way while this one is read.
constexpr std::size_t kFetchAhead = 16;

void fetch_for_update(const HabitatColumns& habitat, std::size_t position) {
  __builtin_prefetch(&habitat.SPAWNER_KL[position], 1);
  __builtin_prefetch(&habitat.EGG_GRAV_R[position], 1);
  __builtin_prefetch(&habitat.SUMMER0_KL[position], 1);
  __builtin_prefetch(&habitat.WINTER0_KL[position], 1);
}

void set(HabitatColumns& habitat, std::size_t position, const HabitatReader::Row& row) {
  habitat.SPAWNER_KL[position] = row.SPAWNER_KL;
  habitat.EGG_GRAV_R[position] = row.EGG_GRAV_R;
  habitat.SUMMER0_KL[position] = row.SUMMER0_KL;
  habitat.WINTER0_KL[position] = row.WINTER0_KL;
}

// Finds the arc of each row. Habitat tables mostly list the arcs in the
// topology table's order: when the network's ARC_IDs are unique, a row whose
// ARC_ID is that of the topology record with its number needs no search, and
// its arc is known rows ahead.
class ArcFinder {
 public:
  ArcFinder(const StreamNetwork& network, const ArcArray<std::int32_t>& row_positions)
      : index_(network),
        arc_ids_(network.arc_ids()),
        row_positions_(row_positions),
        same_order_rows_(index_.unique() ? row_positions.size() : 0) {}

  // The arc of record row, whose ARC_ID is arc_id, or ArcIdIndex::kNoArc.
  std::size_t arc_of(std::size_t row, double arc_id) const {
    if (row < same_order_rows_) {
      const std::size_t position = std::size_t(row_positions_[row]);
      if (arc_ids_[position] == arc_id) return position;
    }
    return index_.find(arc_id);
  }

  // Fetches what arc_of(row, ...) will read; with habitat, also the
  // capacities the row will set.
  void fetch(std::size_t row, const HabitatColumns* habitat) const {
    if (row >= same_order_rows_) return;
    const std::size_t position = std::size_t(row_positions_[row]);
    __builtin_prefetch(&arc_ids_[position]);
    if (habitat) fetch_for_update(*habitat, position);
  }

 private:
  const ArcIdIndex index_;
  const ArcArray<double>& arc_ids_;
  const ArcArray<std::int32_t>& row_positions_;
  const std::size_t same_order_rows_;
};

}  // namespace

HabitatReader::HabitatReader(const std::string& path)
    : table_(path, read_only), first_(table_), second_(table_), count_(first_.size()) {
  middle_ = count_ / 2;
  later_.resize(std::size_t(count_ - middle_));
  reading_ = std::async(std::launch::async | std::launch::deferred, [this] {
    CapacityRecord row;
    for (std::int32_t i = middle_; i < count_; ++i) {
      second_.read(i, row);
      later_[std::size_t(i - middle_)] = {row.ARC_ID, row.SPAWNER_KL, row.EGG_GRAV_R,
                                          row.SUMMER0_KL, row.WINTER0_KL};
    }
  });
}

HabitatReader::~HabitatReader() {
  if (reading_.valid()) reading_.wait();
}

HabitatColumns HabitatReader::place(const StreamNetwork& network,
                                    const ArcArray<std::int32_t>& row_positions) {
  const ArcFinder finder(network, row_positions);
  HabitatColumns habitat(network.size());

  // The first half straight into place; meanwhile the second half's arcs
  // are found.
  ArcArray<std::size_t> later_arcs(later_.size());
  std::future<void> finding = std::async(std::launch::async | std::launch::deferred, [&] {
    reading_.get();
    for (std::size_t k = 0; k < later_.size(); ++k) {
      finder.fetch(std::size_t(middle_) + k + kFetchAhead, nullptr);
      later_arcs[k] = finder.arc_of(std::size_t(middle_) + k, later_[k].ARC_ID);
    }
  });
  run_then_join(
      [&] {
        CapacityRecord row;
        for (std::int32_t i = 0; i < middle_; ++i) {
          finder.fetch(std::size_t(i) + kFetchAhead, &habitat);
          first_.read(i, row);
          const std::size_t position = finder.arc_of(std::size_t(i), row.ARC_ID);
          if (position != ArcIdIndex::kNoArc) habitat.set(position, row);
        }
      },
      finding);

  // The second half after it, in table order.
  for (std::size_t k = 0; k < later_.size(); ++k) {
    if (k + kFetchAhead < later_.size() && later_arcs[k + kFetchAhead] != ArcIdIndex::kNoArc)
      fetch_for_update(habitat, later_arcs[k + kFetchAhead]);
    if (later_arcs[k] != ArcIdIndex::kNoArc) set(habitat, later_arcs[k], later_[k]);
  }
  ArcArray<Row>().swap(later_);
  return habitat;
}
