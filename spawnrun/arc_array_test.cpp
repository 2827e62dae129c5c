#include "spawnrun/arc_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Arrays of many sizes made and freed in a random order, so that freed
// blocks are taken again whole, cut, and split: every live array keeps its
// own values, and a new array holds what it was made with.
TEST(ArcArray, ArraysMadeFromFreedBlocksKeepTheirOwnValues) {
  std::mt19937 random(7);
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::vector<ArcArray<std::uint64_t>> live(12);
  std::vector<std::uint64_t> mark(live.size());
  for (int step = 0; step < 150; ++step) {
    const std::size_t slot = random() % live.size();
    for (std::size_t s = 0; s < live.size(); ++s) {
      for (std::size_t i = 0; i < live[s].size(); i += 4096)
        ASSERT_EQ(live[s][i], mark[s] + i) << "step " << step << ", array " << s;
    }
    ArcArray<std::uint64_t>().swap(live[slot]);
    const std::size_t bytes = (random() % 2 ? kMiB : 2 * kMiB) + random() % (5 * kMiB);
    live[slot].assign(bytes / sizeof(std::uint64_t), 0);
    for (std::size_t i = 0; i < live[slot].size(); i += 512) ASSERT_EQ(live[slot][i], 0u);
    mark[slot] = std::uint64_t(step) << 32;
    for (std::size_t i = 0; i < live[slot].size(); i += 4096) live[slot][i] = mark[slot] + i;
  }
}

}  // namespace
