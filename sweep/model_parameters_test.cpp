/*
 * Checks the shared name lists against the models themselves: parameter sets built from a list are
 * fed to each model's constructor, and the exceptions it throws tell which name it looked for or
 * refused. A second test pins list sizes, a few positions and the look-ups to literal values, so a
 * changed list shows up even when list and model still agree.
 */
#include "sweep/model_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/parameter_set.h"
#include "reachcap/habitat_parameters.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"

namespace {

// count must not exceed names.size(), since the indexing is unchecked; a count of 0 gives an empty
// set.
ParameterSet first(const std::vector<std::string>& names, size_t count, double value = 0) {
  ParameterSet set;
  for (size_t i = 0; i < count; ++i) set.insert(ParameterRecord{names[i], value});
  return set;
}

// The lists are the models' own: given the first k names of a list, a model
// asks for name k, and given them all it asks for nothing.
template <class Build>
void expect_read_in_order(const std::vector<std::string>& names, Build build) {
  // The bound is inclusive: the last pass supplies the whole list and expects missing to stay
  // empty.
  for (size_t k = 0; k <= names.size(); ++k) {
    std::string missing;
    try {
      // Only a missing parameter is caught, so the default value 0 has to be one that the form
      // parameters accept; a refusal would escape and fail the test.
      build(first(names, k));
    } catch (const missing_parameter_exception& e) {
      missing = e.name;
    }
    EXPECT_EQ(k < names.size() ? names[k] : "", missing);
  }
}

TEST(ModelParametersTest, TheModelsReadTheListsInTheirOrder) {
  const ModelParameters& m = model_parameters();
  expect_read_in_order(m.habitat, [](const ParameterSet& set) { HabitatParameters p(set); });
  const StreamNetwork no_arcs;
  auto life_cycle = [&](const ParameterSet& set) {
    LifeCycleModel model(no_arcs, HabitatColumns(), set);
  };
  expect_read_in_order(m.population, life_cycle);
  // A form parameter is one whose value the run refuses when it selects no
  // form.
  for (const std::string& name : m.population) {
    // All others stay at 0, so 1e6 is the only value that can be refused as a form.
    ParameterSet set;
    for (const std::string& other : m.population)
      set.insert(ParameterRecord{other, other == name ? 1e6 : 0.0});
    bool refused = false;
    try {
      life_cycle(set);
    } catch (const bad_parameter_exception& e) {
      // A refusal that names some other parameter does not count.
      refused = e.name == name;
    }
    EXPECT_EQ(m.is_form(name), refused) << name;
  }
}

TEST(ModelParametersTest, ListsWhatEachModelReadsInItsOrder) {
  const ModelParameters& m = model_parameters();
  ASSERT_EQ(m.habitat.size(), 273u);
  EXPECT_EQ(m.habitat.front(), "slope1.slope_break");
  EXPECT_EQ(m.habitat[5], "pool.slope1.area_frac");
  EXPECT_EQ(m.habitat.back(), "coho.summer1.max_d50");
  ASSERT_EQ(m.population.size(), 14u);
  EXPECT_EQ(m.population.front(), "fraction_female");
  EXPECT_EQ(m.population[3], "summer_sp_form");
  EXPECT_EQ(m.population.back(), "ocean_survival");
  EXPECT_EQ(m.forms, (std::vector<std::string>{"summer_sp_form", "winter_sp_form"}));

  EXPECT_TRUE(m.is_habitat("coho.summer1.cascade.slope4.density"));
  EXPECT_FALSE(m.is_habitat("ocean_survival"));
  EXPECT_TRUE(m.is_population("ocean_survival"));
  // Look-ups are case-sensitive.
  EXPECT_FALSE(m.is_population("Ocean_survival"));
  EXPECT_FALSE(m.is_form("ocean_survival"));
}

}  // namespace
