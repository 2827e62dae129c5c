/*
 * Pins the exact wording of table errors, first as a table of cases, then through a throw and a
 * catch. The cases call message() on errors built in place, so they cover the prefix and the
 * subclass's detail() together. The second test checks that the wording survives being caught as
 * the base class. No table file is opened: the paths are only text.
 */
#include "dbf/dbf_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The full text of every table error, as the programs print it.
TEST(DBFErrorTest, Messages) {
  // Each message is computed while the array is initialized and kept as a string of its own, so it
  // outlives the temporary error it came from.
  const struct {
    const char* comment;
    std::string message;
    std::string expected;
  } cases[] = {
      {"add_field on a table with records", DBFException().message(), "DBF Error: general error"},
      {"binding, field absent", missing_field("NAME").message(),
       "DBF Error: Field \"NAME\" not found"},
      {"binding, kind refused; two lines", type_mismatch("VALUE", 'f', 'C').message(),
       "DBF Error: Type mismatch\n\"VALUE\": expecting 'f', found 'C'"},
      {"opening for reading", table_creation_error("in/geo.dbf", read_only).message(),
       "DBF Error: Unable to open \"in/geo.dbf\" in mode \"read_only\""},
      {"opening for update", table_creation_error("geo.dbf", read_write).message(),
       "DBF Error: Unable to open \"geo.dbf\" in mode \"read_write\""},
      {"creating", table_creation_error("out.dbf", create_new).message(),
       "DBF Error: Unable to open \"out.dbf\" in mode \"create_new\""},
      {"out without in: no name, no quotes",
       table_creation_error("x.dbf", std::ios_base::out | std::ios_base::binary).message(),
       "DBF Error: Unable to open \"x.dbf\" in mode (unrecognized)"},
      {"read_only without binary", table_creation_error("x.dbf", std::ios_base::in).message(),
       "DBF Error: Unable to open \"x.dbf\" in mode (unrecognized)"},
      {"create_new plus app",
       table_creation_error("x.dbf", create_new | std::ios_base::app).message(),
       "DBF Error: Unable to open \"x.dbf\" in mode (unrecognized)"},
      {"paths and names are not escaped",
       table_creation_error("my \"old\" dir\\t.dbf", read_only).message(),
       "DBF Error: Unable to open \"my \"old\" dir\\t.dbf\" in mode \"read_only\""},
      {"empty field name", missing_field("").message(), "DBF Error: Field \"\" not found"},
      {"a read that failed", table_io_error("read record 12 of", "geo.dbf").message(),
       "DBF Error: Unable to read record 12 of \"geo.dbf\""},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row, each
  // labelled by its comment.
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.message) << c.comment;
}

// The drivers catch the base by reference; the text is the thrown class's.
TEST(DBFErrorTest, CaughtAsTheBase) {
  try {
    // Caught by value, this would be sliced to the base and read "DBF Error: general error".
    throw type_mismatch("NAME", 'c', 'N');
  } catch (const DBFException& e) {
    EXPECT_EQ("DBF Error: Type mismatch\n\"NAME\": expecting 'c', found 'N'", e.message());
  }
  try {
    // The action ends in "of" because detail() puts the quoted path straight after it.
    throw table_io_error("write the header of", "out.dbf");
  } catch (const DBFException& e) {
    EXPECT_EQ("DBF Error: Unable to write the header of \"out.dbf\"", e.message());
  }
}

}  // namespace
