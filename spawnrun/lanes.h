// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Lanes: N doubles that arithmetic works on side by side, one value per
// lane, each operation the IEEE operation on every lane, nothing fused or
// reordered. Where the standard library has std::experimental::simd it
// carries the lanes in the machine's vector registers; elsewhere they are a
// plain array that the compiler may vectorise.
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

#if __has_include(<experimental/simd>)
#include <experimental/simd>
#define SPAWNRUN_LANES_SIMD 1
#else
#include <array>
#endif

#if SPAWNRUN_LANES_SIMD

template <std::size_t N>
struct Lanes {
  using Vector = std::experimental::fixed_size_simd<double, N>;
  using Mask = typename Vector::mask_type;

  Lanes() = default;
  explicit Lanes(double value) : v(value) {}
  Lanes(const Vector& vector) : v(vector) {}

  // The lanes from, or to, N doubles at p.
  SPAWNRUN_LANES_INLINE static Lanes load(const double* p) {
    return Vector(p, std::experimental::element_aligned);
  }
  SPAWNRUN_LANES_INLINE void store(double* p) const {
    v.copy_to(p, std::experimental::element_aligned);
  }

  decltype(auto) operator[](std::size_t lane) { return v[lane]; }
  double operator[](std::size_t lane) const { return v[lane]; }

  // f(lane value) in every lane, one lane at a time.
  template <class F>
  static Lanes each(const Lanes& a, F&& f) {
    return Vector([&](auto lane) { return f(double(a.v[lane])); });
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
  return a.v < b.v;
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename Lanes<N>::Mask operator>(const Lanes<N>& a, const Lanes<N>& b) {
  return a.v > b.v;
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename Lanes<N>::Mask operator!=(const Lanes<N>& a, const Lanes<N>& b) {
  return a.v != b.v;
}

// mask ? a : b in every lane.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> select(const typename Lanes<N>::Mask& mask, const Lanes<N>& a,
                                      const Lanes<N>& b) {
  typename Lanes<N>::Vector chosen = b.v;
  std::experimental::where(mask, chosen) = a.v;
  return Lanes<N>(chosen);
}

// Whether mask is true in some lane.
template <class Mask>
SPAWNRUN_LANES_INLINE bool any_of(const Mask& mask) {
  return std::experimental::any_of(mask);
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

// std::exp in every lane, one lane at a time, as exp_of (arc_kernels.h) is
// for one run.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> exp_of(const Lanes<N>& a) {
  double lanes[N];
  a.store(lanes);
  for (std::size_t r = 0; r < N; ++r) lanes[r] = std::exp(lanes[r]);
  return Lanes<N>::load(lanes);
}

// cond ? a : b for all lanes at once.
template <std::size_t N>
SPAWNRUN_LANES_INLINE Lanes<N> choose(bool cond, const Lanes<N>& a, const Lanes<N>& b) {
  return cond ? a : b;
}

#if defined(__GNUC__)

// VectorLanes: Lanes (above) as the compiler's vector type, with the same
// operations. Its operations are the instructions of the function they are
// compiled in: SSE2 pairs in the baseline build, and the wider registers of
// a function built for a wider target (life_cycle_model.cpp, which works on
// arcs side by side), from the same source. In the baseline build Lanes is
// the faster of the two where N is wider than the registers.
#define SPAWNRUN_VECTOR_LANES 1

// The compiler's vector of N doubles (and of N lane masks).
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
struct VectorLanes {
  using Vector = typename LaneVector<N>::type;
  using Mask = LaneMask<N>;

  VectorLanes() = default;
  SPAWNRUN_LANES_INLINE explicit VectorLanes(double value) {
    for (std::size_t i = 0; i < N; ++i) v[i] = value;
  }
  SPAWNRUN_LANES_INLINE VectorLanes(const Vector& vector) : v(vector) {}

  // The lanes from, or to, N doubles at p.
  SPAWNRUN_LANES_INLINE static VectorLanes load(const double* p) {
    VectorLanes a;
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
  SPAWNRUN_LANES_INLINE static VectorLanes each(const VectorLanes& a, F&& f) {
    VectorLanes r;
    for (std::size_t i = 0; i < N; ++i) r.v[i] = f(a.v[i]);
    return r;
  }

  Vector v;
};

template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> operator+(const VectorLanes<N>& a, const VectorLanes<N>& b) {
  return VectorLanes<N>(a.v + b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> operator-(const VectorLanes<N>& a, const VectorLanes<N>& b) {
  return VectorLanes<N>(a.v - b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> operator*(const VectorLanes<N>& a, const VectorLanes<N>& b) {
  return VectorLanes<N>(a.v * b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> operator/(const VectorLanes<N>& a, const VectorLanes<N>& b) {
  return VectorLanes<N>(a.v / b.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> operator-(const VectorLanes<N>& a) {
  return VectorLanes<N>(-a.v);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename VectorLanes<N>::Mask operator<(const VectorLanes<N>& a,
                                                              const VectorLanes<N>& b) {
  return {a.v < b.v};
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename VectorLanes<N>::Mask operator>(const VectorLanes<N>& a,
                                                              const VectorLanes<N>& b) {
  return {a.v > b.v};
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE typename VectorLanes<N>::Mask operator!=(const VectorLanes<N>& a,
                                                               const VectorLanes<N>& b) {
  return {a.v != b.v};
}

// mask ? a : b in every lane.
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> select(const typename VectorLanes<N>::Mask& mask,
                                            const VectorLanes<N>& a, const VectorLanes<N>& b) {
  return VectorLanes<N>(mask.m ? a.v : b.v);
}

// Whether mask is true in some lane.
template <std::size_t N>
SPAWNRUN_LANES_INLINE bool any_of(const LaneMask<N>& mask) {
  bool any = false;
  for (std::size_t i = 0; i < N; ++i) any = any || mask.m[i] != 0;
  return any;
}

// mask ? a : b in every lane, as choose (arc_kernels.h) is for one run.
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> choose(const LaneMask<N>& mask, const VectorLanes<N>& a,
                                            const VectorLanes<N>& b) {
  return select<N>(mask, a, b);
}
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> choose(bool cond, const VectorLanes<N>& a,
                                            const VectorLanes<N>& b) {
  return cond ? a : b;
}

// std::exp in every lane, one lane at a time, as exp_of (arc_kernels.h) is
// for one run.
template <std::size_t N>
SPAWNRUN_LANES_INLINE VectorLanes<N> exp_of(const VectorLanes<N>& a) {
  double lanes[N];
  a.store(lanes);
  for (std::size_t r = 0; r < N; ++r) lanes[r] = std::exp(lanes[r]);
  return VectorLanes<N>::load(lanes);
}

#endif

#endif  // SPAWNRUN_LANES_H_
