/*
 * Checks the choice of name and the message text against a fixed list of four names.
 */
#include "params/name_suggestion.h"

#include <gtest/gtest.h>

namespace {

// The two migration names lie 4 edits apart, within the limit of 5 for their 20 letters, so a
// misspelling of one can have both as candidates.
const std::vector<std::string> kNames = {"fraction_female", "ocean_survival",
                                         "summer_migration_L50", "winter_migration_L50"};

TEST(NameSuggestion, ClosestName) {
  const struct {
    const char* name;
    const char* closest;
  } cases[] = {
      {"ocean_survial", "ocean_survival"},               // a letter left out
      {"ocean_surivval", "ocean_survival"},              // two letters swapped
      {"Ocean_Survival", "ocean_survival"},              // case
      {" fraction_female ", "fraction_female"},          // blanks around
      {"summer_migration_l50", "summer_migration_L50"},  // the first of two close ones
      {"river_name", ""},                                // nothing close
      {"", ""},
      {"   ", ""},
  };
  // Streams the input name so that a failure shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(closest_name(c.name, kNames), c.closest) << c.name;
}

TEST(NameSuggestion, DidYouMean) {
  EXPECT_EQ(did_you_mean("ocean_survial", kNames), "; did you mean \"ocean_survival\"?");
  EXPECT_EQ(did_you_mean("river_name", kNames), "");
}

}  // namespace
