#include "spawnrun/arc_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "spawnrun/lanes.h"
#include "spawnrun/sp_relation.h"

namespace {

// The bits of v, every NaN as one (which NaN an operation on two gives is
// not kept by any result).
std::uint64_t bits(double v) {
  if (v != v) return 0x7ff8000000000000u;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values at the edges of what an arc holds: zeros of both signs, a
// subnormal, the largest double, infinities, NaN, and ordinary values.
const std::vector<double> kEdges = {0.0,   -0.0, 1.0,   0.5,  3.75, -2.0, 1e-310,
                                    1e308, kInf, -kInf, kNaN, 1e-3, 40.0, 2.5e5};

// The number of lanes of Vec.
template <class Vec>
constexpr std::size_t kLanes = sizeof(Vec) / sizeof(double);

// Lane i of a row is kEdges[(i × step + offset) mod size], so that rows
// pair every edge value with many others.
template <class Vec>
Vec row(std::size_t step, std::size_t offset) {
  Vec v;
  for (std::size_t i = 0; i < kLanes<Vec>; ++i) v[i] = kEdges[(i * step + offset) % kEdges.size()];
  return v;
}

// Calls check(a, b, c) for rows of edge values in many combinations.
template <class Vec, class Check>
void for_rows(Check&& check) {
  for (std::size_t offset = 0; offset < kEdges.size(); ++offset)
    for (std::size_t step = 1; step < 6; ++step)
      check(row<Vec>(step, offset), row<Vec>(step + 1, offset + 3), row<Vec>(step + 2, offset + 7));
}

// The lanes of the batched runs (Lanes, runs side by side) and of the
// model's passes (VectorLanes, arcs side by side, at every width).
template <class Vec>
class ArcKernelsLanes : public ::testing::Test {};
#if SPAWNRUN_VECTOR_LANES
using LaneTypes = ::testing::Types<Lanes<8>, VectorLanes<2>, VectorLanes<4>, VectorLanes<8>>;
#else
using LaneTypes = ::testing::Types<Lanes<8>>;
#endif
TYPED_TEST_SUITE(ArcKernelsLanes, LaneTypes);

// The batched run and the model's passes compute every kernel on lanes, the
// plain run on doubles: lane by lane the bits must agree, at the edge values
// too.
TYPED_TEST(ArcKernelsLanes, LanesGiveTheBitsOfOneRunInEveryLane) {
  using Vec = TypeParam;
  constexpr std::size_t N = kLanes<Vec>;
  for_rows<Vec>([](const Vec& a, const Vec& b, const Vec& c) {
    const Vec lanes[] = {
        surviving(a, b),
        fish_of(a, b),
        capacity_in_arc(a, b),
        females_of(a, b),
        egg_factor_of(a, b),
        fry_of_redds(a, b, c),
        crowding_threshold(a, b, c),
        emigrants(a, b, c),
        survivors(a, b, c, [](const Vec& u) { return SPBevHolt::production_of(u); }),
        survivors(a, b, c, [](const Vec& u) { return SPHockey::production_of(u); }),
        survivors(a, b, c, [](const Vec& u) { return SPSuper::production_of(u); }),
        survivors(a, b, c, [](const Vec& u) { return SPLinear::production_of(u); }),
        choose(a > b, b, c),
        exp_of(a),
        hatch_exponent(a, b),
        fry_of_hatching(a, b, c),
        staying(a, b),
        density_of(a, b),
        running_mean(a, b, c),
    };
    Vec source = c;
    const Vec taken = take_divided_share(a > Vec(1.0), b, source);
    for (std::size_t i = 0; i < N; ++i) {
      const double x = a[i], y = b[i], z = c[i];
      const SPBevHolt bev_holt;
      const SPHockey hockey;
      const SPSuper super;
      const SPLinear linear;
      const double one[] = {
          surviving(x, y),
          fish_of(x, y),
          capacity_in_arc(x, y),
          females_of(x, y),
          egg_factor_of(x, y),
          fry_of_redds(x, y, z),
          crowding_threshold(x, y, z),
          emigrants(x, y, z),
          survivors(x, y, z, [&](double u) { return bev_holt.production(u); }),
          survivors(x, y, z, [&](double u) { return hockey.production(u); }),
          survivors(x, y, z, [&](double u) { return super.production(u); }),
          survivors(x, y, z, [&](double u) { return linear.production(u); }),
          choose(x > y, y, z),
          exp_of(x),
          hatch_exponent(x, y),
          fry_of_hatching(x, y, z),
          staying(x, y),
          density_of(x, y),
          running_mean(x, y, z),
      };
      for (std::size_t k = 0; k < sizeof one / sizeof one[0]; ++k)
        EXPECT_EQ(bits(lanes[k][i]), bits(one[k]))
            << "kernel " << k << " at " << x << ", " << y << ", " << z;
      double source_one = z;
      EXPECT_EQ(bits(taken[i]), bits(take_divided_share(x > 1.0, y, source_one)));
      EXPECT_EQ(bits(source[i]), bits(source_one));
    }
    for (std::size_t i = 0; i < N; ++i) {
      const double length = b[i];
      EXPECT_EQ(bits(density_of(a, length)[i]), bits(density_of(a[i], length)));
    }
  });
}

// A few values worked by hand, so that the kernels mean what their
// contracts say.
TEST(ArcKernels, MeanWhatTheirContractsSay) {
  // Half of the migrants survive a distance of L50.
  for (const double L50 : {1.0, 250.0, 8000.0})
    EXPECT_NEAR(passage_of(L50, decay_rate_of(L50)), 0.5, 1e-15) << L50;
  EXPECT_EQ(passage_of(0.0, decay_rate_of(100.0)), 1.0);
  // As many redds as the arc holds give 1 − 1/e of the most fry; very many
  // give the most, egg_factor × K.
  EXPECT_NEAR(fry_of_redds(2.0, 2.0, 100.0), 200.0 * (1 - std::exp(-1.0)), 1e-12);
  EXPECT_EQ(fry_of_redds(1e6, 2.0, 100.0), 200.0);
  // An empty or unmeasured arc holds no density; a running mean of one
  // stage is that stage.
  EXPECT_EQ(density_of(5.0, 0.0), 0.0);
  EXPECT_EQ(density_of(5.0, kNaN), 0.0);
  EXPECT_EQ(density_of(5.0, 2.0), 2.5);
  EXPECT_EQ(running_mean(7.0, 3.0, mean_weight(0)), 3.0);
  EXPECT_EQ(running_mean(3.0, 5.0, mean_weight(1)), 4.0);
  // The hand-out leaves the source what the arc does not take.
  double source = 10.0;
  EXPECT_EQ(take_divided_share(true, 0.25, source), 2.5);
  EXPECT_EQ(source, 7.5);
  EXPECT_EQ(take_divided_share(false, 0.25, source), 0.0);
  EXPECT_EQ(source, 7.5);
  // Fish above q × (K / s) leave: with q 2, K 30 and s 0.5 the threshold is
  // 120, and 150 fish send 30 × passage down.
  EXPECT_EQ(crowding_threshold(2.0, 30.0, 0.5), 120.0);
  EXPECT_EQ(emigrants(150.0, 120.0, 0.5), 15.0);
}

}  // namespace
