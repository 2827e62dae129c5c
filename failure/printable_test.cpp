#include "failure/printable.h"

#include <gtest/gtest.h>

#include <string>

TEST(Printable, ShowsControlCharactersEscaped) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"topology.dbf", "topology.dbf"},
      // NUL, escape sequences, carriage return, tab and DEL.
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b]0;title\x07red\x1b[31m", "\\x1B]0;title\\x07red\\x1B[31m"},
      {"100%\rdone\tnow\x7f", "100%\\x0Ddone\\x09now\\x7F"},
      // The line feed of a two-line message stays.
      {"DBF Error: Type mismatch\n\"LENGTH\"", "DBF Error: Type mismatch\n\"LENGTH\""},
      // UTF-8 text stays; its C1 controls (CSI is U+009B) do not.
      {"rivi\xc3\xa8re.dbf", "rivi\xc3\xa8re.dbf"},
      {"a\xc2\x9b"
       "31mb",
       "a\\xC2\\x9B31mb"},
      {"\xc2\xa0\xc2", "\xc2\xa0\xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}
