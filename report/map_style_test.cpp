#include "report/map_style.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/statistics.h"

namespace {

// One <rule> of a style, as an XML parser reads it.
struct Rule {
  std::string label, filter;
  int symbol = -1;
};

// What a style holds: its rules in order, and the line colour of each
// symbol ("r,g,b,a") in order.
struct Style {
  std::vector<Rule> rules;
  std::vector<std::string> colours;
};

Style style_of(const std::string& qml) {
  Style style;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &style);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
    Style& s = *static_cast<Style*>(data);
    auto attribute = [&](const char* wanted) -> std::string {
      for (int i = 0; atts[i] != nullptr; i += 2) {
        if (std::string(atts[i]) == wanted) return atts[i + 1];
      }
      return "";
    };
    if (std::string(name) == "rule" && !attribute("filter").empty()) {
      s.rules.push_back(
          {attribute("label"), attribute("filter"), std::atoi(attribute("symbol").c_str())});
    } else if (std::string(name) == "prop" && attribute("k") == "line_color") {
      s.colours.push_back(attribute("v"));
    }
  });
  EXPECT_EQ(XML_Parse(parser, qml.data(), int(qml.size()), 1), XML_STATUS_OK) << qml;
  XML_ParserFree(parser);
  return style;
}

std::vector<Rule> rules_of(const std::string& qml) { return style_of(qml).rules; }

// The line colour of each symbol, by its name, as "r,g,b,a".
std::vector<std::string> colours_of(const std::string& qml) { return style_of(qml).colours; }

// A class filter '"F" >= a AND "F" <= b' (or '> a'): whether value passes,
// read as QGIS reads its numbers.
struct Filter {
  bool from_lower = false;  // >= rather than >
  double lower = 0, upper = 0;
  bool holds(double v) const { return (from_lower ? v >= lower : v > lower) && v <= upper; }
};

Filter parse_filter(const std::string& field, const std::string& text) {
  const std::string name = "\"" + field + "\" ";
  Filter filter;
  size_t at = 0;
  auto expect = [&](const std::string& part) {
    const bool ok = text.compare(at, part.size(), part) == 0;
    if (ok) at += part.size();
    return ok;
  };
  auto number = [&](double& value) {
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    at += size_t(end - begin);
    return end != begin;
  };
  bool ok = expect(name);
  if (ok) {
    filter.from_lower = expect(">= ");
    ok = filter.from_lower || expect("> ");
  }
  ok = ok && number(filter.lower) && expect(" AND " + name + "<= ") && number(filter.upper) &&
       at == text.size();
  EXPECT_TRUE(ok) << text;
  return ok ? filter : Filter{};
}

std::string rgba(const char* hex) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(hex, "#%2x%2x%2x", &r, &g, &b);
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ",255";
}

// WCAG contrast of a colour "#rrggbb" against white.
double contrast_on_white(const char* hex) {
  unsigned c[3] = {0, 0, 0};
  std::sscanf(hex, "#%2x%2x%2x", &c[0], &c[1], &c[2]);
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    const double s = c[i] / 255.0;
    linear[i] = s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  }
  const double luminance = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  return 1.05 / (luminance + 0.05);
}

// Each value of a field lies in exactly one class rule of its style, the one
// the classes put it in, whatever the digits of the limits: limits of 7 to
// 17 significant digits, which a rounding to 6 would move past values.
TEST(MapStyle, EveryValueInTheRuleOfItsClass) {
  std::vector<double> values;
  for (int i = 0; i < 300; ++i) values.push_back(1.234567891 + i * 0.001234567891);
  for (int i = 0; i < 300; ++i) values.push_back(0.1 * i + 1e-9 * (i % 7));
  const QuantileClasses classes = quantile_classes(values, 6);
  ASSERT_EQ(classes.upper.size(), 6u);
  const std::vector<Rule> rules = rules_of(line_style_qml("SMOLT", classes));
  ASSERT_EQ(rules.size(), 7u);
  EXPECT_EQ(rules[6].filter, "ELSE");
  std::vector<Filter> filters;
  for (size_t k = 0; k < 6; ++k) {
    filters.push_back(parse_filter("SMOLT", rules[k].filter));
    EXPECT_EQ(filters[k].from_lower, k == 0);
    EXPECT_EQ(filters[k].lower, k == 0 ? classes.min : classes.upper[k - 1]) << k;
    EXPECT_EQ(filters[k].upper, classes.upper[k]) << k;
    EXPECT_EQ(rules[k].symbol, int(k));
  }
  for (double v : values) {
    int in = 0, expected = 0;
    while (v > classes.upper[size_t(expected)]) ++expected;
    for (size_t k = 0; k < 6; ++k) {
      if (filters[k].holds(v)) {
        ++in;
        EXPECT_EQ(int(k), expected) << v;
      }
    }
    EXPECT_EQ(in, 1) << "value " << v;
  }
}

// Labels name the field, its unit for fish per metre, and the limits; the
// class of only 0 of a fish field is "no fish", in a colour that shows on
// white; other classes take the ramp's colours; no value is grey.
TEST(MapStyle, LabelsAndColours) {
  QuantileClasses fish;
  fish.min = 0;
  fish.upper = {0, 0.12, 0.45};
  fish.count = {10, 5, 5};
  const std::string qml = line_style_qml("SMOLT", fish);
  const std::vector<Rule> rules = rules_of(qml);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].label, "SMOLT: 0, no fish");
  EXPECT_EQ(rules[1].label, "SMOLT per m: 0 \u2013 0.12");
  EXPECT_EQ(rules[2].label, "SMOLT per m: 0.12 \u2013 0.45");
  EXPECT_EQ(rules[3].label, "no value");
  const std::vector<std::string> colours = colours_of(qml);
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0], rgba(kNoFishColour));
  EXPECT_GE(contrast_on_white(kNoFishColour), 1.8);
  EXPECT_EQ(colours[1], rgba(class_colour(1, 3)));
  EXPECT_EQ(colours[2], rgba(class_colour(2, 3)));
  EXPECT_EQ(colours[3], rgba(kNoValueColour));

  // A field that counts no fish per metre: no unit, no "no fish".
  QuantileClasses ratio;
  ratio.min = 0;
  ratio.upper = {0, 1};
  ratio.count = {1, 1};
  const std::vector<Rule> other = rules_of(line_style_qml("EGG_GRAV_R", ratio));
  ASSERT_EQ(other.size(), 3u);
  EXPECT_EQ(other[0].label, "EGG_GRAV_R: 0");
  EXPECT_EQ(other[1].label, "EGG_GRAV_R: 0 \u2013 1");
  EXPECT_EQ(colours_of(line_style_qml("EGG_GRAV_R", ratio))[0], rgba(class_colour(0, 2)));
}

// A plan's actions: a first rule for them, its symbol a wide edge of the mark
// colour under their class's; the class rules as without the mark.
TEST(MapStyle, MarkedFeaturesWithinAnEdgeUnderTheirClass) {
  QuantileClasses gain;
  gain.min = 1;
  gain.upper = {2, 5};
  gain.count = {1, 1};
  const std::string qml = line_style_qml("GAIN_PER_C", gain, {"PLANNED", "in the plan"});
  const std::vector<Rule> rules = rules_of(qml);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].filter, "\"PLANNED\" = 1");
  EXPECT_EQ(rules[0].label, "in the plan");
  EXPECT_EQ(rules[0].symbol, 3);
  const std::vector<Rule> plain = rules_of(line_style_qml("GAIN_PER_C", gain));
  for (size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(rules[k + 1].filter, plain[k].filter);
    EXPECT_EQ(rules[k + 1].symbol, plain[k].symbol);
  }
  const std::vector<std::string> colours = colours_of(qml);
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[3], rgba(kMarkColour));
  EXPECT_NE(qml.find("<prop k=\"line_width\" v=\"1.6\"/>"), std::string::npos) << qml;
}

// The filter attributes of the rules of a QML text, as an XML parser reads
// them; fails the test when the text is not well-formed XML.
std::vector<std::string> filters(const std::string& qml) {
  std::vector<std::string> found;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &found);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
    if (std::string(name) != "rule") return;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      if (std::string(atts[i]) == "filter") {
        static_cast<std::vector<std::string>*>(data)->push_back(atts[i + 1]);
      }
    }
  });
  const bool ok = XML_Parse(parser, qml.data(), int(qml.size()), 1) == XML_STATUS_OK;
  EXPECT_TRUE(ok) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                  << XML_GetCurrentLineNumber(parser) << " of\n"
                  << qml;
  XML_ParserFree(parser);
  return found;
}

// Any field name gives a well-formed style whose filter names the field as
// a QGIS expression does (a double quote doubled in "..."; a name with a
// control character, which XML cannot hold, built with char()).
TEST(MapStyle, AnyFieldNameGivesWellFormedFiltersNamingIt) {
  QuantileClasses classes;
  classes.min = 1;
  classes.upper = {2, 4};
  const struct {
    std::string field;
    std::string first_filter;
  } cases[] = {
      {"SMOLT", "\"SMOLT\" >= 1 AND \"SMOLT\" <= 2"},
      {"A\"B<&>", "\"A\"\"B<&>\" >= 1 AND \"A\"\"B<&>\" <= 2"},
      {"A\x01"
       "B'\\",
       "attribute('A' || char(1) || 'B\\'\\\\') >= 1 AND "
       "attribute('A' || char(1) || 'B\\'\\\\') <= 2"},
      {"\tX\n",
       "attribute(char(9) || 'X' || char(10)) >= 1 AND "
       "attribute(char(9) || 'X' || char(10)) <= 2"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> found = filters(line_style_qml(c.field, classes));
    ASSERT_EQ(found.size(), 3u) << c.field;
    EXPECT_EQ(found[0], c.first_filter);
    EXPECT_EQ(found[2], "ELSE");
  }
}

}  // namespace
