/*
 * Checks the path comparison against real files and links in a scratch folder, then the clash
 * messages built on it. The fixture makes the files anew for each test, and names absent from it
 * exercise the comparison by normalised path. One test changes the working directory of the whole
 * process and has to put it back.
 */
#include "dbf/result_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dbf/test_files.h"

namespace fs = std::filesystem;

namespace {

// The folder holds geo.dbf, sub/, link.dbf (a symbolic link to geo.dbf) and
// hard.dbf (a hard link to geo.dbf); new.dbf does not exist.
class ResultPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.path("geo.dbf"), "x");
    fs::create_directory(dir.path("sub"));
    fs::create_symlink(dir.path("geo.dbf"), dir.path("link.dbf"));
    fs::create_hard_link(dir.path("geo.dbf"), dir.path("hard.dbf"));
    // Same content as geo.dbf, so a comparison by content would fail the test.
    write_file(dir.path("other.dbf"), "x");
  }
  // Joins as plain text, so "./" and "sub/.." reach same_file unresolved.
  std::string at(const std::string& name) const { return dir.path() + "/" + name; }
  ScratchDir dir;
};

TEST_F(ResultPaths, SameFileOnDiskOrSameNormalisedPath) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"geo.dbf", "geo.dbf", true},
      {"geo.dbf", "./geo.dbf", true},
      {"geo.dbf", "sub/../geo.dbf", true},
      {"link.dbf", "geo.dbf", true},  // a symbolic link is the file it names
      {"hard.dbf", "geo.dbf", true},  // so is a hard link
      {"other.dbf", "geo.dbf", false},
      {"new.dbf", "./new.dbf", true},  // neither exists yet
      {"new.dbf", "sub/../new.dbf", true},
      {"sub/new.dbf", "new.dbf", false},
      {"new.dbf", "geo.dbf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(same_file(at(c.a), at(c.b)), c.same);
  }
}

TEST_F(ResultPaths, RelativeAndAbsoluteNamesOfOneFile) {
  // The checks below are EXPECT, not ASSERT: a failed one still reaches the line that restores
  // this folder.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_TRUE(same_file("geo.dbf", at("geo.dbf")));
  EXPECT_TRUE(same_file("new.dbf", at("new.dbf")));
  EXPECT_FALSE(same_file("new.dbf", at("sub/new.dbf")));
  fs::current_path(previous);
}

// An empty string means no clash; a real message is never empty.
std::string clash(const std::vector<TablePath>& inputs, const std::vector<TablePath>& results) {
  try {
    check_result_paths(inputs, results);
  } catch (const result_path_clash& e) {
    return e.message();
  }
  return "";
}

TEST_F(ResultPaths, NamesTheFirstClashAndWhatItClashesWith) {
  const std::vector<TablePath> inputs = {
      {"-t", at("geo.dbf")}, {"-i", at("other.dbf")}, {"-p", at("p1.dbf")}, {"-p", at("p2.dbf")}};
  EXPECT_EQ(clash(inputs, {{"-o", at("pop.dbf")}, {"-s", at("cycles.dbf")}}), "");
  // A bare name is resolved against the current folder, not the fixture's.
  EXPECT_EQ(clash(inputs, {{"-o", "x"}}), "");
  EXPECT_EQ(clash(inputs, {{"-o", at("link.dbf")}}),
            "result table \"" + at("link.dbf") + "\" is also the input table of -t");
  // Neither p2.dbf exists, so the names decide: "./p2.dbf" normalises to the second -p input,
  // while the message keeps the spelling given.
  EXPECT_EQ(clash(inputs, {{"-o", at("pop.dbf")}, {"-s", at("./p2.dbf")}}),
            "result table \"" + at("./p2.dbf") + "\" is also the input table of -p");
  // The later result is reported, with the option of the earlier one.
  EXPECT_EQ(clash(inputs, {{"-o", at("x.dbf")}, {"-s", at("./x.dbf")}}),
            "result table \"" + at("./x.dbf") + "\" is also the result table of -o");
  // Inputs are checked before the other results.
  EXPECT_EQ(clash(inputs, {{"-o", at("other.dbf")}, {"-s", at("other.dbf")}}),
            "result table \"" + at("other.dbf") + "\" is also the input table of -i");
}

}  // namespace
