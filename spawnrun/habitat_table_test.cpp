#include "spawnrun/habitat_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "dbf/test_files.h"
#include "dbf/typed_table.h"

namespace {

// Two decimals hold the quarters the placement test stores exactly, so values read back can be
// compared with EXPECT_EQ.
void write_habitat(const std::string& path, const std::vector<CapacityRecord>& rows) {
  DBFTable table(path, create_new);
  for (const char* name :
       {"ARC_ID", "SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"})
    table.add_field({name, 'N', 12, 2});
  TypedTable<CapacityRecord> typed(table);
  for (const CapacityRecord& row : rows) typed.append(row);
  typed.flush();
}

// Habitat tables in the topology table's order and out of it, with rows for
// the same arc in both halves, rows for no arc, arcs without rows, and
// topology tables that repeat ARC_IDs: every arc holds what the last row
// naming it says, the first arc in network order taking an ARC_ID that
// several arcs share.
class HabitatPlacement : public ::testing::TestWithParam<int> {};

TEST_P(HabitatPlacement, LastRowForTheFirstArcWithItsIdWins) {
  std::mt19937 random(GetParam());
  // Tables large enough that their rows are placed on two threads.
  const int n = GetParam() == 33 || GetParam() == 34 ? 70000 : 1 + int(random() % 300);
  const bool repeated_ids = GetParam() % 4 == 1;
  std::vector<TopologyRecord> topology;
  for (int i = 0; i < n; ++i) {
    const double id = repeated_ids ? double(random() % (n / 2 + 1)) : double(1000 + i);
    const double to = i == 0 || random() % 20 == 0 ? -1.0 - i : double(random() % i + 1);
    topology.push_back({id, to, double(i + 1), 10});
  }
  // For some seeds the topology rows keep ascending ARC_IDs, which the
  // network knows to be unique.
  if (repeated_ids || GetParam() % 4 != 2) std::shuffle(topology.begin(), topology.end(), random);

  std::vector<CapacityRecord> rows;
  const int shape = GetParam() % 3;  // 0: topology order, 1: shuffled, 2: topology order, changed
  for (const TopologyRecord& arc : topology) rows.push_back({arc.ARC_ID, 0, 0, 0, 0, 0});
  if (shape == 1) std::shuffle(rows.begin(), rows.end(), random);
  if (shape == 2) {
    for (int k = 0; k < n / 5; ++k) rows.erase(rows.begin() + long(random() % rows.size()));
    for (int k = 0; k < 1 + n / 5; ++k) {
      const CapacityRecord again = {topology[random() % topology.size()].ARC_ID, 0, 0, 0, 0, 0};
      rows.insert(rows.begin() + long(random() % (rows.size() + 1)), again);
    }
    rows.insert(rows.begin() + long(random() % (rows.size() + 1)),
                CapacityRecord{-7, 0, 0, 0, 0, 0});
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r].SPAWNER_KL = double(r) + 0.25;
    rows[r].EGG_GRAV_R = double(r) + 0.5;
    rows[r].SUMMER0_KL = double(r) + 0.75;
    rows[r].WINTER0_KL = -double(r);
  }
  ScratchDir dir;
  write_habitat(dir.path("hab.dbf"), rows);

  ArcArray<std::int32_t> row_positions;
  const StreamNetwork network = StreamNetwork::from_rows(
      ArcArray<TopologyRecord>(topology.begin(), topology.end()), &row_positions);
  HabitatReader reader(dir.path("hab.dbf"));
  const HabitatColumns placed = reader.place(network, row_positions);

  HabitatColumns expected(network.size());
  std::map<double, std::size_t> first_arc;  // by ARC_ID
  for (std::size_t p = 0; p < network.size(); ++p) first_arc.emplace(network.arc_ids()[p], p);
  for (const CapacityRecord& row : rows) {
    const auto arc = first_arc.find(row.ARC_ID);
    if (arc != first_arc.end()) expected.set(arc->second, row);
  }
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    EXPECT_EQ(placed.SPAWNER_KL[p], expected.SPAWNER_KL[p]) << "arc " << p;
    EXPECT_EQ(placed.EGG_GRAV_R[p], expected.EGG_GRAV_R[p]) << "arc " << p;
    EXPECT_EQ(placed.SUMMER0_KL[p], expected.SUMMER0_KL[p]) << "arc " << p;
    EXPECT_EQ(placed.WINTER0_KL[p], expected.WINTER0_KL[p]) << "arc " << p;
  }
}

// 36 seeds run each pairing of the id choice (modulo 4) and row shape (modulo 3) three times; seed
// 5 has repeated ids and shape 2.
INSTANTIATE_TEST_SUITE_P(Seeds, HabitatPlacement, ::testing::Range(0, 36));

TEST(HabitatReader, TableThatEndsEarlyFailsAtOpening) {
  ScratchDir dir;
  write_habitat(dir.path("hab.dbf"), {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}});
  // The header still counts two records, but the second has lost its end.
  std::filesystem::resize_file(dir.path("hab.dbf"),
                               std::filesystem::file_size(dir.path("hab.dbf")) - 40);
  EXPECT_THROW(HabitatReader reader(dir.path("hab.dbf")), table_io_error);
}

}  // namespace
