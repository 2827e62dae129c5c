// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Loops over the arcs shared between two cores.
#ifndef SPAWNRUN_IN_HALVES_H_
#define SPAWNRUN_IN_HALVES_H_

#include <cstddef>
#include <future>

// Calls work(0, n / 2) on this thread and work(n / 2, n) on a second one at
// the same time, when one can be had and n is large enough to pay for it
// (else work(0, n)), and returns when both calls are done. The calls must
// not write what the other reads or writes.
template <class Work>
void in_halves(std::size_t n, Work&& work) {
  if (n < (std::size_t{1} << 16)) return work(std::size_t{0}, n);
  const std::size_t middle = n / 2;
  std::future<void> second =
      std::async(std::launch::async | std::launch::deferred, [&] { work(middle, n); });
  work(std::size_t{0}, middle);
  second.get();
}

#endif  // SPAWNRUN_IN_HALVES_H_
