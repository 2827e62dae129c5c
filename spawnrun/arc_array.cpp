#include "spawnrun/arc_array.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace arc_blocks {
namespace {

// Blocks are mapped in whole small pages: the part of a block's last huge
// page that it does not use is never touched, so it costs no memory.
std::size_t mapped_size(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// Maps one huge page more than needed and unmaps what lies outside the
// aligned block. The huge pages are advice: without them the block works
// with small pages; its last, partial huge page always does.
void* map_fresh(std::size_t bytes) {
  const std::size_t size = mapped_size(bytes);
  void* mapped =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  char* const block =
      start + (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
  if (block > start) munmap(start, std::size_t(block - start));
  char* const end = start + size + kHugePage;
  if (end > block + size) munmap(block + size, std::size_t(end - (block + size)));
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

// The kept blocks, by mapped size, and their lock. Never destroyed, so that
// an array freed by a destructor that runs at exit finds them.
struct Kept {
  std::mutex lock;
  std::multimap<std::size_t, void*> blocks;
};
Kept& kept() {
  static Kept* const kept = new Kept;
  return *kept;
}

}  // namespace

void* take(std::size_t bytes) {
  const std::size_t size = mapped_size(bytes);
  {
    Kept& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    const auto fit = k.blocks.lower_bound(size);
    if (fit != k.blocks.end()) {
      char* const block = static_cast<char*>(fit->second);
      const std::size_t kept_size = fit->first;
      k.blocks.erase(fit);
      // What lies beyond the huge page where this block ends stays kept.
      const std::size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
      if (kept_size >= whole + kHugePage) {
        try {
          k.blocks.emplace(kept_size - whole, block + whole);
        } catch (const std::bad_alloc&) {
          munmap(block + whole, kept_size - whole);
        }
        if (whole > size) munmap(block + size, whole - size);
      } else if (kept_size > size) {
        munmap(block + size, kept_size - size);
      }
      return block;
    }
    for (const auto& [kept_size, block] : k.blocks) munmap(block, kept_size);
    k.blocks.clear();
  }
  return map_fresh(bytes);
}

void prefault(std::size_t bytes) {
  if (bytes < kHugePage) return;
  const std::size_t size = mapped_size(bytes);
  {
    Kept& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.blocks.lower_bound(size) != k.blocks.end()) return;
    for (const auto& [kept_size, block] : k.blocks) munmap(block, kept_size);
    k.blocks.clear();
  }
  char* const block = static_cast<char*>(map_fresh(bytes));
  // The block is no one else's yet: a zero written to each small page
  // faults it in (a whole huge page where the kernel gives one) and leaves
  // the contents as they are.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto touch = [page](char* begin, char* end) {
    for (volatile char* p = begin; p < end; p += page) *p = 0;
  };
  char* const middle = block + size / 2 / kHugePage * kHugePage;
  try {
    std::thread second(touch, middle, block + size);
    touch(block, middle);
    second.join();
  } catch (const std::system_error&) {
    touch(block, block + size);
  }
  give(block, bytes);
}

void release() {
  Kept& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  for (const auto& [kept_size, block] : k.blocks) munmap(block, kept_size);
  k.blocks.clear();
}

void give(void* block, std::size_t bytes) {
  Kept& k = kept();
  std::lock_guard<std::mutex> guard(k.lock);
  try {
    k.blocks.emplace(mapped_size(bytes), block);
  } catch (const std::bad_alloc&) {
    munmap(block, mapped_size(bytes));
  }
}

}  // namespace arc_blocks
#else
namespace arc_blocks {
// Without mappings of our own there is nothing to ready or give back.
void prefault(std::size_t) {}
void release() {}
}  // namespace arc_blocks
#endif
