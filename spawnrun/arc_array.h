// ArcArray: the contiguous array that holds one value per arc. Large arrays
// are placed on 2 MiB boundaries and, on Linux, offered to the kernel for
// transparent huge pages: a national network touches gigabytes of fresh
// memory, and one page fault per 2 MiB instead of per 4 KiB saves a large
// share of the run time (a third of it at a million arcs).
#ifndef SPAWNRUN_ARC_ARRAY_H_
#define SPAWNRUN_ARC_ARRAY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// An allocator that maps blocks of at least kHugePage bytes straight from the
// kernel, on huge page boundaries, and unmaps them when freed, so that a
// freed array leaves the process at once instead of staying in the heap.
// Smaller blocks, and every block off Linux, come from std::allocator.
// Stateless: all instances are equal.
template <class T>
struct ArcAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{1} << 21;

  ArcAllocator() = default;
  template <class U>
  ArcAllocator(const ArcAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > (static_cast<std::size_t>(-1) - 2 * kHugePage) / sizeof(T)) throw std::bad_array_new_length();
#if defined(__linux__)
    if (n * sizeof(T) >= kHugePage) return static_cast<T*>(map_huge(n * sizeof(T)));
#endif
    return std::allocator<T>().allocate(n);
  }

  void deallocate(T* p, std::size_t n) {
#if defined(__linux__)
    if (n * sizeof(T) >= kHugePage) return static_cast<void>(munmap(p, mapped_size(n * sizeof(T))));
#endif
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const ArcAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const ArcAllocator<U>&) const { return false; }

 private:
  // The block is mapped in whole small pages: the part of its last huge
  // page that it does not use is never touched, so it costs no memory.
  static std::size_t mapped_size(std::size_t bytes) {
#if defined(__linux__)
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#else
    constexpr std::size_t page = 4096;
#endif
    return (bytes + page - 1) / page * page;
  }

#if defined(__linux__)
  // Maps one huge page more than needed and unmaps what lies outside the
  // aligned block. The huge pages are advice: without them the block works
  // with small pages; its last, partial huge page always does.
  static void* map_huge(std::size_t bytes) {
    const std::size_t size = mapped_size(bytes);
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(mapped);
    char* const block = start + (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (block > start) munmap(start, std::size_t(block - start));
    char* const end = start + size + kHugePage;
    if (end > block + size) munmap(block + size, std::size_t(end - (block + size)));
    madvise(block, size, MADV_HUGEPAGE);
    return block;
  }
#endif
};

template <class T>
using ArcArray = std::vector<T, ArcAllocator<T>>;

#endif  // SPAWNRUN_ARC_ARRAY_H_
