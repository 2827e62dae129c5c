/*
 * Turns the gathered counts into one text by joining four blocks in a fixed order: the network,
 * its findings, the gaps at free ends, and the channel values. Each block builds its own complete
 * lines ending in a newline, so the blocks can be joined without separators. Optional lines depend
 * on the counts: some use -1 for absent, others disappear at zero or when a list is empty. Nothing
 * is computed about the network itself; the code only formats, shortens lists and counts NaN
 * values.
 */
#include "network/netbuild_report.h"

#include <algorithm>
#include <cmath>

#include "failure/number_in_message.h"

namespace {

constexpr size_t kShown = 3;     // examples of each finding, parts of a list
constexpr size_t kShownIds = 5;  // ids of the lines of one example

std::string text_of(double value) { return number_in_message(value); }

// "a, b": item appended to list with a separator.
void add_item(std::string& list, const std::string& item, const char* separator = ", ") {
  // An empty list marks the first item, so no separator leads the text; callers therefore also
  // test the list for emptiness to see whether anything was added.
  list += (list.empty() ? "" : separator) + item;
}

// The first few ids of a finding's lines, and how many more there are.
std::string shown_lines(const Finding& finding, const std::vector<double>& ids) {
  // The shortening is done on a copy, so the full size of the finding is still there for the
  // remainder: seven lines show five ids "and 2 more".
  Finding first = finding;
  if (first.features.size() > kShownIds) first.features.resize(kShownIds);
  std::string text = line_list(first, ids);
  if (finding.features.size() > kShownIds) {
    text += " and " + std::to_string(finding.features.size() - kShownIds) + " more";
  }
  return text;
}

// The size of the network, what -z and -w kept and left out, the renamed
// fields, the outlets and the reaches turned.
std::string network_lines(const NetbuildCounts& c) {
  std::string report = "lines: " + std::to_string(c.lines) +
                       ", reaches: " + std::to_string(c.reaches) +
                       ", nodes: " + std::to_string(c.nodes) +
                       ", connected parts: " + std::to_string(c.parts) + "\n";
  // Negative means the option was not given. Zero is a result and gets its line, unlike unreached
  // below, which is left out at zero.
  if (c.no_channel >= 0) {
    report += "lines kept without habitat (-z): " + std::to_string(c.no_channel) + "\n";
  }
  if (c.left_out >= 0) report += "lines left out (-w): " + std::to_string(c.left_out) + "\n";
  if (!c.renamed.empty()) {
    std::string list;
    for (const std::string& r : c.renamed) add_item(list, r);
    report += "fields renamed in the oriented lines: " + list + "\n";
  }
  const ChosenOutlets& outlets = *c.outlets;
  report += "outlets: " + std::to_string(outlets.nodes.size()) + " (" +
            outlet_rule_name(outlets.rule) + ")\n";
  const std::vector<double>& digitised = outlets.digitised_parts;
  if (!digitised.empty()) {
    std::string parts;
    // The count printed after this loop covers the whole list while only the first kShown ids are
    // named, so four parts read "4 (the part of" three ids followed by ", ...".
    for (size_t p = 0; p < digitised.size() && p < kShown; ++p) {
      add_item(parts, "ARC_ID " + text_of(digitised[p]));
    }
    report +=
        "outlets as digitised, for parts without a reach with a drainage area and a free "
        "end: " +
        std::to_string(digitised.size()) + " (the part of " + parts +
        (digitised.size() > kShown ? ", ..." : "") + ")\n";
  }
  report +=
      "reaches turned: " + std::to_string(c.turned) + " of " + std::to_string(c.reaches) + "\n";
  if (c.unreached > 0) {
    report += "reaches no outlet reaches: " + std::to_string(c.unreached) + ", left as digitised\n";
  }
  return report;
}

// Each kind of finding with its first examples.
std::string finding_lines(const std::vector<Finding>& findings, const std::vector<double>& ids) {
  std::string report = "findings:\n";
  // One pass over the findings per kind groups them by the order of the FindingKind values,
  // whatever order they arrive in. Within a kind they keep their order, so the examples are the
  // first ones in the vector.
  for (int k = 0; k < kFindingKinds; ++k) {
    std::string shown;
    size_t count = 0;
    for (const Finding& f : findings) {
      if (int(f.kind) != k) continue;
      // The increment sits in the condition so that findings past the third are still counted,
      // though not formatted.
      if (count++ < kShown) {
        // A distance of zero or less prints no " at ... m", which suits kinds that carry none.
        // Others are rounded to hundredths: 1.234 becomes 123.4, then 123, then 1.23. Examples are
        // parted by "; " because the ids within one already use commas.
        add_item(
            shown,
            "lines " + shown_lines(f, ids) +
                (f.distance > 0 ? " at " + text_of(std::round(f.distance * 100) / 100) + " m" : ""),
            "; ");
      }
    }
    if (count == 0) continue;
    report += "  " + std::string(finding_name(FindingKind(k))) + ": " + std::to_string(count) +
              " (" + shown + (count > kShown ? "; ..." : "") + ")\n";
  }
  return report;
}

// "free ends with another line within 1, 2, 5, 10, 20, 50 m: 3, 5, 9, 9, 10,
// 12 of 40", and the tolerance the gaps suggest.
std::string tolerance_lines(const ToleranceHint& hint) {
  std::string steps, counts;
  // Both lists are filled from the same index, so the nth count belongs to the nth step. The
  // counts are printed as given, not summed here.
  for (int k = 0; k < kGapStepCount; ++k) {
    add_item(steps, number_in_message(kGapSteps[k]));
    add_item(counts, std::to_string(hint.within[k]));
  }
  std::string report = "free ends with another line within " + steps + " m: " + counts + " of " +
                       std::to_string(hint.free_ends) + "\n";
  // A negative suggestion stands for none; only otherwise do the joins and part counts have a line
  // to appear in.
  if (hint.suggested < 0) {
    report += "suggested tolerance: none (no gap of " + text_of(kGapSearchMetres) +
              " m or less joins two connected parts)\n";
  } else {
    report += "suggested tolerance: -d " + text_of(hint.suggested) +
              " (free ends joined: " + std::to_string(hint.suggested_joins) + "; connected parts " +
              std::to_string(hint.parts_now) + " -> " + std::to_string(hint.suggested_parts) +
              ")\n";
  }
  return report;
}

// The fields without data, where the slopes came from, the fields left
// blank and the slopes raised.
std::string channel_lines(const NetbuildCounts& c) {
  // Indexed by slope source, so the order must follow that enumeration. The entry for kSlopeField
  // is never printed: the loop below puts the field's own name, c.slope_field, in its place.
  static const char* const kSlopeSourceNames[kSlopeSources] = {"", "the elevation model",
                                                               "Z values", "-S"};
  const ChannelEstimate& channel = *c.channel;
  std::string report;
  if (!c.no_data.empty()) {
    std::string no_data;
    // Fields with a count of zero are listed too, so the line shows which fields were read.
    for (const FieldNoData& f : c.no_data) {
      add_item(no_data, f.option + " " + f.name + " " + std::to_string(f.count));
    }
    report += "no data (null, negative or a -n value): " + no_data + "\n";
  }
  std::string sources;
  for (int k = 0; k < kSlopeSources; ++k) {
    if (channel.slopes_from[k] == 0) continue;
    add_item(sources, (k == kSlopeField ? c.slope_field : std::string(kSlopeSourceNames[k])) + " " +
                          std::to_string(channel.slopes_from[k]));
  }
  std::string blank;
  // NaN is the mark of a blank value. A field without any adds nothing, and if none adds anything
  // the line reads "none".
  auto count_blank = [&](const char* name, const std::vector<double>& v) {
    const auto n = std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    if (n > 0) add_item(blank, std::string(name) + " " + std::to_string(n));
  };
  count_blank("SLOPE", channel.slope);
  for (int k = 0; k < kChannelSizes; ++k) count_blank(kChannelSizeNames[k], channel.size[k]);
  count_blank("D50", channel.d50);
  report += "slopes from: " + (sources.empty() ? std::string("none") : sources) + "\n";
  report += "fields left blank: " + (blank.empty() ? std::string("none") : blank) + "\n";
  report += "slopes raised to the minimum " + text_of(c.min_slope) + ": " +
            std::to_string(channel.clipped) + "\n";
  return report;
}

}  // namespace

std::string netbuild_report(const NetbuildCounts& counts) {
  return network_lines(counts) + finding_lines(*counts.findings, *counts.ids) +
         tolerance_lines(counts.hint) + channel_lines(counts);
}
