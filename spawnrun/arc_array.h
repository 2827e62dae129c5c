// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// ArcArray: the contiguous array that holds one value per arc. Large arrays
// are placed on 2 MiB boundaries and, on Linux, offered to the kernel for
// transparent huge pages: a national network touches gigabytes of fresh
// memory, and one page fault per 2 MiB instead of per 4 KiB saves a large
// share of the run time (a third of it at a million arcs). A freed large
// array is kept for the next one that fits in it, whose pages the kernel
// then need not clear again.
#ifndef SPAWNRUN_ARC_ARRAY_H_
#define SPAWNRUN_ARC_ARRAY_H_

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// The blocks of large arrays (Linux only). A block taken is one kept from
// an earlier array when one is large enough (the smallest such, cut to
// size), else a fresh mapping; before mapping afresh, every kept block is
// given back to the kernel. So the peak stays where it would be without
// keeping blocks, but for pages of a kept block that its new array leaves
// unused (a vector's spare capacity). Thread-safe.
namespace arc_blocks {

// Blocks of at least this many bytes come from here.
constexpr std::size_t kHugePage = std::size_t{1} << 21;

// A block of at least bytes bytes on a huge page boundary; its contents are
// unspecified (zero when fresh). Raises std::bad_alloc.
void* take(std::size_t bytes);

// Keeps block, taken with bytes, for a later take.
void give(void* block, std::size_t bytes);

// Readies the block of the next take of bytes bytes: maps it afresh, unless
// a kept block is large enough, and has its pages faulted in by this thread
// and one more at once, then keeps it. Clearing fresh pages is most of the
// cost of filling a large array, and an array that one thread fills would
// otherwise leave the second processor idle meanwhile. Raises std::bad_alloc.
// No effect off Linux.
void prefault(std::size_t bytes);

// Gives every kept block back to the kernel: once no large array will be
// made, the pages are of more use to the kernel, which can hand them to the
// files being written instead of taking fresh ones (which it must clear,
// and which a virtual machine's host may have to supply anew). No effect
// off Linux.
void release();

}  // namespace arc_blocks

// An allocator that takes blocks of at least kHugePage bytes from
// arc_blocks; smaller blocks, and every block off Linux, come from
// std::allocator. Stateless: all instances are equal.
template <class T>
struct ArcAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = arc_blocks::kHugePage;

  ArcAllocator() = default;
  template <class U>
  ArcAllocator(const ArcAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > (static_cast<std::size_t>(-1) - 2 * kHugePage) / sizeof(T))
      throw std::bad_array_new_length();
#if defined(__linux__)
    if (n * sizeof(T) >= kHugePage) return static_cast<T*>(arc_blocks::take(n * sizeof(T)));
#endif
    return std::allocator<T>().allocate(n);
  }

  void deallocate(T* p, std::size_t n) {
#if defined(__linux__)
    if (n * sizeof(T) >= kHugePage) return arc_blocks::give(p, n * sizeof(T));
#endif
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const ArcAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const ArcAllocator<U>&) const {
    return false;
  }
};

template <class T>
using ArcArray = std::vector<T, ArcAllocator<T>>;

#endif  // SPAWNRUN_ARC_ARRAY_H_
