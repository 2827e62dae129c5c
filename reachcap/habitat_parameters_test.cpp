/*
 * Tests how HabitatParameters is read from a ParameterSet, and the name list behind it. The
 * expected names are composed here from separate word tables, not taken from
 * habitat_parameter_names, so a wrong word or order in that list shows up as a difference. Most
 * tests build a value map, turn it into a set with make_set and look at either the resulting
 * tables or the name reported missing.
 */
#include "reachcap/habitat_parameters.h"
#include "reachcap/habitat_parameter_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kStages[] = {"coho.spawner", "coho.summer0", "coho.winter0", "coho.summer1"};
const char* const kSlopes[] = {"slope1", "slope2", "slope3", "slope4", "slope5"};
const char* const kUnits[] = {"pool", "riffle", "glide", "cascade"};

// The 273 habitat parameter names in the order they must be read.
std::vector<std::string> names_in_read_order() {
  std::vector<std::string> names;
  for (std::string c : kSlopes) names.push_back(c + ".slope_break");
  for (std::string u : kUnits)
    for (std::string c : kSlopes) names.push_back(u + "." + c + ".area_frac");
  // All widths of all stages come before the first depth; within a stage and class, min comes
  // before max.
  for (const char* bound : {"width", "depth"})
    for (std::string s : kStages)
      for (std::string c : kSlopes) {
        names.push_back(s + "." + c + ".min_" + bound);
        names.push_back(s + "." + c + ".max_" + bound);
      }
  for (std::string s : kStages)
    for (std::string c : kSlopes)
      for (std::string u : kUnits) {
        names.push_back(s + "." + u + "." + c + ".usable_frac");
        names.push_back(s + "." + u + "." + c + ".density");
      }
  for (std::string s : kStages) {
    names.push_back(s + ".min_d50");
    names.push_back(s + ".max_d50");
  }
  return names;
}

// Names in left_out are not inserted, which makes them missing for the constructor.
ParameterSet make_set(const std::map<std::string, double>& values,
                      const std::set<std::string>& left_out = {}) {
  ParameterSet set;
  for (const auto& [name, value] : values) {
    if (left_out.count(name) == 0) set.insert(ParameterRecord{name, value});
  }
  return set;
}

// Every name, each with a distinct value: its place in the read order + 1.
std::map<std::string, double> numbered_values() {
  std::map<std::string, double> values;
  const std::vector<std::string> names = names_in_read_order();
  // Values run from 1 for slope1.slope_break to 273 for coho.summer1.max_d50. None is 0, so a
  // member left at its default cannot pass for one that was read.
  for (size_t i = 0; i < names.size(); ++i) values[names[i]] = double(i + 1);
  return values;
}

// The name that building reports as missing, or "" when the build succeeds.
std::string missing_name(const ParameterSet& set) {
  try {
    HabitatParameters parameters(set);
  } catch (const missing_parameter_exception& e) {
    // The constructor stops at the first absent name, so the exception carries the earliest one in
    // read order.
    return e.name;
  }
  return "";
}

TEST(HabitatParametersTest, ReportsFirstMissingNameInReadOrder) {
  const std::map<std::string, double> all = numbered_values();
  EXPECT_EQ(missing_name(make_set(all, {"coho.summer1.max_d50"})), "coho.summer1.max_d50");
  // The two names are neighbours, at positions 4 and 5: the last slope break and the first area
  // fraction.
  EXPECT_EQ(missing_name(make_set(all, {"slope5.slope_break", "pool.slope1.area_frac"})),
            "slope5.slope_break");
  // Widths are read before densities, so the spawner width is reported although the set of left
  // out names sorts it differently from the read order.
  EXPECT_EQ(missing_name(make_set(
                all, {"coho.summer1.cascade.slope4.density", "coho.spawner.slope1.min_width"})),
            "coho.spawner.slope1.min_width");
}

// Leaving out one name reports it (every name is read under its composed
// name); leaving out it and its successor reports it (the order holds).
TEST(HabitatParametersTest, EveryNameIsReadInOrder) {
  const std::vector<std::string> names = names_in_read_order();
  // Stops the test here if the list has another length, as the loop below takes its bounds from
  // it.
  ASSERT_EQ(names.size(), 273u);
  const std::map<std::string, double> all = numbered_values();
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(missing_name(make_set(all, {names[i]})), names[i]);
    // The last name has no successor to leave out with it.
    if (i + 1 < names.size()) {
      EXPECT_EQ(missing_name(make_set(all, {names[i], names[i + 1]})), names[i])
          << "read after " << names[i + 1];
    }
  }
}

// Covers the members that are copied unchanged, so exact comparison holds. Area fractions, usable
// fractions and densities are absent here because they survive only inside weighted_density.
TEST(HabitatParametersTest, KeepsEachValueUnderItsIndices) {
  std::map<std::string, double> values = numbered_values();
  values["fraction_female"] = 0.5;  // a name of the other program: ignored
  values["ocean_survival"] = 0.03;
  const HabitatParameters p(make_set(values));

  for (int s = 0; s < HabitatParameters::kStages; ++s) {
    const std::string stage = kStages[s];
    for (int c = 0; c < HabitatParameters::kSlopeClasses; ++c) {
      const std::string prefix = stage + "." + kSlopes[c];
      EXPECT_EQ(p.min_width[s][c], values.at(prefix + ".min_width")) << prefix;
      EXPECT_EQ(p.max_width[s][c], values.at(prefix + ".max_width")) << prefix;
      EXPECT_EQ(p.min_depth[s][c], values.at(prefix + ".min_depth")) << prefix;
      EXPECT_EQ(p.max_depth[s][c], values.at(prefix + ".max_depth")) << prefix;
    }
    EXPECT_EQ(p.min_d50[s], values.at(stage + ".min_d50"));
    EXPECT_EQ(p.max_d50[s], values.at(stage + ".max_d50"));
  }
  for (int c = 0; c < HabitatParameters::kSlopeClasses; ++c) {
    EXPECT_EQ(p.slope_break[c], values.at(std::string(kSlopes[c]) + ".slope_break"));
  }
}

// Every name 1.0, then the overrides.
HabitatParameters with(const std::map<std::string, double>& overrides) {
  std::map<std::string, double> values;
  for (const std::string& name : names_in_read_order()) values[name] = 1.0;
  // Using at() makes a misspelled override throw instead of adding a name that nothing reads.
  for (const auto& [name, value] : overrides) values.at(name) = value;
  return HabitatParameters(make_set(values));
}

TEST(HabitatParametersTest, WeightedDensitySumsAreaTimesUsableTimesDensity) {
  const HabitatParameters p = with({
      {"riffle.slope2.area_frac", 0.25},
      {"coho.summer0.riffle.slope2.usable_frac", 0.5},
      {"coho.summer0.riffle.slope2.density", 3.0},
      {"coho.summer0.glide.slope2.usable_frac", 0.0},
      // The area fraction has no stage: it serves spawner too.
      {"coho.spawner.pool.slope2.density", 2.0},
  });
  // Pool gives 1, riffle 0.25 × 0.5 × 3 = 0.375, glide 0 and cascade 1, together 2.375. These
  // numbers are exact in binary, so equality is a fair test.
  EXPECT_EQ(p.weighted_density[HabitatParameters::kSummer0][1], 1 + 0.375 + 0 + 1);
  // Pool gives 2 from its density, and riffle 0.25 from the area fraction shared with summer0; the
  // total is 4.25.
  EXPECT_EQ(p.weighted_density[HabitatParameters::kSpawner][1], 2 + 0.25 + 1 + 1);
  // No override touches slope1, so each of the four units adds 1.
  EXPECT_EQ(p.weighted_density[HabitatParameters::kSummer0][0], 4.0);
}

// Rounding shows the order: pool, riffle, glide, cascade added one by one to
// a sum from 0, each term (area × usable) × density.
TEST(HabitatParametersTest, WeightedDensityRoundsInReadOrder) {
  const HabitatParameters p = with({
      {"coho.winter0.pool.slope3.density", 1e16},
      {"coho.winter0.glide.slope3.density", -1e16},
      // 1e16 + 1 rounds back to 1e16; any other order or grouping gives 0.
      {"cascade.slope4.area_frac", 0.1},
      {"coho.summer1.cascade.slope4.usable_frac", 0.1},
      {"coho.summer1.cascade.slope4.density", 0.3},
      {"coho.summer1.pool.slope4.density", 0.0},
      {"coho.summer1.riffle.slope4.density", 0.0},
      {"coho.summer1.glide.slope4.density", 0.0},
  });
  // The sum runs 1e16, then 1e16 again as the riffle's 1 is lost in rounding, then 0 after the
  // glide, and finally 1 from the cascade.
  EXPECT_EQ(p.weighted_density[HabitatParameters::kWinter0][2], 1.0);

  const double a = 0.1, u = 0.1, d = 0.3;
  // Makes sure the two groupings really round differently for these numbers; otherwise the next
  // check could not tell them apart.
  ASSERT_NE((a * u) * d, a * (u * d));
  // The other three densities are 0, so the sum is the cascade term alone, with no further
  // rounding.
  EXPECT_EQ(p.weighted_density[HabitatParameters::kSummer1][3], (a * u) * d);
}

}  // namespace

namespace {

TEST(HabitatParameterNamesTest, TwoHundredSeventyThreeDistinctNamesInReadingOrder) {
  const std::vector<HabitatParameterName>& names = habitat_parameter_names();
  ASSERT_EQ(names.size(), 273u);
  // A set drops duplicates, so it reaches 273 only if no name occurs twice.
  std::set<std::string> distinct;
  for (const HabitatParameterName& n : names) distinct.insert(n.name);
  EXPECT_EQ(distinct.size(), 273u);
  EXPECT_EQ(names.front().name, "slope1.slope_break");
  // The positions follow from the group sizes: 5 breaks, then 20 area fractions up to 25, then 80
  // width and depth bounds up to 105.
  EXPECT_EQ(names[5].name, "pool.slope1.area_frac");
  EXPECT_EQ(names[25].name, "coho.spawner.slope1.min_width");
  EXPECT_EQ(names[26].name, "coho.spawner.slope1.max_width");
  EXPECT_EQ(names[105].name, "coho.spawner.pool.slope1.usable_frac");
  EXPECT_EQ(names[106].name, "coho.spawner.pool.slope1.density");
  EXPECT_EQ(names.back().name, "coho.summer1.max_d50");
}

}  // namespace
