#include "network/dendritic_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// A random network: arc i drains into a random earlier arc, or is one of
// three outlets; lengths of tens of metres to kilometres.
struct Network {
  std::vector<int32_t> downstream;
  std::vector<double> length;
  std::vector<double> arc_id;
};

Network random_network(int n, unsigned seed) {
  Network net;
  srand(seed);
  for (int i = 0; i < n; ++i) {
    net.downstream.push_back(i < 3 ? -1 : rand() % i);
    net.length.push_back(20 + rand() % 3000 + 0.125);
    net.arc_id.push_back(1000 + i);
  }
  return net;
}

double line_length(const LineParts& lines, size_t i) {
  double sum = 0;
  for (size_t p = lines.begin(i) + 1; p < size_t(lines.end(i)); ++p) {
    sum += std::hypot(lines.x[p] - lines.x[p - 1], lines.y[p] - lines.y[p - 1]);
  }
  return sum;
}

TEST(DendriticLayoutTest, LinesAreAsLongAsTheArcsAndJoinAtTheNodes) {
  const Network net = random_network(3000, 4);
  const LineParts lines = lay_out_network(net.downstream, net.length, net.arc_id, 9);
  ASSERT_EQ(lines.size(), net.downstream.size());
  std::set<std::pair<double, double>> mouths;
  for (size_t i = 0; i < size_t(lines.size()); ++i) {
    EXPECT_EQ(lines.arc_id[i], net.arc_id[i]);
    EXPECT_NEAR(line_length(lines, i), net.length[i], 1e-9 * net.length[i]) << i;
    const size_t last = lines.end(i) - 1;
    const int32_t d = net.downstream[i];
    if (d >= 0) {
      // Flow runs to the start of the downstream arc's line, exactly.
      EXPECT_EQ(lines.x[last], lines.x[lines.begin(size_t(d))]) << i;
      EXPECT_EQ(lines.y[last], lines.y[lines.begin(size_t(d))]) << i;
    } else {
      mouths.insert({lines.x[last], lines.y[last]});
    }
  }
  EXPECT_EQ(mouths.size(), 3u);
}

TEST(DendriticLayoutTest, TheSameArgumentsGiveTheSameLines) {
  const Network net = random_network(200, 1);
  const LineParts a = lay_out_network(net.downstream, net.length, net.arc_id, 5);
  const LineParts b = lay_out_network(net.downstream, net.length, net.arc_id, 5);
  const LineParts c = lay_out_network(net.downstream, net.length, net.arc_id, 6);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_NE(a.x, c.x);
}

// Upstream, a branch stays in its wedge: the sources of two separate
// tributaries of the outlet lie on their own sides of the main direction.
TEST(DendriticLayoutTest, TributariesFanOutUpstream) {
  // Arc 0 the outlet; 1 and 2 join at its top; chains of five above each.
  std::vector<int32_t> downstream = {-1, 0, 0};
  for (int k = 0; k < 5; ++k) {
    downstream.push_back(k == 0 ? 1 : int32_t(downstream.size()) - 2);
    downstream.push_back(k == 0 ? 2 : int32_t(downstream.size()) - 2);
  }
  const std::vector<double> length(downstream.size(), 500);
  std::vector<double> ids(downstream.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = double(i);
  const LineParts lines = lay_out_network(downstream, length, ids, 3);
  const double mouth_x = lines.x[lines.end(0) - 1];
  const double left = lines.x[lines.begin(11)] - mouth_x;   // top of 1's chain
  const double right = lines.x[lines.begin(12)] - mouth_x;  // top of 2's chain
  EXPECT_LT(left * right, 0) << left << " " << right;
  EXPECT_GT(lines.y[lines.begin(11)], lines.y[lines.end(0) - 1] + 2000);
}

}  // namespace
