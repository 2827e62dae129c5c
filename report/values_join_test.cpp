/*
 * Joins small tables built in memory and checks the values each arc receives, then that a refused
 * join leaves the columns as they were.
 */
#include "report/values_join.h"

#include <gtest/gtest.h>

#include "failure/program_failure.h"

namespace {

// ARC_ID must be the first of the columns given, since arc_id_column is fixed at 0.
ArcTable table(const std::vector<ArcColumn>& columns) {
  ArcTable t;
  t.columns = columns;
  t.arc_id_column = 0;
  return t;
}

// The D_ and E_ columns join by ARC_ID whatever the order of either table;
// ARC_ID and LENGTH of the values table do not.
TEST(JoinValues, ColumnsJoinByArcId) {
  ArcTable arcs = table({{"ARC_ID", 'N', 0, {3, 1, 2}}, {"SMOLT", 'N', 5, {0.3, 0.1, 0.2}}});
  // ARC_ID 1 stands in rows 0 and 3, so the 9 of the later row must not show up.
  const ArcTable values = table({{"ARC_ID", 'N', 0, {1, 2, 3, 1}},
                                 {"LENGTH", 'N', 3, {10, 20, 30, 10}},
                                 {"D_WINTER", 'F', 13, {1.5, 2.5, 3.5, 9}}});
  join_values(arcs, values, "the values table \"v.dbf\"");
  ASSERT_EQ(arcs.columns.size(), 3u);
  EXPECT_EQ(arcs.columns[2].name, "D_WINTER");
  EXPECT_EQ(arcs.columns[2].type, 'F');
  // Arcs 3, 1, 2 take rows 2, 0, 1.
  EXPECT_EQ(arcs.columns[2].values, (std::vector<double>{3.5, 1.5, 2.5}));
}

TEST(JoinValues, AnArcWithoutValuesOrAClashingFieldIsRefused) {
  ArcTable arcs = table({{"ARC_ID", 'N', 0, {1, 2, 4}}, {"SMOLT", 'N', 5, {1, 2, 3}}});
  const ArcTable other = table({{"ARC_ID", 'N', 0, {1, 2, 3}}, {"D_EGG", 'F', 13, {1, 2, 3}}});
  try {
    join_values(arcs, other, "the values table \"v.dbf\"");
    ADD_FAILURE();
  } catch (const program_failure& e) {
    EXPECT_EQ(e.text,
              "1 of the 3 arcs of the per-arc results have no row in the values table \"v.dbf\": "
              "is it of the same run?");
  }
  EXPECT_EQ(arcs.columns.size(), 2u);
  // Here each arc has a row, so the refusal can come only from SMOLT being in both tables.
  const ArcTable clash = table({{"ARC_ID", 'N', 0, {1, 2, 4}}, {"SMOLT", 'F', 13, {1, 2, 3}}});
  EXPECT_THROW(join_values(arcs, clash, "v"), program_failure);
  EXPECT_EQ(arcs.columns.size(), 2u);
}

}  // namespace
