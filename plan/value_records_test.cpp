#include "plan/value_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dbf/number_text.h"
#include "failure/program_failure.h"
#include "spawnrun/test_basin.h"

namespace {

// Two arcs: 1 (outlet, 100 m) ← 2 (50 m).
struct Pair : TestBasin {
  Pair() : TestBasin({{1, 1, 0, 100}, {2, 2, 1, 50}}) {}
};

HabitatValues values_of(double J, std::vector<double> d) {
  HabitatValues v;
  v.J = J;
  for (ArcArray<double>* a : {&v.d_spawner, &v.d_egg, &v.d_summer, &v.d_winter}) a->assign(2, 0.0);
  v.d_spawner[0] = d[0], v.d_egg[0] = d[1], v.d_summer[0] = d[2], v.d_winter[0] = d[3];
  return v;
}

// E = D × x / J; LIMIT the field of the largest elasticity above 0, the
// first of a tie, blank where none is above 0 (a field at 0, or all below).
TEST(ValueRow, ElasticitiesAndLimit) {
  Pair basin;
  basin.set(&CapacityRecord::SPAWNER_KL, {0.02, 0});
  basin.set(&CapacityRecord::EGG_GRAV_R, {1, 1});
  basin.set(&CapacityRecord::SUMMER0_KL, {0.5, 0});
  basin.set(&CapacityRecord::WINTER0_KL, {0.25, 0});
  const HabitatColumns h = basin.columns();
  const std::size_t a = basin.arc(1);
  ASSERT_EQ(a, 0u);
  struct Case {
    std::vector<double> d;
    std::vector<double> e;
    const char* limit;
  } cases[] = {
      {{100, 2, 4, 12}, {0.02, 0.02, 0.02, 0.03}, "WINTER0_KL"},
      {{100, 2, 4, 8}, {0.02, 0.02, 0.02, 0.02}, "SPAWNER_KL"},
      {{-100, 0, 0, 0}, {-0.02, 0, 0, 0}, ""},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    const ValueRecord row = value_row(basin.network, h, values_of(100, c.d), a);
    EXPECT_EQ(row.ARC_ID, 1);
    EXPECT_EQ(row.LENGTH, 100);
    EXPECT_EQ(row.D_WINTER, c.d[3]);
    EXPECT_DOUBLE_EQ(row.E_SPAWNER, c.e[0]);
    EXPECT_DOUBLE_EQ(row.E_EGG, c.e[1]);
    EXPECT_DOUBLE_EQ(row.E_SUMMER, c.e[2]);
    EXPECT_DOUBLE_EQ(row.E_WINTER, c.e[3]);
    EXPECT_EQ(row.LIMIT, c.limit);
  }
  // Where J is 0 every elasticity is 0.
  const ValueRecord none = value_row(basin.network, h, values_of(0, {1, 1, 1, 1}), a);
  EXPECT_EQ(none.E_WINTER, 0);
  EXPECT_EQ(none.LIMIT, "");
  // The summary adds the arcs' elasticities.
  const ValueSummaryRecord s =
      value_summary(basin.network, h, values_of(100, {100, 2, 4, 12}), Objective::kFry);
  EXPECT_EQ(s.OBJECTIVE, "FRY");
  EXPECT_EQ(s.J, 100);
  EXPECT_DOUBLE_EQ(s.E_WINTER, 0.03);
}

TEST(CheckFinite, NamesTheArcAndField) {
  Pair basin;
  HabitatValues v = values_of(1, {0, 0, 0, 0});
  EXPECT_NO_THROW(check_finite(basin.network, v));
  v.d_summer[1] = NAN;
  try {
    check_finite(basin.network, v);
    ADD_FAILURE();
  } catch (const program_failure& e) {
    EXPECT_NE(e.text.find("SUMMER0_KL of arc 2 is not a finite number"), std::string::npos)
        << e.text;
  }
}

// The numbers' fields keep at least ten significant digits from 1e-30 to
// 1e30 and beyond, and never round a value to 0.
TEST(ValueLayout, NumbersKeepTenDigitsAtAnyMagnitude) {
  const std::vector<DBFFieldDesc> fields = value_layout(PopulationKeyFields());
  ASSERT_EQ(fields.size(), 11u);
  EXPECT_EQ(fields[10].name, "LIMIT");
  for (int f = 2; f < 10; ++f) {
    SCOPED_TRACE(fields[f].name);
    for (double x = 1.234567890123e-300; x < 1e300; x *= 9.87654321e7) {
      for (const double v : {x, -x}) {
        const double back = through_field(v, fields[f].type, fields[f].width, fields[f].decimals);
        EXPECT_NEAR(back, v, 1e-10 * std::fabs(v)) << v;
      }
    }
  }
}

}  // namespace
