/*
 * Checks the conversions, the running mean and the two passes on small networks built by row().
 * The pass tests go through visits(), which turns a pass into a list of strings so that visiting
 * order and partner are compared together.
 */
#include "spawnrun/stage_density.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// An arc drains into the row whose from equals its to; a to that matches no from makes the arc an
// outlet.
TopologyRecord row(double id, double from, double to, double length) {
  TopologyRecord r;
  r.ARC_ID = id;
  r.FNODE_ = from;
  r.TNODE_ = to;
  r.LENGTH = length;
  return r;
}

TEST(StageDensity, StartsAtZero) {
  const StreamNetwork network = StreamNetwork::build({row(1, 1, 0, 2), row(2, 2, 1, 3)});
  const StageDensity stage(network);
  EXPECT_EQ(stage.total, 0);
  for (double d : stage.density) EXPECT_EQ(d, 0);
}

TEST(StageDensity, CountsAndDensitiesConvert) {
  // Lengths 2, 0.1, 0, −1 and NaN, in network order (a chain of five arcs).
  const StreamNetwork network =
      StreamNetwork::build({row(1, 1, 0, 2), row(2, 2, 1, 0.1), row(3, 3, 2, 0), row(4, 4, 3, -1),
                            row(5, 5, 4, std::nan(""))});
  // The chain is listed from the outlet up, so network positions equal table order here.
  ArcVector<double> counts(network, 0.0);
  counts[0] = 3;
  counts[1] = 0.7;
  counts[2] = 5;
  counts[3] = 4;
  counts[4] = 6;
  const StageDensity stage = to_densities(counts);
  EXPECT_EQ(stage.density[0], 1.5);
  // Compared with the same division because 0.7 / 0.1 in doubles falls just short of 7.
  EXPECT_EQ(stage.density[1], 0.7 / 0.1);
  // Fish in arcs without a positive LENGTH vanish from the stage.
  EXPECT_EQ(stage.density[2], 0);
  EXPECT_EQ(stage.density[3], 0);
  EXPECT_EQ(stage.density[4], 0);
  // ... and from its total, except that NaN × 0 is NaN.
  EXPECT_TRUE(std::isnan(stage.total));

  const ArcVector<double> back = to_counts(stage);
  EXPECT_EQ(back[0], 3);
  EXPECT_NEAR(back[1], 0.7, 1e-15);
  // The 5 fish are not recovered: LENGTH 0 gave density 0, and 0 × 0 is 0.
  EXPECT_EQ(back[2], 0);
}

TEST(StageDensity, TotalSumsLengthTimesDensityInNetworkOrder) {
  // Doubles near 1e16 are 2 apart, so each single 1 is lost, while 1 + 1 summed first would give
  // 1e16 + 2.
  const StreamNetwork network =
      StreamNetwork::build({row(1, 1, 0, 1e16), row(2, 2, 1, 1), row(3, 3, 2, 1)});
  StageDensity stage(network);
  stage.density[0] = 1;  // 1e16
  stage.density[1] = 1;
  stage.density[2] = 1;
  stage.compute_total();
  // ((0 + 1e16) + 1) + 1 rounds to 1e16 twice; another order would not.
  EXPECT_EQ(stage.total, 1e16);
}

TEST(StageMean, FoldsStagesIntoTheirMean) {
  const StreamNetwork network = StreamNetwork::build({row(1, 1, 0, 2), row(2, 2, 1, 3)});
  StageMean mean(network);
  EXPECT_EQ(mean.count(), 0u);
  StageDensity stage(network);
  stage.density[0] = 0.1;
  stage.density[1] = 1.0 / 3;
  mean.add(stage);
  // w = 1: the first stage is taken exactly.
  EXPECT_EQ(mean.mean()[0], 0.1);
  EXPECT_EQ(mean.mean()[1], 1.0 / 3);
  for (int i = 1; i < 10; ++i) mean.add(stage);
  EXPECT_EQ(mean.count(), 10u);
  EXPECT_NEAR(mean.mean()[0], 0.1, 1e-16);
  EXPECT_NEAR(mean.mean()[1], 1.0 / 3, 1e-16);

  StageMean changing(network);
  // The weights are 1, 1/2 and 1/3, so the mean goes 2, then 3, then 3 × 2/3 + 9 × 1/3 = 5.
  for (double d : {2.0, 4.0, 9.0}) {
    stage.density[0] = d;
    changing.add(stage);
  }
  EXPECT_EQ(changing.mean()[0], 5);
}

// Records the visits of a pass as "arc>partner" with partner "sink" for the
// caller's sink.
template <class Pass>
std::vector<std::string> visits(const StreamNetwork& network, Pass pass) {
  ArcVector<double> values(network, 0.0);
  // Each element holds its own ARC_ID, so the references a pass hands over identify their arcs.
  for (std::size_t i = 0; i < network.size(); ++i) values[i] = network.arc_ids()[i];
  double sink = -1;
  std::vector<std::string> out;
  pass(values, sink, [&](std::size_t position, double& own, double& partner) {
    EXPECT_EQ(own, network.arc_ids()[position]);
    // The sink is recognised by address, so a copy of it would show up as -1.
    out.push_back(std::to_string(static_cast<int>(own)) + ">" +
                  (&partner == &sink ? "sink" : std::to_string(static_cast<int>(partner))));
  });
  return out;
}

// A function template has no single type from which Pass could be deduced, hence the generic
// lambdas.
auto downstream = [](auto& values, auto& sink, auto visit) {
  downstream_pass(values, sink, visit);
};
auto upstream = [](auto& values, auto& sink, auto visit) { upstream_pass(values, sink, visit); };
using Visits = std::vector<std::string>;

TEST(NetworkPasses, ChainAndSink) {
  // A (1) is the outlet, B (2) drains into A, C (3) into B.
  const StreamNetwork network =
      StreamNetwork::build({row(3, 3, 2, 1), row(1, 1, 0, 1), row(2, 2, 1, 1)});
  EXPECT_EQ(visits(network, downstream), (Visits{"3>2", "2>1", "1>sink"}));
  EXPECT_EQ(visits(network, upstream), (Visits{"1>sink", "2>1", "3>2"}));
}

TEST(NetworkPasses, SeparateTreesShareTheSink) {
  // No row starts at node 4, so arc 5 is a second outlet, placed after arc 1's tree because TNODE_
  // 4 follows 0.
  const StreamNetwork network =
      StreamNetwork::build({row(1, 1, 0, 1), row(2, 2, 1, 1), row(5, 5, 4, 1), row(6, 6, 5, 1)});
  EXPECT_EQ(visits(network, downstream), (Visits{"6>5", "5>sink", "2>1", "1>sink"}));
  EXPECT_EQ(visits(network, upstream), (Visits{"1>sink", "2>1", "5>sink", "6>5"}));
}

TEST(NetworkPasses, EmptyNetworkVisitsNothing) {
  const StreamNetwork network;
  EXPECT_TRUE(visits(network, downstream).empty());
  EXPECT_TRUE(visits(network, upstream).empty());
}

TEST(NetworkPasses, CarryReachesTheOutletInOnePass) {
  const StreamNetwork network =
      StreamNetwork::build({row(1, 1, 0, 1), row(2, 2, 1, 1), row(3, 3, 2, 1)});
  ArcVector<double> fish(network, 1.0);
  double sea = 0;
  // Arc 3 hands 1 fish to arc 2, which hands 2 to arc 1, which hands 3 to the sea; this needs
  // every arc visited after those draining into it.
  downstream_pass(fish, sea, [](std::size_t, double& own, double& down) {
    down += own;
    own = 0;
  });
  EXPECT_EQ(sea, 3);
}

}  // namespace
