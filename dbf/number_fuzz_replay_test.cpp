// The number fuzz target's stored inputs; a failing check traps.
#define LLVMFuzzerTestOneInput number_fuzz_one_input
#include "fuzz/number_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "dbf/fuzz_replay.h"

TEST(FuzzReplayTest, NumberInputs) {
  EXPECT_GT(replay_fuzz_inputs("number_fuzz", number_fuzz_one_input), 0);
}
