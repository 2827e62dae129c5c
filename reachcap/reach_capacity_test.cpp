/*
 * Checks reach_capacity, slope_class and stage_rule on one base reach, made by reach(), and two
 * sets of parameters. open_parameters admits that reach in each slope class and gives stages and
 * classes different densities, so a capacity shows which density and which width went into it.
 * class3_windows leaves a single class usable, so one changed measure decides the outcome. Two
 * table-driven suites cover the slope breaks and the window bounds; the other tests cover
 * independent stages, negative densities and the order of the rules.
 */
#include "reachcap/reach_capacity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using P = HabitatParameters;
// NaN compares false with every number, so no break is greater than it and it lies inside no
// window.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Breaks 0.01 to 0.16; every window wide open; a weighted density that tells
// stage and class apart: stage + 1 + (class + 1) / 10.
HabitatParameters open_parameters() {
  HabitatParameters p;
  const double breaks[] = {0.01, 0.02, 0.04, 0.08, 0.16};
  // The loop copies P::kSlopeClasses entries, so the array above needs a value for each class.
  for (int c = 0; c < P::kSlopeClasses; ++c) p.slope_break[c] = breaks[c];
  for (int s = 0; s < P::kStages; ++s) {
    for (int c = 0; c < P::kSlopeClasses; ++c) {
      p.min_width[s][c] = 0;
      p.max_width[s][c] = 1000;
      p.min_depth[s][c] = 0;
      p.max_depth[s][c] = 100;
      // Stage index 1 and class index 2 give 2 + 0.3 = 2.3, which no other pair gives. Dividing by
      // 10.0 keeps the fraction; integer division would make the classes of a stage equal.
      p.weighted_density[s][c] = s + 1 + (c + 1) / 10.0;
    }
    p.min_d50[s] = 0;
    // D50 has a window per stage, not per class. A test that needs D50 to fail must go above 5000,
    // as StageRuleNamesTheFirstFailingRule does with 9000.
    p.max_d50[s] = 5000;
  }
  return p;
}

// The base reach of the tests. Its three widths differ (9, 4 and 6), so a capacity built on the
// wrong width is a wrong number. Its measures also fit the narrow windows of class3_windows:
// widths 4 and 6 within 1 to 10, depths 0.3 and 0.5 within 0.2 to 2, D50 30 within 10 to 100.
// Changing a value here can therefore turn admitted cases into rejected ones.
GeomorphologyRecord reach(double slope) {
  GeomorphologyRecord r;
  r.ARC_ID = 17;
  r.LENGTH = 250.5;
  r.SLOPE = slope;
  r.BF_WIDTH = 9;
  r.BF_DEPTH = 1;
  r.SL_WIDTH = 4;
  r.SL_DEPTH = 0.3;
  r.WB_WIDTH = 6;
  r.WB_DEPTH = 0.5;
  r.D50 = 30;
  return r;
}

// SLOPE 0.02 equals the second break, so the class is the one with break 0.04, index 2. Its
// spawner density 0.25 times WB_WIDTH 6 is 1.5, which a double holds exactly.
TEST(ReachCapacityTest, WorkedExample) {
  HabitatParameters p = open_parameters();
  p.weighted_density[P::kSpawner][2] = 0.25;
  const HabitatRecord out = reach_capacity(p, reach(0.02));
  EXPECT_EQ(out.SPAWNER_KL, 1.5);
  EXPECT_EQ(out.EGG_GRAV_R, 1.0);
  EXPECT_EQ(out.ARC_ID, 17);
  EXPECT_EQ(out.LENGTH, 250.5);
}

// A slope and the class index expected for it. Comments that speak of class 3 mean index 2.
struct SlopeCase {
  double slope;
  int slope_class;  // 0-based; -1: none
};

class SlopeClassTest : public testing::TestWithParam<SlopeCase> {};

// The class is seen through the capacities, as each class has its own density.
TEST_P(SlopeClassTest, FirstBreakStrictlyAboveTheSlope) {
  const SlopeCase& t = GetParam();
  const HabitatParameters p = open_parameters();
  const GeomorphologyRecord r = reach(t.slope);
  const HabitatRecord out = reach_capacity(p, r);
  // Checked before the branch, because the copied fields and EGG_GRAV_R must hold for a reach
  // without a slope class too.
  EXPECT_EQ(out.ARC_ID, r.ARC_ID);
  EXPECT_EQ(out.LENGTH, r.LENGTH);
  EXPECT_EQ(out.EGG_GRAV_R, 1.0);
  if (t.slope_class < 0) {
    EXPECT_EQ(out.SPAWNER_KL, 0);
    EXPECT_EQ(out.SUMMER0_KL, 0);
    EXPECT_EQ(out.WINTER0_KL, 0);
    EXPECT_EQ(out.SUMMER1_KL, 0);
    // Leaves before -1 can be used as an index into weighted_density below.
    return;
  }
  const int c = t.slope_class;
  // Spawner and winter0 are scaled by the winter width, the two summer stages by the summer width.
  // The expected value is the same product of two doubles, so exact comparison works.
  EXPECT_EQ(out.SPAWNER_KL, p.weighted_density[P::kSpawner][c] * r.WB_WIDTH);
  EXPECT_EQ(out.SUMMER0_KL, p.weighted_density[P::kSummer0][c] * r.SL_WIDTH);
  EXPECT_EQ(out.WINTER0_KL, p.weighted_density[P::kWinter0][c] * r.WB_WIDTH);
  EXPECT_EQ(out.SUMMER1_KL, p.weighted_density[P::kSummer1][c] * r.SL_WIDTH);
}

// Covers both sides of the breaks: a negative slope lies below the first one and gets class 0,
// while 0.0799 passes 0.04 but not 0.08 and gets class 3.
INSTANTIATE_TEST_SUITE_P(Breaks, SlopeClassTest,
                         testing::Values(SlopeCase{-0.5, 0}, SlopeCase{0.0, 0},
                                         SlopeCase{0.0099, 0},
                                         SlopeCase{0.01, 1},  // equal to a break: the next class
                                         SlopeCase{0.02, 2}, SlopeCase{0.0799, 3},
                                         SlopeCase{0.08, 4},
                                         SlopeCase{0.16, -1},  // equal to the last break
                                         SlopeCase{3.0, -1}, SlopeCase{kNaN, -1}));

// Guards against sorting the breaks or searching them by bisection. For 0.02 the first break,
// 0.05, is already greater, so index 0 wins although 0.03 is nearer. For 0.07 the breaks 0.05 and
// 0.01 fail and 0.2 at index 2 wins. The factor 6 is the WB_WIDTH of the base reach.
TEST(ReachCapacityTest, UnsortedBreaksTakeTheFirstAboveInClassOrder) {
  HabitatParameters p = open_parameters();
  const double breaks[] = {0.05, 0.01, 0.2, 0.03, 0.5};
  for (int c = 0; c < P::kSlopeClasses; ++c) p.slope_break[c] = breaks[c];
  EXPECT_EQ(reach_capacity(p, reach(0.02)).SPAWNER_KL, p.weighted_density[P::kSpawner][0] * 6);
  EXPECT_EQ(reach_capacity(p, reach(0.07)).SPAWNER_KL, p.weighted_density[P::kSpawner][2] * 6);
}

// Windows for class 3 (SLOPE 0.02) only: widths 1 to 10, depths 0.2 to 2;
// D50 10 to 100 for every stage. The other classes' windows are inverted, so
// looking at the wrong class rejects every reach.
HabitatParameters class3_windows() {
  HabitatParameters p = open_parameters();
  for (int s = 0; s < P::kStages; ++s) {
    for (int c = 0; c < P::kSlopeClasses; ++c) {
      // No value is both at least 1000 and at most -1000, so these windows admit nothing.
      p.min_width[s][c] = p.min_depth[s][c] = 1000;
      p.max_width[s][c] = p.max_depth[s][c] = -1000;
    }
    // Must follow the inner loop, which has just inverted the windows of index 2 along with the
    // rest.
    p.min_width[s][2] = 1;
    p.max_width[s][2] = 10;
    p.min_depth[s][2] = 0.2;
    p.max_depth[s][2] = 2;
    p.min_d50[s] = 10;
    p.max_d50[s] = 100;
  }
  return p;
}

// One row of the window table. The member pointers choose which measure is overwritten and which
// stage is read, so one test body serves all measures.
struct WindowCase {
  const char* label;
  double GeomorphologyRecord::*measure;
  double value;
  double HabitatRecord::*stage;
  bool admitted;
};

// GoogleTest finds this overload through the type's namespace and prints the label in failure
// messages instead of the bytes of the struct.
void PrintTo(const WindowCase& t, std::ostream* os) { *os << t.label; }

class WindowTest : public testing::TestWithParam<WindowCase> {};

// Only one measure departs from the base reach, which fits the windows, so a capacity of 0 can be
// put down to that measure.
TEST_P(WindowTest, BoundsAreInclusive) {
  const WindowCase& t = GetParam();
  GeomorphologyRecord r = reach(0.02);
  r.*t.measure = t.value;
  const HabitatRecord out = reach_capacity(class3_windows(), r);
  if (t.admitted) {
    // The densities are at least 1.1 and the admitted widths at least 1, so an admitted stage is
    // strictly positive and cannot be mistaken for a rejected one.
    EXPECT_GT(out.*t.stage, 0);
  } else {
    EXPECT_EQ(out.*t.stage, 0);
  }
}

// The direction for std::nextafter: nextafter(10.0, kInf) is the smallest double above 10, the
// closest value that must fail an inclusive maximum.
const double kInf = std::numeric_limits<double>::infinity();
using G = GeomorphologyRecord;
using H = HabitatRecord;

// The WB_ rows read spawner or winter0 and the SL_ rows summer0 or summer1, since a measure shows
// only in the stages it feeds; D50 feeds all four. The labels become test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bounds, WindowTest,
    testing::Values(
        WindowCase{"wb_width_min", &G::WB_WIDTH, 1, &H::SPAWNER_KL, true},
        WindowCase{"wb_width_max", &G::WB_WIDTH, 10, &H::WINTER0_KL, true},
        WindowCase{"wb_width_below", &G::WB_WIDTH, std::nextafter(1.0, 0.0), &H::SPAWNER_KL, false},
        WindowCase{"wb_width_above", &G::WB_WIDTH, std::nextafter(10.0, kInf), &H::WINTER0_KL,
                   false},
        WindowCase{"wb_width_nan", &G::WB_WIDTH, kNaN, &H::SPAWNER_KL, false},
        WindowCase{"wb_depth_min", &G::WB_DEPTH, 0.2, &H::SPAWNER_KL, true},
        WindowCase{"wb_depth_max", &G::WB_DEPTH, 2, &H::SPAWNER_KL, true},
        WindowCase{"wb_depth_below", &G::WB_DEPTH, std::nextafter(0.2, 0.0), &H::WINTER0_KL, false},
        WindowCase{"wb_depth_above", &G::WB_DEPTH, std::nextafter(2.0, kInf), &H::SPAWNER_KL,
                   false},
        WindowCase{"wb_depth_nan", &G::WB_DEPTH, kNaN, &H::WINTER0_KL, false},
        WindowCase{"sl_width_min", &G::SL_WIDTH, 1, &H::SUMMER0_KL, true},
        WindowCase{"sl_width_max", &G::SL_WIDTH, 10, &H::SUMMER1_KL, true},
        WindowCase{"sl_width_above", &G::SL_WIDTH, std::nextafter(10.0, kInf), &H::SUMMER0_KL,
                   false},
        WindowCase{"sl_depth_min", &G::SL_DEPTH, 0.2, &H::SUMMER1_KL, true},
        WindowCase{"sl_depth_max", &G::SL_DEPTH, 2, &H::SUMMER0_KL, true},
        WindowCase{"sl_depth_below", &G::SL_DEPTH, std::nextafter(0.2, 0.0), &H::SUMMER1_KL, false},
        WindowCase{"d50_min", &G::D50, 10, &H::SUMMER0_KL, true},
        WindowCase{"d50_max", &G::D50, 100, &H::SPAWNER_KL, true},
        WindowCase{"d50_below", &G::D50, std::nextafter(10.0, 0.0), &H::WINTER0_KL, false},
        WindowCase{"d50_above", &G::D50, std::nextafter(100.0, kInf), &H::SUMMER1_KL, false},
        WindowCase{"d50_nan", &G::D50, kNaN, &H::SPAWNER_KL, false}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.label); });

TEST(ReachCapacityTest, StagesAreJudgedIndependently) {
  const HabitatParameters base = class3_windows();
  {
    // Summer widths too wide for their window: spawner and winter0, measured
    // by the winter widths, still hold fish.
    GeomorphologyRecord r = reach(0.02);
    // Above the maximum of 10 in both summer windows, while WB_WIDTH stays at 6.
    r.SL_WIDTH = 12;
    const HabitatRecord out = reach_capacity(base, r);
    EXPECT_EQ(out.SPAWNER_KL, base.weighted_density[P::kSpawner][2] * 6);
    EXPECT_EQ(out.WINTER0_KL, base.weighted_density[P::kWinter0][2] * 6);
    EXPECT_EQ(out.SUMMER0_KL, 0);
    EXPECT_EQ(out.SUMMER1_KL, 0);
  }
  {
    // Winter depth too shallow: only the summer stages remain.
    GeomorphologyRecord r = reach(0.02);
    // Below the minimum depth of 0.2, which rules out the two stages measured by WB_DEPTH.
    r.WB_DEPTH = 0.1;
    const HabitatRecord out = reach_capacity(base, r);
    EXPECT_EQ(out.SPAWNER_KL, 0);
    EXPECT_EQ(out.WINTER0_KL, 0);
    EXPECT_EQ(out.SUMMER0_KL, base.weighted_density[P::kSummer0][2] * 4);
    EXPECT_EQ(out.SUMMER1_KL, base.weighted_density[P::kSummer1][2] * 4);
  }
  {
    // Each stage has its own windows: winter0 wants coarser gravel than D50
    // 30, summer1 narrower channels than SL_WIDTH 4.
    HabitatParameters p = base;
    // Changes a copy. D50 30 now fails the minimum of winter0 alone, and SL_WIDTH 4 fails the
    // maximum of summer1 while summer0, measured by the same width, keeps its maximum of 10.
    p.min_d50[P::kWinter0] = 40;
    p.max_width[P::kSummer1][2] = 3;
    const HabitatRecord out = reach_capacity(p, reach(0.02));
    EXPECT_GT(out.SPAWNER_KL, 0);
    EXPECT_EQ(out.WINTER0_KL, 0);
    EXPECT_GT(out.SUMMER0_KL, 0);
    EXPECT_EQ(out.SUMMER1_KL, 0);
  }
}

// An admitted stage keeps the sign of its density: -0.5 times SL_WIDTH 4 is -2.0.
TEST(ReachCapacityTest, NegativeDensityIsNotClamped) {
  HabitatParameters p = open_parameters();
  p.weighted_density[P::kSummer0][2] = -0.5;
  EXPECT_EQ(reach_capacity(p, reach(0.02)).SUMMER0_KL, -2.0);
}

}  // namespace

namespace {

// The first failing rule is the one named, in the order width, depth, D50;
// and a stage's capacity is above 0 exactly when the rule admits the reach.
TEST(ReachCapacityTest, StageRuleNamesTheFirstFailingRule) {
  // Failures are added from the last rule tested to the first and left in place, so each new one
  // has to take over from those behind it.
  HabitatParameters p = open_parameters();
  GeomorphologyRecord r = reach(0.02);  // slope class 3
  const int c = slope_class(p, r.SLOPE);
  // Stops the test on a wrong class, because c indexes the windows in the calls below.
  ASSERT_EQ(c, 2);
  EXPECT_EQ(stage_rule(p, r, P::kSpawner, c), StageRule::kAdmitted);
  r.D50 = 9000;
  EXPECT_EQ(stage_rule(p, r, P::kSpawner, c), StageRule::kD50);
  // Below the minimum of 0. D50 still fails, but depth is tested before it.
  r.WB_DEPTH = -1;
  EXPECT_EQ(stage_rule(p, r, P::kSpawner, c), StageRule::kDepth);
  r.WB_WIDTH = kNaN;
  EXPECT_EQ(stage_rule(p, r, P::kSpawner, c), StageRule::kWidth);
  // Summer0 does not look at the broken WB_ values, so D50 is its first failure.
  EXPECT_EQ(stage_rule(p, r, P::kSummer0, c), StageRule::kD50);  // SL_* still inside
  const HabitatRecord out = reach_capacity(p, r);
  EXPECT_EQ(out.SPAWNER_KL, 0);
  EXPECT_EQ(out.SUMMER0_KL, 0);
  // 0.5 is above the last break, 0.16, so slope_class gives -1. The class passed must belong to
  // the SLOPE of the same reach.
  EXPECT_EQ(stage_rule(p, reach(0.5), P::kSpawner, slope_class(p, 0.5)), StageRule::kNoSlopeClass);
}

}  // namespace
