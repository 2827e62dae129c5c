// The sweep on the example basin. That each row equals what reachcap and
// spawnrun give is the end-to-end tests' business; here: the designs'
// scenarios, and that threads, parts and neighbours change no result.
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "spawnrun/life_cycle_model.h"
#include "sweep/designs.h"
#include "sweep/model_parameters.h"

namespace {

// Checks run_scenarios by comparing the same scenarios computed in different ways, bit for bit.
// The example basin is loaded once and shared read-only by the tests; scenarios come from
// one_at_a_time or are put together by hand, go through run_scenarios with one or several threads
// or as a slice of the list, and the outcomes are matched up by index through same(). A second
// yardstick is alone(), which works out one row without run_scenarios at all. The last test covers
// failures: their messages, and that scenarios beside them still finish.
const std::string kExamples = COHO_SOURCE_DIR "/examples/";

class SweepTest : public ::testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, so the tables are read a single
  // time. The tests may share the basin because they reach it only through the const reference of
  // basin().
  static void SetUpTestSuite() {
    basin_ = new Basin(kExamples + "topology.dbf", kExamples + "geomorphology.dbf",
                       {kExamples + "habitat_params.dbf"}, {kExamples + "coho_params.dbf"});
  }
  static void TearDownTestSuite() { delete basin_; }
  static const Basin& basin() { return *basin_; }
  static Basin* basin_;
};
Basin* SweepTest::basin_ = nullptr;

// Compares bits, not values: memcmp runs over eight doubles in a row starting at NUMBER, so those
// fields must stay adjacent, with NUMBER first. Equal NaNs pass and 0.0 against -0.0 fails, unlike
// with ==. SCENARIO is compared apart because a std::string's bytes hold pointers that differ
// between equal texts.
bool same(const Outcome& a, const Outcome& b) {
  return a.ok == b.ok && a.failure == b.failure && a.row.SCENARIO == b.row.SCENARIO &&
         std::memcmp(&a.row.NUMBER, &b.row.NUMBER, 8 * sizeof(double)) == 0;
}

TEST_F(SweepTest, OneAtATimeVariesEveryParameterButTheForms) {
  std::vector<Scenario> scenarios;
  std::vector<Variation> variations;
  one_at_a_time(basin(), false, scenarios, variations);
  ASSERT_EQ(variations.size(), 12u);
  // Two scenarios per variation, the low one at an even index and the high one right after it: 12
  // × 2 = 24.
  ASSERT_EQ(scenarios.size(), 24u);
  EXPECT_EQ(scenarios[0].name, "fraction_female-10%");
  EXPECT_EQ(scenarios[1].name, "fraction_female+10%");
  EXPECT_EQ(variations[0].base, 0.5);
  EXPECT_EQ(scenarios[0].overrides[0].VALUE, variations[0].low);
  // 10% either side of the base 0.5: 0.45 and 0.55, compared exactly, so the arithmetic must land
  // on the very doubles these literals give.
  EXPECT_EQ(variations[0].low, 0.45);
  EXPECT_EQ(variations[0].high, 0.55);
  EXPECT_EQ(variations.back().name, "ocean_survival");
  for (const Variation& v : variations) EXPECT_FALSE(model_parameters().is_form(v.name));

  std::vector<Scenario> with_habitat;
  std::vector<Variation> all;
  one_at_a_time(basin(), true, with_habitat, all);
  EXPECT_GT(all.size(), 12u);
  // Habitat parameters follow the 12 population parameters, so index 12 is the first of them.
  EXPECT_EQ(all[12].name, "slope1.slope_break");
  // A base of 0 would make the low and high scenarios equal to the baseline, since 10% of 0 is 0.
  for (const Variation& v : all) EXPECT_NE(v.base, 0) << v.name;
}

TEST_F(SweepTest, ResultsDoNotDependOnThreadsPartsOrNeighbours) {
  std::vector<Scenario> scenarios{{"baseline", {}}};
  std::vector<Variation> variations;
  one_at_a_time(basin(), true, scenarios, variations);
  // Keeps the baseline, the 24 population scenarios and 15 habitat ones; the two pushed next get
  // indices 40 and 41, which the checks at the end rely on.
  scenarios.resize(40);  // population and a few habitat parameters
  scenarios.push_back({"both", {{"ocean_survival", 0.04}, {"slope1.slope_break", 0.02}}});
  scenarios.push_back({"habitat again", {{"slope1.slope_break", 0.02}}});

  const std::vector<Outcome> one = run_scenarios(basin(), scenarios, 0, 1);
  const std::vector<Outcome> three = run_scenarios(basin(), scenarios, 0, 3);
  // Scenarios 17 to 41 alone, numbered from 17 so that NUMBER agrees with the full run and whole
  // rows can be compared; part[i - 17] is scenario i.
  const std::vector<Outcome> part = run_scenarios(
      basin(), std::vector<Scenario>(scenarios.begin() + 17, scenarios.begin() + 42), 17, 2);
  ASSERT_EQ(one.size(), scenarios.size());
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_TRUE(one[i].ok) << one[i].failure;
    EXPECT_EQ(one[i].row.NUMBER, double(i));
    EXPECT_EQ(one[i].row.SCENARIO, scenarios[i].name);
    EXPECT_TRUE(same(one[i], three[i])) << i;
    if (i >= 17) {
      EXPECT_TRUE(same(one[i], part[i - 17])) << i;
    }
  }
  // Every override moves the result somewhere.
  EXPECT_NE(one[1].row.SPAWNER, one[0].row.SPAWNER);
  // Both have the same habitat override, so only ocean_survival can set these two rows apart.
  EXPECT_NE(one[40].row.SPAWNER, one[41].row.SPAWNER);
  EXPECT_NE(one[41].row.REDD, one[0].row.REDD);
}

// The row of one scenario run alone, as the sweep ran every scenario before
// it ran them side by side: capacities, then the model, then the summary.
Outcome alone(const Basin& basin, const Scenario& scenario, size_t number) {
  Outcome outcome;
  const ModelParameters& names = model_parameters();
  std::vector<ParameterRecord> habitat;
  // Only habitat overrides go into the capacities; the population parameters below are given the
  // full list.
  for (const ParameterRecord& o : scenario.overrides)
    if (names.is_habitat(o.NAME)) habitat.push_back(o);
  const LifeCycleModel model(basin.network(), basin.capacities(basin.habitat_parameters(habitat)),
                             basin.population_parameters(scenario.overrides));
  outcome.row = summarise(model.cycles());
  outcome.ok = true;
  outcome.row.SCENARIO = scenario.name;
  outcome.row.NUMBER = double(number);
  return outcome;
}

// Designs whose scenarios run side by side, each row against the scenarios
// run alone. moved: pairs of scenarios whose rows differ, so that no row
// passes by running one model over and over. part: the scenarios [part,
// part_end) are also run as a part of the sweep, which cuts the batches
// elsewhere (none when part_end is 0).
struct SideBySide {
  std::string name;
  std::vector<Scenario> scenarios;
  std::vector<std::pair<size_t, size_t>> moved;
  size_t part = 0, part_end = 0;
};

// Batches mix habitats and sizes; scenarios of other forms go into other
// batches, some of them of one scenario; 8 × 4 + 3 scenarios fill no whole
// number of batches, and a part starting at 5 cuts every batch elsewhere.
SideBySide mixed_batches() {
  // The forms move SPAWNER (1 against 0), the habitat REDD (3 against 4).
  SideBySide design{"mixed_habitats_forms_and_sizes", {}, {{0, 1}, {3, 4}}, 5, 28};
  for (int i = 0; i < 35; ++i) {
    Scenario s{"s" + std::to_string(i), {}};
    s.overrides.push_back({"ocean_survival", 0.02 + 0.001 * i});
    s.overrides.push_back({"fraction_female", 0.4 + 0.005 * i});
    if (i % 5 == 1) s.overrides.push_back({"summer_sp_form", double(i % 4)});
    if (i % 7 == 2) s.overrides.push_back({"winter_sp_form", double((i / 7) % 4)});
    if (i % 3 == 0) s.overrides.push_back({"slope1.slope_break", 0.01 + 0.002 * i});
    if (i % 4 == 1) s.overrides.push_back({"summer_migration_L50", 200.0 + 50 * i});
    design.scenarios.push_back(s);
  }
  return design;
}

// One batch of four whose season has the same ratio of critical to
// background survival in every run (0.9, the same bits), so the same
// crowding stock, but other survivals: no run may take another's threshold
// q × (K / s).
SideBySide same_ratio(const std::string& season) {
  SideBySide design{season + "_same_critical_to_background_ratio", {}, {{0, 1}, {0, 2}, {0, 3}}};
  for (const auto& [critical, background] :
       std::vector<std::pair<double, double>>{{0.45, 0.5}, {0.81, 0.9}, {0.9, 1.0}, {0.63, 0.7}})
    design.scenarios.push_back({season + std::to_string(critical),
                                {{season + "_critical_survival", critical},
                                 {season + "_background_survival", background}}});
  return design;
}

// A full batch of eight in which only the eighth differs, in parameter name:
// the last lane must not take the first's values. Every scenario has the
// overrides common (a critical survival under which fish leave their arcs,
// so that the distance they survive moves the results).
SideBySide eighth_differs(const std::string& name, double value,
                          const std::vector<ParameterRecord>& common = {}) {
  std::string label = name;
  std::replace(label.begin(), label.end(), '.', '_');
  SideBySide design{"eighth_differs_in_" + label, {}, {{0, 7}}};
  for (int i = 0; i < 7; ++i) design.scenarios.push_back({"same" + std::to_string(i), common});
  design.scenarios.push_back({"eighth", common});
  design.scenarios.back().overrides.push_back({name, value});
  return design;
}

class SideBySideTest : public SweepTest, public ::testing::WithParamInterface<SideBySide> {};

TEST_P(SideBySideTest, GiveTheRowsOfScenariosRunAlone) {
  const SideBySide& design = GetParam();
  const std::vector<Scenario>& scenarios = design.scenarios;
  const std::vector<Outcome> one = run_scenarios(basin(), scenarios, 0, 1);
  const std::vector<Outcome> two = run_scenarios(basin(), scenarios, 0, 2);
  const std::vector<Outcome> part =
      design.part_end == 0 ? std::vector<Outcome>()
                           : run_scenarios(basin(),
                                           std::vector<Scenario>(
                                               scenarios.begin() + std::ptrdiff_t(design.part),
                                               scenarios.begin() + std::ptrdiff_t(design.part_end)),
                                           design.part, 2);
  for (size_t i = 0; i < scenarios.size(); ++i) {
    const Outcome expected = alone(basin(), scenarios[i], i);
    ASSERT_TRUE(one[i].ok) << one[i].failure;
    EXPECT_TRUE(same(expected, one[i])) << i;
    EXPECT_TRUE(same(expected, two[i])) << i;
    if (i >= design.part && i < design.part_end) {
      EXPECT_TRUE(same(expected, part[i - design.part])) << i;
    }
  }
  for (const auto& [a, b] : design.moved)
    EXPECT_NE(std::memcmp(&one[a].row.SPAWNER_19, &one[b].row.SPAWNER_19, 7 * sizeof(double)), 0)
        << a << " " << b;
}

INSTANTIATE_TEST_SUITE_P(Designs, SideBySideTest,
                         ::testing::Values(mixed_batches(), same_ratio("summer"),
                                           same_ratio("winter"),
                                           eighth_differs("smolt_migration_L50", 20000),
                                           eighth_differs("summer_migration_L50", 500,
                                                          {{"summer_critical_survival", 0.5}}),
                                           eighth_differs("winter_migration_L50", 500,
                                                          {{"winter_critical_survival", 0.6}}),
                                           eighth_differs("summer_critical_survival", 0.4),
                                           eighth_differs("winter_critical_survival", 0.4),
                                           eighth_differs("slope1.slope_break", 0.03)),
                         [](const ::testing::TestParamInfo<SideBySide>& info) {
                           return info.param.name;
                         });

TEST_F(SweepTest, AFailingScenarioStopsOnlyItself) {
  const std::vector<Scenario> scenarios{
      {"baseline", {}},
      {"typo", {{"ocean_survivl", 0.1}}},
      {"form", {{"winter_sp_form", 9}}},
      {"fine", {{"ocean_survival", 0.1}}},
  };
  const std::vector<Outcome> out = run_scenarios(basin(), scenarios, 0, 2);
  EXPECT_TRUE(out[0].ok);
  EXPECT_FALSE(out[1].ok);
  EXPECT_EQ(out[1].failure,
            "\"ocean_survivl\" is a parameter of neither model; did you mean \"ocean_survival\"?");
  EXPECT_FALSE(out[2].ok);
  // rfind from position 0 finds the text only at the very start, so this tests a prefix and leaves
  // the rest of the message free.
  EXPECT_EQ(out[2].failure.rfind("bad parameter: \"winter_sp_form\"", 0), 0u) << out[2].failure;
  // Comes after both failures in the list, so it shows that the run goes on past them.
  EXPECT_TRUE(out[3].ok);
  EXPECT_EQ(out[2].row.SCENARIO, "form");
  EXPECT_EQ(out[2].row.NUMBER, 2);
}

}  // namespace
