// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Lanes: N doubles (N = 2, 4 or 8) that arithmetic works on side by side,
// one value per lane, each operation the IEEE operation on every lane,
// nothing fused or reordered. With GCC and Clang the lanes are the
// compiler's vector type, in the machine's vector registers; elsewhere they
// are a plain array that the compiler may vectorise.
#ifndef SPAWNRUN_LANES_H_
#define SPAWNRUN_LANES_H_

#include <cmath>
#include <cstddef>

// Each operation is a few instructions: inlined always, as a compiler
// that sees the whole of a loop vectorises it best.
#if defined(__GNUC__)
#define SPAWNRUN_LANES_INLINE inline __attribute__((always_inline))
#else
#define SPAWNRUN_LANES_INLINE inline
#endif

#if defined(__GNUC__)
#define SPAWNRUN_LANES_VECTOR 1
#else
#include <array>
#endif

#if SPAWNRUN_LANES_VECTOR

// The compiler's vector of N doubles (and of N lane masks). Its operations
// are the instructions of the function they are compiled in: SSE2 pairs in
// the baseline build, and wider registers in a function built for a wider
// target (life_cycle_model.cpp), from the same source.
template <std::size_t N>
struct LaneVector;
// unaligned is the type of N doubles in memory at any double's address
// (which may also be read and written as doubles).
template <>
struct LaneVector<2> {
  typedef double type __attribute__((vector_size(16)));
  typedef double unaligned __attribute__((vector_size(16), aligned(8), may_alias));
};
template <>
struct LaneVector<4> {
  typedef double type __attribute__((vector_size(32)));
  typedef double unaligned __attribute__((vector_size(32), aligned(8), may_alias));
};
template <>
struct LaneVector<8> {
  typedef double type __attribute__((vector_size(64)));
  typedef double unaligned __attribute__((vector_size(64), aligned(8), may_alias));
};

// Where a comparison of lanes holds: −1 in a lane where it does, else 0 (a
// vector in a struct, so that it passes between functions as lanes do).
template <std::size_t N>
struct LaneMask {
  using Vector = decltype(typename LaneVector<N>::type{} < typename LaneVector<N>::type{});
  Vector m;
};

template <std::size_t N>
struct Lanes {
  using Vector = typename LaneVector<N>::type;
  using Mask = LaneMask<N>;

  Lanes() = default;
  SPAWNRUN_LANES_INLINE explicit Lanes(double value) {
    for (std::size_t i = 0; i < N; ++i) v[i] = value;
  }
  SPAWNRUN_LANES_INLINE Lanes(const Vector& vector) : v(vector) {}

  // The lanes from, or to, N doubles at p.
  SPAWNRUN_LANES_INLINE static Lanes load(const double* p) {
    Lanes a;
    a.v = *reinterpret_cast<const typename LaneVector<N>::unaligned*>(p);
    return a;
  }
  SPAWNRUN_LANES_INLINE void store(double* p) const {
    *reinterpret_cast<typename LaneVector<N>::unaligned*>(p) = v;
  }

  SPAWNRUN_LANES_INLINE double& operator[](std::size_t lane) { return v[lane]; }
  SPAWNRUN_LANES_INLINE double operator[](std::size_t lane) const { return v[lane]; }

  // f(lane value) in every lane, one lane at a time.
  template <class F>
  SPAWNRUN_LANES_INLINE static Lanes each(const Lanes& a, F&& f) {
    Lanes r;
    for (std::size_t i = 0; i < N; ++i) r.v[i] = f(a.v[i]);
    return r;
  }

  Vector v;
};

template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> operator+(const Lanes<N>& a, const Lanes<N>& b) {
  return Lanes<N>(a.v + b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> operator-(const Lanes<N>& a, const Lanes<N>& b) {
  return Lanes<N>(a.v - b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> operator*(const Lanes<N>& a, const Lanes<N>& b) {
  return Lanes<N>(a.v * b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> operator/(const Lanes<N>& a, const Lanes<N>& b) {
  return Lanes<N>(a.v / b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> operator-(const Lanes<N>& a) {
  return Lanes<N>(-a.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename Lanes<N>::Mask operator<(const Lanes<N>& a, const Lanes<N>& b) {
  return {a.v < b.v};
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename Lanes<N>::Mask operator>(const Lanes<N>& a, const Lanes<N>& b) {
  return {a.v > b.v};
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename Lanes<N>::Mask operator!=(const Lanes<N>& a, const Lanes<N>& b) {
  return {a.v != b.v};
}

// mask ? a : b in every lane.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> select(const typename Lanes<N>::Mask& mask, const Lanes<N>& a,
                                      const Lanes<N>& b) {
  return Lanes<N>(mask.m ? a.v : b.v);
}

// Whether mask holds in lane r.
template <std::size_t N>
SPAWNRUN_LANES_INLINE bool mask_lane(const LaneMask<N>& mask, std::size_t r) {
  return mask.m[r] != 0;
}

// Whether mask is true in some lane.
template <std::size_t N>
SPAWNRUN_LANES_INLINE bool any_of(const LaneMask<N>& mask) {
  bool any = false;
  for (std::size_t i = 0; i < N; ++i) any = any || mask.m[i] != 0;
  return any;
}

#else

template <std::size_t N>
struct Lanes {
  using Mask = std::array<bool, N>;

  Lanes() = default;
  explicit Lanes(double value) { v.fill(value); }

  static Lanes load(const double* p) {
    Lanes a;
    for (std::size_t i = 0; i < N; ++i) a.v[i] = p[i];
    return a;
  }
  void store(double* p) const {
    for (std::size_t i = 0; i < N; ++i) p[i] = v[i];
  }

  double& operator[](std::size_t lane) { return v[lane]; }
  double operator[](std::size_t lane) const { return v[lane]; }

  template <class F>
  static Lanes each(const Lanes& a, F&& f) {
    Lanes r;
    for (std::size_t i = 0; i < N; ++i) r.v[i] = f(a.v[i]);
    return r;
  }

  std::array<double, N> v;
};

#define SPAWNRUN_LANES_OP(op, R)                                 \
  template <std::size_t N>                                       \
  R operator op(const Lanes<N>& a, const Lanes<N>& b) {          \
    R r;                                                         \
    for (std::size_t i = 0; i < N; ++i) r[i] = a.v[i] op b.v[i]; \
    return r;                                                    \
  }
SPAWNRUN_LANES_OP(+, Lanes<N>)
SPAWNRUN_LANES_OP(-, Lanes<N>)
SPAWNRUN_LANES_OP(*, Lanes<N>)
SPAWNRUN_LANES_OP(/, Lanes<N>)
SPAWNRUN_LANES_OP(<, typename Lanes<N>::Mask)
SPAWNRUN_LANES_OP(>, typename Lanes<N>::Mask)
SPAWNRUN_LANES_OP(!=, typename Lanes<N>::Mask)
#undef SPAWNRUN_LANES_OP

template <std::size_t N>
Lanes<N> operator-(const Lanes<N>& a) {
  Lanes<N> r;
  for (std::size_t i = 0; i < N; ++i) r.v[i] = -a.v[i];
  return r;
}

template <std::size_t N>
Lanes<N> select(const typename Lanes<N>::Mask& mask, const Lanes<N>& a, const Lanes<N>& b) {
  Lanes<N> r;
  for (std::size_t i = 0; i < N; ++i) r.v[i] = mask[i] ? a.v[i] : b.v[i];
  return r;
}

template <std::size_t N>
bool mask_lane(const std::array<bool, N>& mask, std::size_t r) {
  return mask[r];
}

template <std::size_t N>
bool any_of(const std::array<bool, N>& mask) {
  for (bool m : mask)
    if (m) return true;
  return false;
}

#endif

// mask ? a : b in every lane, as choose (arc_kernels.h) is for one run.
template <std::size_t N, class Mask>
SPAWNRUN_LANES_INLINE Lanes<N> choose(const Mask& mask, const Lanes<N>& a, const Lanes<N>& b) {
  return select<N>(mask, a, b);
}

// cond ? a : b for all lanes at once.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> choose(bool cond, const Lanes<N>& a, const Lanes<N>& b) {
  return cond ? a : b;
}

// std::exp in every lane, one lane at a time, as exp_of (arc_kernels.h) is
// for one run.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> exp_of(const Lanes<N>& a) {
  double lanes[N];
  a.store(lanes);
  for (std::size_t r = 0; r < N; ++r) lanes[r] = std::exp(lanes[r]);
  return Lanes<N>::load(lanes);
}

#endif  // SPAWNRUN_LANES_H_
