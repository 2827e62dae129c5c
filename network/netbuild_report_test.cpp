/*
 * Compares the whole report text with what is expected, so wording, order and line ends are all
 * fixed by these tests. A small fixture supplies three reaches with just enough data for the lines
 * that are always printed. The second test then fills in the optional counts and longer lists on
 * top of it.
 */
#include "network/netbuild_report.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Three reaches of lines 7, 8 and 9 (features 0-2).
struct Gathered {
  // Each of SLOPE, the first channel size and D50 gets one NaN, which yields "SLOPE 1, BF_WIDTH 1,
  // D50 1"; the other sizes are complete and must not appear. The two slope sources account for
  // the two reaches that have a slope.
  Gathered() {
    ids = {7, 8, 9};
    channel.slope = {0.01, 0.01, NAN};
    for (auto& size : channel.size) size = {1, 2, 3};
    channel.size[0][2] = NAN;
    channel.d50 = {NAN, 4, 5};
    channel.slopes_from[kSlopeField] = 1;
    channel.slopes_from[kSlopeZ] = 1;
    channel.clipped = 1;
    counts.lines = 3, counts.reaches = 3, counts.nodes = 4, counts.parts = 1;
    // counts points into this same object, so a copy of the fixture would still refer to the
    // members of the one it was copied from. Later changes to outlets, findings or ids show up in
    // the report without setting the pointers again.
    counts.outlets = &outlets, counts.findings = &findings, counts.ids = &ids;
    counts.channel = &channel;
    counts.turned = 1, counts.min_slope = 0.0001;
    counts.hint.free_ends = 2;
    counts.slope_field = "GRADIENT";
  }
  ChosenOutlets outlets{{3}, OutletRule::kDigitised, {}};
  std::vector<Finding> findings;
  std::vector<double> ids;
  ChannelEstimate channel;
  NetbuildCounts counts;
};

TEST(NetbuildReport, TheLinesEveryRunHas) {
  Gathered run;
  EXPECT_EQ(netbuild_report(run.counts),
            "lines: 3, reaches: 3, nodes: 4, connected parts: 1\n"
            "outlets: 1 (as digitised)\n"
            "reaches turned: 1 of 3\n"
            "findings:\n"
            "free ends with another line within 1, 2, 5, 10, 20, 50 m: 0, 0, 0, 0, 0, 0 of 2\n"
            "suggested tolerance: none (no gap of 50 m or less joins two connected parts)\n"
            "slopes from: GRADIENT 1, Z values 1\n"
            "fields left blank: SLOPE 1, BF_WIDTH 1, D50 1\n"
            "slopes raised to the minimum 0.0001: 1\n");
}

// Every optional line: the filters, renamed fields, parts given their
// outlet as digitised (three shown), reaches no outlet reaches, findings
// with their first three examples and first five lines, a suggested
// tolerance, the fields without data.
TEST(NetbuildReport, TheLinesSomeRunsHave) {
  Gathered run;
  NetbuildCounts& c = run.counts;
  // Zero for left_out checks that the line is printed for any count that is not negative.
  c.no_channel = 2, c.left_out = 0;
  c.renamed = {"fid as SRC_FID", "geom as SRC_GEOM"};
  run.outlets = {{0, 1, 2, 3}, OutletRule::kLargestArea, {7, 8, 9, 10}};
  c.unreached = 2;
  // Four near misses at 1.234 to 4.234 m: all are counted, the fourth is replaced by "...", and
  // the distances shown are rounded to two decimals.
  for (int i = 0; i < 4; ++i) {
    run.findings.push_back({FindingKind::kNearMiss, 0, 0, {0, 1}, 1.234 + i});
  }
  // Seven lines exceed the five ids shown, giving "and 2 more", and the distance of -1 must leave
  // out the " at ... m".
  run.findings.push_back({FindingKind::kLoop, 0, 0, {0, 1, 2, 0, 1, 2, 0}, -1});
  run.ids = {7, 8, 9};
  // Only the first and last steps are set, so a shifted or reordered column would show.
  c.hint.within[0] = 1, c.hint.within[5] = 2;
  c.hint.suggested = 0.57, c.hint.suggested_joins = 1, c.hint.parts_now = 2;
  c.hint.suggested_parts = 1;
  c.no_data = {{"-A", "AREA", 0}, {"-s", "GRADIENT", 2}};
  EXPECT_EQ(netbuild_report(c),
            "lines: 3, reaches: 3, nodes: 4, connected parts: 1\n"
            "lines kept without habitat (-z): 2\n"
            "lines left out (-w): 0\n"
            "fields renamed in the oriented lines: fid as SRC_FID, geom as SRC_GEOM\n"
            "outlets: 4 (free end of each part's reach of largest drainage area)\n"
            "outlets as digitised, for parts without a reach with a drainage area and a free "
            "end: 4 (the part of ARC_ID 7, ARC_ID 8, ARC_ID 9, ...)\n"
            "reaches turned: 1 of 3\n"
            "reaches no outlet reaches: 2, left as digitised\n"
            "findings:\n"
            "  near miss: 4 (lines 7, 8 at 1.23 m; lines 7, 8 at 2.23 m; lines 7, 8 at 3.23 m; "
            "...)\n"
            "  loop: 1 (lines 7, 8, 9, 7, 8 and 2 more)\n"
            "free ends with another line within 1, 2, 5, 10, 20, 50 m: 1, 0, 0, 0, 0, 2 of 2\n"
            "suggested tolerance: -d 0.57 (free ends joined: 1; connected parts 2 -> 1)\n"
            "no data (null, negative or a -n value): -A AREA 0, -s GRADIENT 2\n"
            "slopes from: GRADIENT 1, Z values 1\n"
            "fields left blank: SLOPE 1, BF_WIDTH 1, D50 1\n"
            "slopes raised to the minimum 0.0001: 1\n");
}

}  // namespace
