#include "report/map_style.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
