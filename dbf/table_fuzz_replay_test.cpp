// The table fuzz target's stored inputs; a failing check traps.
#define LLVMFuzzerTestOneInput table_fuzz_one_input
#include "fuzz/table_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "dbf/fuzz_replay.h"

TEST(FuzzReplayTest, TableInputs) {
  EXPECT_GT(replay_fuzz_inputs("table_fuzz", table_fuzz_one_input), 0);
}
