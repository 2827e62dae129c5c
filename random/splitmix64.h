// Part of random/, a library the tools share: the seeded random generator.
// SplitMix64: a small, fast random generator whose sequence is fixed by its
// seed and the same on every platform, for what must come out alike from
// the same seed: generated basins, their drawings, sampled scenarios.
#ifndef RANDOM_SPLITMIX64_H_
#define RANDOM_SPLITMIX64_H_

#include <cstdint>

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  // The next 64 random bits.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Skips the next n numbers, as n calls of next() would, in one step.
  void skip(std::uint64_t n) { state_ += n * 0x9E3779B97F4A7C15ull; }

  // Uniform in [0, 1), from the next 53 random bits.
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

#endif  // RANDOM_SPLITMIX64_H_
