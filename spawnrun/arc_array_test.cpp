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

// A block readied ahead is the one the next array of its size takes, and
// holds zeros; readying and releasing blocks leave live arrays as they were.
TEST(ArcArray, ReadiedAndReleasedBlocksLeaveLiveArraysAlone) {
  constexpr std::size_t kValues = (std::size_t{9} << 20) / sizeof(std::uint64_t);
  ArcArray<std::uint64_t> live(kValues);
  for (std::size_t i = 0; i < live.size(); ++i) live[i] = i * 3;
  ArcArray<std::uint64_t>(kValues + 1000).swap(live);  // a kept block that prefault gives back
  for (std::size_t i = 0; i < live.size(); ++i) live[i] = i * 3;
  arc_blocks::prefault(kValues * sizeof(std::uint64_t));
  ArcArray<std::uint64_t> readied(kValues);
#if defined(__linux__)
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(readied.data()) % arc_blocks::kHugePage, 0u);
#endif
  for (std::size_t i = 0; i < readied.size(); ++i) ASSERT_EQ(readied[i], 0u) << i;
  for (std::size_t i = 0; i < readied.size(); ++i) readied[i] = ~i;
  ArcArray<std::uint64_t>().swap(readied);
  arc_blocks::release();
  ArcArray<std::uint64_t> fresh(kValues / 2);
  for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(fresh[i], 0u) << i;
  for (std::size_t i = 0; i < live.size(); ++i) ASSERT_EQ(live[i], i * 3) << i;
  arc_blocks::prefault(100);  // below a huge page: nothing to ready
}

}  // namespace
