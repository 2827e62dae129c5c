/*
 * Pins the sizes, order and look-ups of the name lists, so a change to the names in a model shows
 * up here.
 */
#include "cohosweep/model_parameters.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelParametersTest, ListsWhatEachModelReadsInItsOrder) {
  const ModelParameters& m = model_parameters();
  // ASSERT stops the test here, before a shorter list is indexed below.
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
  // A population name, but not one that selects a form.
  EXPECT_FALSE(m.is_form("ocean_survival"));
}

}  // namespace
