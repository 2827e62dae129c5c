/*
 * Checks how a parameter value selects a stock-production form, what the forms compute, and which
 * static type with_form passes on. form_selected reduces a read to a small integer, so that a
 * table of values can be compared with expected codes. The tests of the relations share constant
 * form objects, which works because the forms hold no state.
 */
#include "spawnrun/sp_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

const SPLinear linear;
const SPHockey hockey;
const SPBevHolt bevholt;
const SPSuper super;
const SPRelation* const kForms[] = {&linear, &hockey, &bevholt, &super};
// Linear is left out because its ratio production(u) / u stays at 1: its stock_at_rate gives only
// 0 or infinity, and 0 for NaN where these forms return NaN.
const SPRelation* const kSaturatingForms[] = {&hockey, &bevholt, &super};

// The form a parameter value selects: 0 to 3, or -1 for none.
int form_selected(double value) {
  ParameterSet parameters;
  parameters.insert({"summer_sp_form", value});
  try {
    const std::unique_ptr<SPRelation> relation = read_sp_relation(parameters, "summer_sp_form");
    // typeid of the object gives its concrete form, where typeid(relation) would name the
    // unique_ptr.
    const SPRelation& r = *relation;
    if (typeid(r) == typeid(SPLinear)) return 0;
    if (typeid(r) == typeid(SPHockey)) return 1;
    if (typeid(r) == typeid(SPBevHolt)) return 2;
    if (typeid(r) == typeid(SPSuper)) return 3;
    // No case expects 99, so an unknown type fails the comparison instead of passing for a
    // rejected value.
    return 99;
  } catch (const bad_parameter_exception& e) {
    EXPECT_EQ(e.name, "summer_sp_form");
    return -1;
  }
}

TEST(ReadSPRelation, FormValuesRoundHalfUp) {
  // 0.5 is added and the sum truncated: 2.49 becomes 2.99 and gives 2, 2.5 becomes 3. The huge,
  // infinite and NaN values have to be rejected before the cast to an integer, which is undefined
  // for them.
  const struct {
    double value;
    int form;
  } cases[] = {
      {0, 0},
      {1, 1},
      {2, 2},
      {3, 3},
      {2.49, 2},
      {2.5, 3},
      {3.49, 3},
      {3.5, -1},  // 3.5 rounds to 4
      {0.5, 1},
      {1.5, 2},
      {-0.4, 0},
      {-1.4, 0},   // −0.9 truncates toward zero
      {-1.5, -1},  // −1 is no form, as every negative code
      {4, -1},
      {1e10, -1},
      {-1e10, -1},
      {kInf, -1},
      {-kInf, -1},
      {kNaN, -1},
      {4294967296.0, -1},  // 2^32 would wrap to 0 if taken modulo
  };
  for (const auto& c : cases) EXPECT_EQ(form_selected(c.value), c.form) << c.value;
}

TEST(ReadSPRelation, MissingParameterIsNamed) {
  ParameterSet parameters;
  // A valid form under another name shows that the error names the parameter asked for.
  parameters.insert({"summer_sp_form", 2});
  try {
    read_sp_relation(parameters, "winter_sp_form");
    FAIL() << "no exception";
  } catch (const missing_parameter_exception& e) {
    EXPECT_EQ(e.message(), "missing parameter: \"winter_sp_form\"");
  }
}

TEST(ReadSPRelation, BadParameterMessage) {
  EXPECT_EQ(bad_parameter_exception{"winter_sp_form"}.message(),
            "bad parameter: \"winter_sp_form\" (a stock-production form must be 0 linear, 1 hockey "
            "stick, 2 Beverton-Holt or 3 saturating exponential)");
}

TEST(MakeSPRelation, CodesOutsideTheFormsGiveNone) {
  for (std::uint32_t code : {0u, 1u, 2u, 3u}) EXPECT_NE(make_sp_relation(code), nullptr) << code;
  // 0xffffffff is what code −1 becomes when read_sp_relation casts it to unsigned.
  for (std::uint32_t code : {4u, 0xffffffffu}) EXPECT_EQ(make_sp_relation(code), nullptr) << code;
}

TEST(SPRelation, Production) {
  for (const SPRelation* form : kForms) {
    EXPECT_EQ(form->production(0), 0) << typeid(*form).name();
  }
  EXPECT_EQ(linear.production(2.5), 2.5);
  EXPECT_EQ(hockey.production(0.5), 0.5);
  EXPECT_EQ(hockey.production(2), 1);
  EXPECT_EQ(hockey.production(kNaN), 1);
  EXPECT_EQ(bevholt.production(1), 0.5);
  EXPECT_EQ(bevholt.production(3), 0.75);
  EXPECT_EQ(super.production(std::log(2.0)), 0.5);
  EXPECT_EQ(super.production(kInf), 1);
}

TEST(SPRelation, InverseProduction) {
  EXPECT_EQ(linear.inverse_production(7), 7);
  EXPECT_EQ(hockey.inverse_production(0.25), 0.25);
  EXPECT_EQ(hockey.inverse_production(1), 1);
  EXPECT_EQ(hockey.inverse_production(1.5), kInf);
  EXPECT_EQ(bevholt.inverse_production(0.5), 1);
  EXPECT_EQ(bevholt.inverse_production(1), kInf);
  EXPECT_EQ(super.inverse_production(0.5), std::log(2.0));
  EXPECT_EQ(super.inverse_production(1), kInf);
  // super needs the looser tolerance: at u = 12, 1 − p is only about 6e-6, so a rounding error
  // near 1e-16 in p grows to about 1e-11 in u.
  for (double u : {0.1, 0.7, 3.0, 12.0}) {
    EXPECT_NEAR(bevholt.inverse_production(bevholt.production(u)), u, 1e-12 * u) << u;
    EXPECT_NEAR(super.inverse_production(super.production(u)), u, 1e-9 * u) << u;
  }
}

TEST(SPRelation, StockAtRateBoundaries) {
  const struct {
    const SPRelation* form;
    double rate;
    double stock;
  } cases[] = {
      {&linear, 1, kInf},      {&linear, 0.3, kInf}, {&linear, -1, kInf},
      {&linear, 1.0000001, 0}, {&linear, kNaN, 0},   {&hockey, 1.5, 0},
      {&hockey, 1, 1},         {&hockey, 0.25, 4},   {&hockey, 0, kInf},
      {&hockey, -1, kInf},     {&bevholt, 1.5, 0},   {&bevholt, 1, 0},
      {&bevholt, 0.5, 1},      {&bevholt, 0.2, 4},   {&bevholt, 0, kInf},
      {&bevholt, -1, kInf},    {&super, 1.5, 0},     {&super, 0, kInf},
      {&super, -1, kInf},      {&super, 0.05, 20},  // 1 / r already passes the test: no Newton step
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.form->stock_at_rate(c.rate), c.stock) << typeid(*c.form).name() << " " << c.rate;
  }
  for (const SPRelation* form : kSaturatingForms) {
    EXPECT_TRUE(std::isnan(form->stock_at_rate(kNaN))) << typeid(*form).name();
  }
}

TEST(SPRelation, SuperStockAtRateByNewton) {
  EXPECT_NEAR(super.stock_at_rate(0.5), 1.594, 0.001);
  EXPECT_NEAR(super.stock_at_rate(0.2), 4.965, 0.001);
  // At rate 1 the root is t = 0, where the slope vanishes too, so a Newton step only about halves
  // t. The ratio is then about 1 − t / 2, and coming within 1e-5 of 1 means t below about 2e-5.
  const double at_one = super.stock_at_rate(1);
  EXPECT_GT(at_one, 0);
  EXPECT_LT(at_one, 2e-5);
  // The iteration stops once the ratio is within 1e-5 of the rate, not
  // at the root itself.
  for (double r : {0.9, 0.5, 0.2, 0.1}) {
    const double t = super.stock_at_rate(r);
    EXPECT_LT(std::fabs(super.production(t) / t - r), 1e-5) << r;
  }
}

// Below the returned stock each fish produces at least r, above it less.
TEST(SPRelation, StockAtRateSplitsTheProductionRatio) {
  for (const SPRelation* form : kSaturatingForms) {
    for (double r : {0.9, 0.6, 0.3, 0.1}) {
      // The 1% steps below outweigh the 1e-5 tolerance of super. At r = 0.1 it returns its start,
      // 10, and the ratio is about 0.1010 at 9.9 and 0.0990 at 10.1.
      const double u = form->stock_at_rate(r);
      ASSERT_TRUE(std::isfinite(u));
      EXPECT_GE(form->production(u * 0.99) / (u * 0.99), r) << typeid(*form).name() << " " << r;
      EXPECT_LT(form->production(u * 1.01) / (u * 1.01), r) << typeid(*form).name() << " " << r;
    }
  }
}

// Which static type with_form hands over.
template <class T>
bool passed_as(const SPRelation& relation) {
  // form is a const reference, so decay_t strips both before the comparison. The lambda returns
  // bool for whichever form it gets, as with_form's single deduced return type requires.
  return with_form(
      relation, [](const auto& form) { return std::is_same_v<std::decay_t<decltype(form)>, T>; });
}

TEST(WithForm, PassesTheConcreteForm) {
  EXPECT_TRUE(passed_as<SPLinear>(linear));
  EXPECT_TRUE(passed_as<SPHockey>(hockey));
  EXPECT_TRUE(passed_as<SPBevHolt>(bevholt));
  EXPECT_TRUE(passed_as<SPSuper>(super));
  // Other derives directly from SPRelation, so the four casts in with_form fail and its fallback
  // passes the base type.
  struct Other : SPRelation {
    double production(double u) const override { return u; }
    double inverse_production(double p) const override { return p; }
    double stock_at_rate(double) const override { return 0; }
  } other;
  EXPECT_TRUE(passed_as<SPRelation>(other));
}

}  // namespace
