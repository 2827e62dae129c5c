#include "dbf/block_append.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dbf/test_files.h"

namespace {

struct Pair {
  double A = 0;
  double B = 0;
};
const SchemaRegistration<Pair> kPairSchema{{"A", &Pair::A}, {"B", &Pair::B}};

// A table of count records written one by one, or in blocks, with an unbound
// text field that both leave blank.
std::string write(const ScratchDir& dir, const std::string& name, std::size_t count,
                  bool in_blocks) {
  const std::string path = dir.path(name);
  {
    DBFTable table(path, create_new);
    table.add_field({"A", 'N', 12, 3});
    table.add_field({"NOTE", 'C', 5, 0});
    table.add_field({"B", 'F', 14, 0});
    TypedTable<Pair> rows(table);
    auto make = [](std::size_t i) { return Pair{double(i) * 1.5, -double(i) / 7}; };
    if (in_blocks) {
      append_in_blocks(rows, count, make);
    } else {
      for (std::size_t i = 0; i < count; ++i) rows.append(make(i));
    }
    rows.flush();
  }
  std::string bytes = read_file(path);
  return bytes.substr(4);  // after the date of last change
}

// Counts around the block size (4,096) and the ring of four blocks.
TEST(AppendInBlocks, WritesWhatAppendingOneByOneWrites) {
  ScratchDir dir;
  for (std::size_t count : {0, 1, 4095, 4096, 4097, 5 * 4096 + 3, 40000}) {
    EXPECT_EQ(write(dir, "blocks.dbf", count, true), write(dir, "one.dbf", count, false)) << count;
    std::filesystem::remove(dir.path("blocks.dbf"));
    std::filesystem::remove(dir.path("one.dbf"));
  }
}

TEST(AppendInBlocks, AFailureToMakeARecordIsRaisedAfterTheRecordsBefore) {
  ScratchDir dir;
  DBFTable table(dir.path("t.dbf"), create_new);
  table.add_field({"A", 'N', 12, 3});
  table.add_field({"B", 'N', 12, 3});
  TypedTable<Pair> rows(table);
  EXPECT_THROW(append_in_blocks(rows, 20000,
                                [](std::size_t i) {
                                  if (i == 9000) throw std::runtime_error("no record");
                                  return Pair{double(i), 0};
                                }),
               std::runtime_error);
  rows.flush();
  EXPECT_EQ(table.record_count(), 8192);  // the whole blocks before the failure
}

}  // namespace
