// The table fuzz target's stored inputs; a failing check traps. The target's
// source is built into this test with its entry point renamed
// (dbf/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "dbf/fuzz_replay.h"

extern "C" int table_fuzz_one_input(const uint8_t* data, size_t size);

TEST(FuzzReplayTest, TableInputs) {
  EXPECT_GT(replay_fuzz_inputs("table_fuzz", table_fuzz_one_input), 0);
}
