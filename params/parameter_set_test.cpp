#include "params/parameter_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/scratch_dir.h"

namespace {

// A scratch folder for the tables of one test.
class ParameterTables : public ::testing::Test {
 protected:
  // Writes a table of the given fields; each row holds the exact bytes of a
  // record after its deletion flag, which is flag.
  std::string table(const std::string& name, const std::vector<DBFFieldDesc>& fields,
                    const std::vector<std::string>& records, char flag = ' ') {
    const std::string path = dir_ + "/" + name;
    DBFTable t(path, create_new);
    for (const DBFFieldDesc& f : fields) t.add_field(f);
    {
      DBFCursor cursor(t, 0);
      for (const std::string& bytes : records) {
        cursor.append();
        char* record = cursor.record_for_update();
        record[0] = flag;
        std::memcpy(record + 1, bytes.data(), bytes.size());
        cursor.next();
      }
    }
    t.close();
    return path;
  }

  // NAME C 8 then VALUE N 6 2.
  std::string parameters(const std::string& name, const std::vector<std::string>& records,
                         char flag = ' ') {
    return table(name, {{"NAME", 'C', 8, 0}, {"VALUE", 'N', 6, 2}}, records, flag);
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(ParameterTables, FirstDefinitionWinsAcrossAndWithinTables) {
  const std::string a = parameters("a.dbf", {"x         1.00", "y         5.00", "y         7.00"});
  const std::string b = parameters("b.dbf", {"x         2.00", "z         3.00"});

  ParameterSet ab;
  ab.load(a);
  ab.load(b);
  EXPECT_EQ(ab.get("x"), 1);
  EXPECT_EQ(ab.get("y"), 5);  // the earlier record of one table
  EXPECT_EQ(ab.get("z"), 3);

  ParameterSet ba;
  ba.load(b);
  ba.load(a);
  EXPECT_EQ(ba.get("x"), 2);
}

TEST_F(ParameterTables, NamesMatchExactly) {
  ParameterSet set;
  // Fields in the other order, an extra field, a deleted record, names with
  // trailing and leading blanks, a blank value.
  set.load(table("odd.dbf", {{"VALUE", 'F', 12, 0}, {"NOTE", 'C', 3, 0}, {"NAME", 'C', 6, 0}},
                 {"1.50000E+000abcAlpha ", "        2.25   x     ", "          -1    y    ",
                  "               blank "},
                 '*'));
  EXPECT_EQ(set.get("Alpha"), 1.5);
  EXPECT_EQ(set.get("x"), 2.25);
  EXPECT_EQ(set.get(" y"), -1);
  EXPECT_EQ(set.get("blank"), 0);
  for (const char* absent : {"alpha", "y", "x ", ""}) {
    try {
      set.get(absent);
      ADD_FAILURE() << absent << " was found";
    } catch (const missing_parameter_exception& e) {
      EXPECT_EQ(e.message(), std::string("missing parameter: \"") + absent + "\"");
    }
  }
}

TEST_F(ParameterTables, TablesThatCannotBeLoaded) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir_ + "/none.dbf",
       "DBF Error: Unable to open \"" + dir_ + "/none.dbf\" in mode \"read_only\""},
      {table("neither.dbf", {{"KEY", 'C', 8, 0}, {"AMOUNT", 'N', 6, 2}}, {}),
       "DBF Error: Field \"NAME\" not found"},
      {table("text.dbf", {{"NAME", 'C', 8, 0}, {"VALUE", 'C', 6, 0}}, {"x       1     "}),
       "DBF Error: Type mismatch\n\"VALUE\": expecting 'f', found 'C'"},
  };
  for (const Case& c : cases) {
    ParameterSet set;
    try {
      set.load(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const DBFException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_EQ(set.size(), 0u);
  }
}

}  // namespace
