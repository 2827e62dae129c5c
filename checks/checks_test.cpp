/*
 * Tests the pieces the input checks are built from. Number texts are classified from a table of
 * examples, and ArcIds is compared with ArcIdIndex, and with a plain map, on small networks that
 * between them take both of its lookup paths. The last tests fix the wording of report lines and
 * the exit status a report leads to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checks/arc_ids.h"
#include "checks/input_table.h"
#include "checks/number_texts.h"
#include "checks/parameter_check.h"
#include "checks/report.h"
#include "dbf/test_files.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"

namespace {

// How a field text is read, as the programs read it: a row per kind of text.
TEST(NumberTexts, ClassifiesTextsReadAsZeroOrInPart) {
  const struct {
    // A std::string carries its length, which the row of NUL bytes needs: built from the literal
    // alone it would stop at the first NUL and repeat the empty case.
    std::string text;
    TextProblem expected;
  } kCases[] = {
      {"   12.500", TextProblem::kNone},
      {"1.5E+002 ", TextProblem::kNone},
      {"     -.25", TextProblem::kNone},
      {"         ", TextProblem::kBlank},
      {"", TextProblem::kBlank},
      {std::string("\0\0\0", 3), TextProblem::kBlank},  // zero-padded by some writers
      {"*********", TextProblem::kAsterisks},
      {"   ******", TextProblem::kAsterisks},
      {"      n/a", TextProblem::kNoDigits},
      {"        -", TextProblem::kNoDigits},
      {"        .", TextProblem::kNoDigits},
      {"    0,018", TextProblem::kDecimalComma},
      {" 1,200.00", TextProblem::kThousands},
      {"1,200,000", TextProblem::kThousands},
      {" 0.018abc", TextProblem::kTrailing},
      {"    12 34", TextProblem::kTrailing},
      {"       1,", TextProblem::kTrailing},  // a comma without digits after it
      {"     1e5x", TextProblem::kTrailing},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(classify_number_text(c.text.data(), c.text.size()), c.expected)
        << '"' << c.text << '"';
  }
}

// ArcIds answers as spawnrun's ArcIdIndex for every kind of ARC_IDs: whole
// numbers of a small range (found in an array), far apart, fractions, -0
// beside 0, repeated or not. The repeated ones are checked against a map.
TEST(ArcIds, FindsWhatTheIndexFinds) {
  // With at most 7 ARC_IDs the array may span up to 1038 values. {5, 3, 5, 9, 3, 5, -2} spans 12,
  // from -2 to 9, and uses it; the sets with 400000004, with fractions and with 1e300 go to the
  // index.
  const std::vector<std::vector<double>> kIdSets = {
      {},
      {7},
      {10, 30, 20, 40},
      {5, 3, 5, 9, 3, 5, -2},
      {1, 400000004, 3, 300000003, 1},
      {0.5, 2, 0.5, 7.25},
      {-0.0, 4, 0, 2, 0},
      {1e300, -1e300, 1e300},
  };
  for (const std::vector<double>& ids : kIdSets) {
    // A chain: arc i drains into arc i + 1, the last an outlet.
    std::vector<TopologyRecord> rows;
    for (std::size_t i = 0; i < ids.size(); ++i)
      rows.push_back({ids[i], double(i), double(i + 1), 1});
    const StreamNetwork network = StreamNetwork::build(rows);
    const ArcIdIndex index(network);
    const ArcIds arc_ids(network);
    std::vector<double> probes = {std::numeric_limits<double>::quiet_NaN(), -0.0, 0.0, 1e16};
    // The neighbours try each way to miss: for {10, 30, 20, 40}, 9 and 41 lie outside the range,
    // 11 is an empty place inside it and 10.5 is no whole number. At 1e300 adding 1 changes
    // nothing, so those probes find the arc itself.
    for (const double id : ids) probes.insert(probes.end(), {id, id - 1, id + 1, id + 0.5});
    for (const double probe : probes) EXPECT_EQ(arc_ids.find(probe), index.find(probe)) << probe;
    EXPECT_EQ(arc_ids.unique(), index.unique());

    std::map<double, std::vector<std::size_t>> positions;  // -0 and 0 are one key
    // Positions are taken from the network, not from ids, because they count in network order,
    // which need not be the order of the rows.
    for (std::size_t p = 0; p < network.size(); ++p) positions[network.arc_ids()[p]].push_back(p);
    std::vector<std::pair<std::size_t, std::size_t>> expected_groups, groups;
    std::vector<std::size_t> expected_marks, marks;
    for (const auto& [id, at] : positions) {
      if (at.size() < 2) continue;
      // The map ascends by ARC_ID and its positions were pushed in ascending order, so this is the
      // order and the first position that each_repeated promises; groups is therefore compared
      // unsorted.
      expected_groups.push_back({at.front(), at.size()});
      expected_marks.insert(expected_marks.end(), at.begin(), at.end());
    }
    arc_ids.each_repeated([&](std::size_t first, std::size_t count) {
      groups.push_back({first, count});
    });
    arc_ids.mark_repeated([&](std::size_t position) { marks.push_back(position); });
    // The order of marks depends on the path taken: network order with the array, ARC_ID order
    // with the index. Only the set of positions matters, so both sides are sorted.
    std::sort(expected_marks.begin(), expected_marks.end());
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(groups, expected_groups);
    EXPECT_EQ(marks, expected_marks);
  }
}

TEST(Report, FindingLines) {
  EXPECT_EQ(finding_line(Finding{Level::kError, "what; how"}), "error: what; how");
  EXPECT_EQ(finding_line(Finding{Level::kWarning, "w", 1, "arcs", {"ARC_ID 5"}}),
            "warning: w: 1 arc: ARC_ID 5");
  // The count is the full number found, 5, while only three examples are given; the dots stand for
  // the rest. With a count of 1 the unit turns singular, "classes" to "class" as well as "arcs" to
  // "arc".
  EXPECT_EQ(finding_line(Finding{Level::kNote, "n", 5, "slope classes", {"a", "b", "c"}}),
            "note: n: 5 slope classes: a, b, c, ...");
  EXPECT_EQ(finding_line(Finding{Level::kNote, "n", 1, "slope classes", {"a"}}),
            "note: n: 1 slope class: a");
  EXPECT_EQ(quoted_bytes("a\"b\x01"), "\"a\"\"b\\x01\"");
  EXPECT_EQ(number_in_message(17), "17");
  EXPECT_EQ(number_in_message(0.018), "0.018");
  // A whole number of 14 digits must come out in full, not with an exponent, so that an identifier
  // can be searched for in the table.
  EXPECT_EQ(number_in_message(55000100000017.0), "55000100000017");
}

// Levels are added mildest first, so each step shows whether that level alone raises the status: a
// note leaves it at 0.
TEST(Report, StatusFollowsTheWorstLevel) {
  Report report;
  EXPECT_EQ(report.status(), 0);
  report.add(Finding{Level::kNote, "n"});
  EXPECT_EQ(report.status(), 0);
  report.add(Finding{Level::kWarning, "w"});
  EXPECT_EQ(report.status(), 1);
  report.add(Finding{Level::kError, "e"});
  EXPECT_EQ(report.status(), 2);
}

}  // namespace
