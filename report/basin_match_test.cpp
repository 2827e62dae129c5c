#include "report/basin_match.h"

#include <gtest/gtest.h>

namespace {

// A per-arc table of ARC_IDs and LENGTHs in an N field of 3 decimals.
ArcTable results(const std::vector<double>& ids, const std::vector<double>& lengths,
                 char type = 'N', int decimals = 3) {
  ArcTable table;
  table.columns = {{"ARC_ID", 'N', 0, ids}, {"LENGTH", type, decimals, lengths}};
  return table;
}

std::string mismatch(const ArcTable& per_arc, const std::vector<double>& ids,
                     const std::vector<double>& lengths) {
  return topology_mismatch(per_arc, ids, lengths, "R", "T");
}

TEST(BasinMatchTest, LengthWithinTheRoundingOfItsField) {
  const ArcTable per_arc = results({1, 2, 3}, {100, 200.5, 300.125});
  // 0.0004 and exactly 0.0005 from the rounded value: the same arcs.
  EXPECT_EQ(mismatch(per_arc, {3, 1, 2}, {300.1254, 100, 200.4995}), "");
  EXPECT_EQ(mismatch(per_arc, {3, 1, 2}, {300.1256, 100, 200.5}),
            "LENGTH differs for 1 of the 3 arcs of R that T holds, beyond the rounding of its "
            "LENGTH field (0.0005 m), for example ARC_ID 3 of LENGTH 300.125 against 300.1256: "
            "are both of the same basin?");
  EXPECT_EQ(mismatch(per_arc, {1, 2, 3}, {50, 200.5, 30}),
            "LENGTH differs for 2 of the 3 arcs of R that T holds, beyond the rounding of its "
            "LENGTH field (0.0005 m), for example ARC_ID 1 of LENGTH 100 against 50: are both "
            "of the same basin?");
  // An ARC_ID repeated in the topology: one of its lengths is enough.
  EXPECT_EQ(mismatch(per_arc, {1, 2, 3, 3}, {100, 200.5, 80, 300.125}), "");
  // Whole metres: half a metre either way.
  EXPECT_EQ(mismatch(results({1}, {100}, 'N', 0), {1}, {100.5}), "");
  EXPECT_NE(mismatch(results({1}, {100}, 'N', 0), {1}, {100.51}), "");
  // An F field of 11 digits: 300.125 to 5e-9.
  EXPECT_EQ(mismatch(results({1}, {300.125}, 'F', 11), {1}, {300.125000004}), "");
  EXPECT_EQ(mismatch(results({1}, {300.125}, 'F', 11), {1}, {300.125000006}),
            "LENGTH differs for 1 of the 1 arcs of R that T holds, beyond the rounding of its "
            "LENGTH field (half a unit of its last digit), for example ARC_ID 1 of LENGTH "
            "300.125 against 300.125000006: are both of the same basin?");
  // Without LENGTH, only the ids are compared.
  ArcTable ids_only;
  ids_only.columns = {{"ARC_ID", 'N', 0, {1, 2}}};
  EXPECT_EQ(mismatch(ids_only, {1, 2}, {5, 6}), "");
}

// The results of a part of a basin drawn on the whole of it.
TEST(BasinMatchTest, MostOfTheTopologyWithoutAResult) {
  const ArcTable per_arc = results({1, 2, 3, 4}, {1, 1, 1, 1});
  const std::vector<double> ones(10, 1.0);
  EXPECT_EQ(mismatch(per_arc, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ones),
            "6 of the 10 arcs of T have no result in R, which holds 4: are both of the same "
            "basin?");
  // Half of them: still the same basin.
  EXPECT_EQ(mismatch(per_arc, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1}), "");
}

}  // namespace
