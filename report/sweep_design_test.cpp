/*
 * Checks the sorting of summary rows by name alone. A table of cases feeds one parameterized test,
 * which builds rows from each case's names and compares the design, the baseline and the number of
 * other rows. A separate test covers the draw names themselves.
 */
#include "report/sweep_design.h"

#include <gtest/gtest.h>

namespace {

// Only the name is filled in, since classify_sweep reads no other field of a row.
std::vector<SummaryRecord> rows_named(const std::vector<std::string>& names) {
  std::vector<SummaryRecord> rows;
  for (const std::string& name : names) rows.push_back(SummaryRecord{name});
  return rows;
}

struct DesignCase {
  // Becomes part of the test's name, so gtest needs it unique and made of letters, digits and
  // underscores.
  const char* what;
  std::vector<std::string> names;
  SweepDesign design;
  int baseline;  // index of the baseline row, -1 for none
  size_t others;
};

class ClassifySweepTest : public ::testing::TestWithParam<DesignCase> {};

TEST_P(ClassifySweepTest, DesignAndBaselineFromTheNames) {
  const DesignCase& c = GetParam();
  // Must outlive sorted, whose pointers point into this vector.
  const std::vector<SummaryRecord> rows = rows_named(c.names);
  const SweepRows sorted = classify_sweep(rows);
  EXPECT_EQ(sorted.design, c.design);
  // Compares addresses, not names: in TwoBaselines the first of the two equal names has to be the
  // one picked.
  EXPECT_EQ(sorted.baseline, c.baseline < 0 ? nullptr : &rows[size_t(c.baseline)]);
  ASSERT_EQ(sorted.others.size(), c.others);
  // Without a baseline this checks that no pointer among the others is null.
  for (const SummaryRecord* row : sorted.others) EXPECT_NE(row, sorted.baseline);
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, ClassifySweepTest,
    ::testing::Values(
        DesignCase{
            "MonteCarlo", {"baseline", "draw1", "draw2", "draw3"}, SweepDesign::kMonteCarlo, 0, 3},
        // A later part of a split run: draws alone.
        DesignCase{"MonteCarloShard", {"draw25000", "draw25001"}, SweepDesign::kMonteCarlo, -1, 2},
        DesignCase{"OneAtATime",
                   {"baseline", "ocean_survival-10%", "ocean_survival+10%"},
                   SweepDesign::kScenarios,
                   0,
                   2},
        DesignCase{
            "ScenarioTable", {"baseline", "dry year", "wet year"}, SweepDesign::kScenarios, 0, 2},
        // One name that is no draw makes the whole summary named scenarios.
        DesignCase{"DrawsAndOneOther",
                   {"baseline", "draw1", "draw2", "dam"},
                   SweepDesign::kScenarios,
                   0,
                   3},
        DesignCase{"BaselineNotFirst", {"draw1", "baseline"}, SweepDesign::kMonteCarlo, 1, 1},
        DesignCase{"BaselineAlone", {"baseline"}, SweepDesign::kScenarios, 0, 0},
        // Two summaries joined: the second baseline is a scenario of its own.
        DesignCase{
            "TwoBaselines", {"baseline", "draw1", "baseline"}, SweepDesign::kScenarios, 0, 2}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(IsDrawNameTest, PrefixAndNumberOnly) {
  for (const char* yes : {"draw1", "draw9", "draw25000"}) EXPECT_TRUE(is_draw_name(yes)) << yes;
  // "draw" fails on its length, "draw0" and "draw01" on the leading zero, "draw1a" and "draw 1" on
  // a character that is no digit, "Draw1" and "xdraw1" on the prefix.
  for (const char* no :
       {"draw", "draw0", "draw01", "draw1a", "Draw1", "draw 1", "xdraw1", "baseline", ""})
    EXPECT_FALSE(is_draw_name(no)) << no;
}

}  // namespace
