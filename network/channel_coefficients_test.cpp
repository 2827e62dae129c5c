#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/scratch_dir.h"
#include "dbf/typed_table.h"
#include "network/channel_coefficients.h"
#include "network/layer_error.h"
#include "params/parameter_set.h"

namespace {

using Rows = std::vector<std::pair<std::string, double>>;

// A NAME/VALUE table of rows at path, written through the table library.
void write_coefficients(const std::string& path, const Rows& rows) {
  DBFTable table(path, create_new);
  table.add_field({"NAME", 'C', 20, 0});
  table.add_field({"VALUE", 'N', 12, 4});
  TypedTable<ParameterRecord> typed(table);
  for (const auto& [name, value] : rows) typed.append(ParameterRecord{name, value});
}

TEST(ChannelCoefficients, TableGivesAlphaAndBetaAndConstantsTheRestKeepDefaults) {
  ScratchDir dir;
  write_coefficients(dir / "c.dbf", {{"BF_DEPTH_B", 0.3}, {"TAU_C", 0.05}, {"BF_DEPTH_A", 0.2}});
  const ChannelCoefficients c = read_channel_coefficients(dir / "c.dbf");
  EXPECT_EQ(c.alpha[1], 0.2);
  EXPECT_EQ(c.beta[1], 0.3);
  for (int k : {0, 2, 3, 4, 5}) EXPECT_TRUE(std::isnan(c.alpha[k]) && std::isnan(c.beta[k])) << k;
  EXPECT_EQ(c.critical_shields, 0.05);
  EXPECT_EQ(c.min_slope, 0.0001);
  EXPECT_EQ(c.sediment_density, 2650);
  EXPECT_EQ(c.water_density, 1000);
}

// Every fault of a table, in netbuild's order, a repeated name once; the
// first value of a name is the one kept.
TEST(ChannelCoefficients, RowsGiveEveryFaultInOrder) {
  const CoefficientTable t = read_coefficient_rows({{"TAU_C", 0},
                                                    {"ALPHA", 1},
                                                    {"TAU_C", 0.05},
                                                    {"TAU_C", 0.06},
                                                    {"WB_DEPTH_B", 0.3},
                                                    {"WATER_DENSITY", 3000}});
  std::vector<std::string> faults;
  for (const CoefficientFault& f : t.faults) {
    faults.push_back(std::to_string(int(f.kind)) + " " + f.name + " " + std::to_string(f.record) +
                     " " + std::to_string(f.first_record) + " " + f.missing + " " +
                     std::to_string(f.value) + " " + f.limit);
  }
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "0 ALPHA 1 -1  0.000000 ",
                        "1 TAU_C 2 0  0.000000 ",
                        "2 WB_DEPTH_B -1 -1 WB_DEPTH_A 0.000000 ",
                        "3 TAU_C -1 -1  0.000000 above 0",
                        // The default, not above the 3000 given for water.
                        "3 SEDIMENT_DENSITY -1 -1  2650.000000 above WATER_DENSITY",
                    }));
  EXPECT_EQ(t.coefficients.critical_shields, 0);
  const std::vector<std::string>& names = channel_coefficient_names();
  std::vector<std::string> given;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (t.given[i]) given.push_back(names[i]);
  EXPECT_EQ(given, (std::vector<std::string>{"WB_DEPTH_B", "TAU_C", "WATER_DENSITY"}));
}

// A value that is infinite (a text such as 1e999) is a fault of its own,
// after the pairs and before the limits, and no limit's besides.
TEST(ChannelCoefficients, InfiniteValuesAreFaultsOfTheirOwn) {
  const CoefficientTable t = read_coefficient_rows({{"MIN_SLOPE", -INFINITY},
                                                    {"BF_DEPTH_B", INFINITY},
                                                    {"BF_DEPTH_A", 0.3},
                                                    {"WATER_DENSITY", INFINITY},
                                                    {"SL_WIDTH_A", 2}});
  std::vector<std::string> faults;
  for (const CoefficientFault& f : t.faults)
    faults.push_back(std::to_string(int(f.kind)) + " " + f.name + " " + std::to_string(f.value));
  EXPECT_EQ(faults, (std::vector<std::string>{"2 SL_WIDTH_A 0.000000", "4 BF_DEPTH_B inf",
                                              "4 MIN_SLOPE -inf", "4 WATER_DENSITY inf"}));
}

// netbuild's one line for each fault of a table, the first fault found
// when there are several: rows in table order, then pairs, then limits.
struct Refusal {
  const char* name;
  Rows rows;
  std::string message;  // @ for the table's quoted path
};

const std::string kList =
    "; the coefficients are BF_WIDTH_A, BF_WIDTH_B, BF_DEPTH_A, BF_DEPTH_B, SL_WIDTH_A, "
    "SL_WIDTH_B, SL_DEPTH_A, SL_DEPTH_B, WB_WIDTH_A, WB_WIDTH_B, WB_DEPTH_A, WB_DEPTH_B, "
    "MIN_SLOPE, TAU_C, SEDIMENT_DENSITY, WATER_DENSITY";

const Refusal kRefusals[] = {
    {"unknown name",
     {{"BF_WIDTH_A", 2}, {"BF_WIDHT_B", 0.3}},
     "unknown coefficient \"BF_WIDHT_B\" in @" + kList},
    {"given twice", {{"TAU_C", 0.05}, {"TAU_C", 0.06}}, "TAU_C is given twice in @"},
    // A repeat in row 2 comes before the unknown name in row 3.
    {"rows in table order",
     {{"MIN_SLOPE", 0}, {"MIN_SLOPE", 0}, {"ALPHA", 1}},
     "MIN_SLOPE is given twice in @"},
    // The rows come before the pairs: the unknown name, not the lone beta.
    {"rows before pairs",
     {{"SL_DEPTH_B", 0.3}, {"ALPHA", 1}},
     "unknown coefficient \"ALPHA\" in @" + kList},
    {"beta without alpha",
     {{"SL_DEPTH_B", 0.3}},
     "@ gives SL_DEPTH_B without SL_DEPTH_A; give both or neither"},
    // Pairs in the order of the fields, before the limits.
    {"alpha without beta",
     {{"TAU_C", 0}, {"WB_DEPTH_A", 1}, {"BF_WIDTH_A", 2}},
     "@ gives BF_WIDTH_A without BF_WIDTH_B; give both or neither"},
    {"negative minimum slope", {{"MIN_SLOPE", -0.001}}, "MIN_SLOPE in @ must be 0 or more"},
    {"no critical Shields stress",
     {{"TAU_C", 0}, {"WATER_DENSITY", -1}},
     "TAU_C in @ must be above 0"},
    {"no water density", {{"WATER_DENSITY", 0}}, "WATER_DENSITY in @ must be above 0"},
    // The default SEDIMENT_DENSITY, 2650, is not above the water's.
    {"sediment lighter than water",
     {{"WATER_DENSITY", 2650}},
     "SEDIMENT_DENSITY in @ must be above WATER_DENSITY"},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithNetbuildsOneLine) {
  ScratchDir dir;
  const std::string path = dir / "c.dbf";
  write_coefficients(path, GetParam().rows);
  std::string message = GetParam().message;
  message.replace(message.find('@'), 1, "\"" + path + "\"");
  try {
    read_channel_coefficients(path);
    ADD_FAILURE() << "no failure";
  } catch (const stream_layer_error& e) {
    EXPECT_EQ(e.message(), message);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Refused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
