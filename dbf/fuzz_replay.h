// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Replays the stored inputs of a fuzz target: its seed corpus and the inputs
// that once failed, kept under fuzz/regressions/<target>/.
#ifndef DBF_FUZZ_REPLAY_H_
#define DBF_FUZZ_REPLAY_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "dbf/test_files.h"

// Runs one_input on every file of both folders of target; returns how many.
inline int replay_fuzz_inputs(const std::string& target, int (*one_input)(const uint8_t*, size_t)) {
  int count = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const std::filesystem::path folder =
        std::filesystem::path(COHO_SOURCE_DIR) / "fuzz" / kind / target;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = read_file(entry.path().string());
      one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  }
  return count;
}

#endif  // DBF_FUZZ_REPLAY_H_
