/*
 * Builds the report page as one HTML string. Each append function writes one member to the page's
 * JSON, and those for the per-arc columns, names and lines also put their bulk into blobs as
 * base64 script elements. The JSON names a column's blob by its id, while the ids of the names and
 * the lines are fixed. report_page sets the order of the members and the commas between them, and
 * fill_template places the data and the blobs in the template ahead of the script. Everything is
 * passed along by reference to two strings, so the text grows strictly in the order of the calls.
 */
#include "report/report_page.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "report/json_text.h"
#include "report/map_style.h"
#include "report/page_assets.h"
#include "report/page_encoding.h"
#include "report/statistics.h"
#include "report/sweep_design.h"
#include "sweep/settling.h"
#include "sweep/spread.h"

namespace {

// Fields whose values are fish per metre of stream, and their label.
const char* unit_of(const std::string& field) {
  // Names are compared whole, and a field that is not listed gets an empty unit.
  static const char* const kDensities[] = {"REDD", "FRY", "JUVENILE", "SMOLT"};
  for (const char* name : kDensities) {
    if (field == name) return "fish/m";
  }
  if (field == "LENGTH") return "m";
  return "";
}

// Top arcs by smolts produced: SMOLT density times LENGTH.
constexpr size_t kTopArcs = 20;

// Appends JSON to a string that the caller owns and that must outlive the writer. It keeps no
// record of nesting: braces and commas are up to the caller, through raw, which writes its text as
// it stands. Other text has to go through str or key, which escape it. As nothing is buffered, the
// same string may also be appended to directly between two calls.
class Json {
 public:
  explicit Json(std::string& out) : out_(out) {}
  Json& raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  Json& key(std::string_view name) {
    append_json_string(name, out_);
    out_ += ':';
    return *this;
  }
  Json& str(std::string_view text) {
    append_json_string(text, out_);
    return *this;
  }
  Json& num(double value) {
    append_json_g_round_trip(value, out_);
    return *this;
  }
  // Writes the brackets and the commas between items, so each must write exactly one value and no
  // comma of its own. No items give [].
  template <class T, class F>
  Json& array(const std::vector<T>& items, F&& each) {
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_ += ',';
      each(items[i]);
    }
    out_ += ']';
    return *this;
  }
  Json& numbers(const std::vector<double>& values) {
    return array(values, [&](double v) { num(v); });
  }

 private:
  std::string& out_;
};

// Appends a non-executed script element holding base64 text.
void append_blob(const std::string& id, const std::string& bytes, std::string& page) {
  // Base64 text has no < in it, so the bytes cannot end the script element early. The id is
  // written unescaped and has to be a plain word such as lines or col0.
  page += "<script type=\"application/octet-stream\" id=\"";
  page += id;
  page += "\">";
  page += base64(bytes);
  page += "</script>\n";
}

void append_cycles(const std::vector<CycleRecord>& cycles, Json& json) {
  json.key("cycles").raw("{").key("fields").raw(
      "[\"CYCLE\",\"REDD\",\"FRY\",\"JUVENILE\",\"SMOLT\",\"PRODUCTION\",\"SPAWNER\"],");
  json.key("rows").array(cycles, [&](const CycleRecord& c) {
    // In the order of the names in fields above; the two lists have to change together.
    json.numbers({c.CYCLE, c.REDD, c.FRY, c.JUVENILE, c.SMOLT, c.PRODUCTION, c.SPAWNER});
  });
  // What the page says of a population not yet settled (settling.h), or null.
  json.raw(",").key("growing");
  if (still_growing(cycles))
    json.str(growing_population_text(cycles));
  else
    json.raw("null");
  json.raw("}");
}

// The summary's rows as the page draws them: Monte Carlo draws as a spread
// with percentiles, other designs as named scenarios; the baseline's mean
// spawners, or null when the summary has no baseline row.
void append_sweep(const ReportInputs& inputs, Json& json) {
  json.key("sweep");
  // A summary without rows is written as null, like one not given, so the percentiles below are
  // not asked of a sweep with no rows at all.
  if (!inputs.has_sweep || inputs.sweep.empty()) {
    json.raw("null");
    return;
  }
  const SweepRows rows = classify_sweep(inputs.sweep);
  const bool monte_carlo = rows.design == SweepDesign::kMonteCarlo;
  std::vector<double> spawners;
  // Taken in the order of rows.others, like the names below, so that names[i] and spawner[i]
  // belong to the same scenario.
  for (const SummaryRecord* row : rows.others) spawners.push_back(row->SPAWNER);
  json.raw("{").key("design").str(monte_carlo ? "monte_carlo" : "scenarios").raw(",");
  json.key("baseline");
  if (rows.baseline != nullptr) {
    json.num(rows.baseline->SPAWNER);
  } else {
    json.raw("null");
  }
  if (!monte_carlo) {
    json.raw(",").key("names").array(rows.others,
                                     [&](const SummaryRecord* row) { json.str(row->SCENARIO); });
  }
  json.raw(",").key("spawner").numbers(spawners);
  if (monte_carlo) {
    // Sorted in a copy, since the draws themselves have been written in the order of rows.others.
    std::vector<double> sorted = spawners;
    std::sort(sorted.begin(), sorted.end());
    json.raw(",").key("p5").num(percentile(sorted, 0.05));
    json.raw(",").key("p50").num(percentile(sorted, 0.50));
    json.raw(",").key("p95").num(percentile(sorted, 0.95));
  }
  json.raw("}");
}

void append_sensitivity(const ReportInputs& inputs, Json& json) {
  json.key("sensitivity");
  if (!inputs.has_sensitivity) {
    json.raw("null");
    return;
  }
  // A copy, because inputs is const. The sort is stable, so rows of equal RANK stay in table
  // order.
  std::vector<SensitivityRecord> rows = inputs.sensitivity;
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const SensitivityRecord& a, const SensitivityRecord& b) { return a.RANK < b.RANK; });
  json.array(rows, [&](const SensitivityRecord& r) {
    json.raw("{").key("name").str(r.NAME).raw(",").key("v").numbers(
        {r.BASE, r.LOW, r.HIGH, r.SPAWN_BASE, r.SPAWN_LOW, r.SPAWN_HIGH, r.ELASTICITY, r.RANK});
    json.raw("}");
  });
}

// The risk table by scenario, in the order of their first rows, each
// scenario's rows in table order: a column per field.
void append_risk(const ReportInputs& inputs, Json& json) {
  json.key("risk");
  if (!inputs.has_risk) {
    json.raw("null");
    return;
  }
  // names keeps the order in which scenarios first appear, which the unordered map cannot give.
  std::vector<std::string> names;
  std::unordered_map<std::string, std::vector<const RiskRecord*>> rows_of;
  for (const RiskRecord& row : inputs.risk) {
    std::vector<const RiskRecord*>& rows = rows_of[row.SCENARIO];
    // The lookup above creates an empty list for a new scenario, so an empty list marks its first
    // row. Rows of A, B, A give the names A, B, and A holds the first and third row.
    if (rows.empty()) names.push_back(row.SCENARIO);
    rows.push_back(&row);
  }
  // Ties each key of the page to the field it is read from, so that one loop writes the columns
  // and a further field takes one more entry.
  static const std::pair<const char*, double RiskRecord::*> kColumns[] = {
      {"cycle", &RiskRecord::CYCLE},     {"p_qe", &RiskRecord::P_QE},
      {"p_qe_lo", &RiskRecord::P_QE_LO}, {"p_qe_hi", &RiskRecord::P_QE_HI},
      {"mean", &RiskRecord::MEAN},       {"p05", &RiskRecord::P05},
      {"p25", &RiskRecord::P25},         {"p50", &RiskRecord::P50},
      {"p75", &RiskRecord::P75},         {"p95", &RiskRecord::P95}};
  json.array(names, [&](const std::string& name) {
    const std::vector<const RiskRecord*>& rows = rows_of[name];
    json.raw("{").key("name").str(name);
    for (const auto& [key, member] : kColumns) {
      std::vector<double> values;
      // The columns of a scenario all run over the same rows, so index i means the same cycle in
      // each.
      for (const RiskRecord* row : rows) values.push_back(row->*member);
      json.raw(",").key(key).numbers(values);
    }
    json.raw("}");
  });
}

// The per-arc fields with their legend classes, each field's values in a
// blob of its own.
void append_fields(const ArcTable& arcs, Json& json, std::string& blobs) {
  json.key("fields");
  size_t column_index = 0;
  json.array(arcs.columns, [&](const ArcColumn& column) {
    const EncodedColumn encoded = encode_column(column.values, column.decimals);
    // Numbered in the order of arcs.columns, so the number in the id is also the field's place in
    // the array, which id_field refers to.
    const std::string blob = "col" + std::to_string(column_index++);
    append_blob(blob, encoded.bytes, blobs);
    const QuantileClasses classes = quantile_classes(column.values, kMapClasses);
    json.raw("{").key("name").str(column.name).raw(",").key("unit").str(unit_of(column.name));
    json.raw(",").key("decimals").num(column.decimals).raw(",").key("blob").str(blob);
    // scaled, decimals and offset together undo encode_column: with one decimal and offset 20, a
    // stored 5 stands for 25 and so for 2.5. When scaled is false, the blob holds doubles of 8
    // bytes each and the offset plays no part.
    json.raw(",").key("scaled").raw(encoded.scaled ? "true" : "false");
    json.raw(",").key("offset").num(double(encoded.offset));
    json.raw(",").key("min").num(classes.min).raw(",").key("upper").numbers(classes.upper);
    json.raw(",").key("colours").raw("[");
    // One colour per class, so colours and upper have the same length and share their index.
    for (int k = 0; k < int(classes.upper.size()); ++k)
      json.raw(k ? "," : "").str(field_class_colour(column.name, classes, k));
    // Class 0 is asked about only when there is one; a column without classes says false.
    json.raw("],").key("no_fish").raw(
        !classes.upper.empty() && is_no_fish_class(column.name, classes, 0) ? "true" : "false");
    json.raw(",").key("count").array(classes.count, [&](size_t c) { json.num(double(c)); });
    json.raw("}");
  });
}

// The arcs that produce the most smolts, by their row: at most kTopArcs,
// none without SMOLT or LENGTH.
std::vector<double> top_arcs(const ArcTable& arcs) {
  const ArcColumn* smolt = arcs.find("SMOLT");
  const ArcColumn* length = arcs.find("LENGTH");
  std::vector<double> top;
  // Either field missing gives an empty list, not an error.
  if (smolt == nullptr || length == nullptr) return top;
  std::vector<uint32_t> order(arcs.size());
  std::iota(order.begin(), order.end(), 0u);
  // A density times a length is a number of fish: 0.5 fish/m over 200 m makes 100 and ranks above
  // 2 fish/m over 30 m, which makes 60.
  auto produced = [&](uint32_t k) { return smolt->values[k] * length->values[k]; };
  // Limited to the number of arcs, so that the middle of the partial sort never lies beyond the
  // end.
  const size_t keep = std::min(kTopArcs, order.size());
  std::partial_sort(order.begin(), order.begin() + ptrdiff_t(keep), order.end(),
                    [&](uint32_t a, uint32_t b) {
                      // partial_sort is not stable, so equal products are ordered by row; without
                      // that, the same tables could give different lists.
                      return produced(a) > produced(b) || (produced(a) == produced(b) && a < b);
                    });
  for (size_t i = 0; i < keep; ++i) top.push_back(order[i]);
  return top;
}

// Each arc's name: that of its first line with one. The distinct names
// in the page data, and per arc VARINT(1 + which), 0 for none.
void append_names(const ReportInputs& inputs, Json& json, std::string& blobs) {
  const ArcTable& arcs = inputs.arcs;
  json.key("names");
  // Without a name field no names blob is written either, and the null tells the page so.
  if (inputs.name_field.empty()) {
    json.raw("null");
    return;
  }
  std::unordered_map<double, size_t> arc_of;
  arc_of.reserve(arcs.size());
  // The first row of an ARC_ID takes the name, as it also takes the lines in encode_lines.
  for (size_t k = 0; k < arcs.size(); ++k) arc_of.emplace(arcs.arc_id()[k], k);
  std::vector<uint64_t> which(arcs.size(), 0);
  std::vector<std::string> distinct;
  std::unordered_map<std::string, uint64_t> known;
  for (size_t line = 0; line < inputs.line_names.size(); ++line) {
    const std::string& name = inputs.line_names[line];
    const auto arc = arc_of.find(inputs.lines.arc_id[line]);
    // A number other than 0 means that an earlier line has named the arc. Lines without a name are
    // passed over, so a later line of the arc can still name it.
    if (name.empty() || arc == arc_of.end() || which[arc->second] != 0) continue;
    // Numbers start at 1 to keep 0 for no name, so number n is distinct[n - 1]. Arcs whose lines
    // are named Elk, nothing, Elk and Bear get 1, 0, 1, 2, with Elk and Bear as the distinct
    // names.
    const auto [at, added] = known.emplace(name, distinct.size() + 1);
    if (added) distinct.push_back(name);
    which[arc->second] = at->second;
  }
  std::string bytes;
  // One number per arc, the zeros included, since the page can tell whose name it is by position
  // alone.
  for (uint64_t w : which) append_varint(w, bytes);
  append_blob("names", bytes, blobs);
  json.raw("{").key("field").str(inputs.name_field).raw(",").key("values");
  json.array(distinct, [&](const std::string& name) { json.str(name); });
  json.raw("}");
}

// The per-arc results: their fields, the top arcs and the arcs' names.
void append_arcs(const ReportInputs& inputs, Json& json, std::string& blobs) {
  const ArcTable& arcs = inputs.arcs;
  json.key("arcs").raw("{").key("count").num(double(arcs.size())).raw(",");
  // The place of the ARC_ID column among the fields, not an id.
  json.key("id_field").num(double(arcs.arc_id_column)).raw(",");
  append_fields(arcs, json, blobs);
  json.raw(",").key("top").numbers(top_arcs(arcs));
  json.raw(",");
  append_names(inputs, json, blobs);
  json.raw("}");
}

// The map: the lines quantised on the grid, in a blob, and how to draw them.
void append_map(const ReportInputs& inputs, Json& json, std::string& blobs) {
  // Given the ARC_IDs in table order, so the blob holds one entry per arc in the same order as the
  // column blobs.
  const EncodedLines lines = encode_lines(inputs.lines, inputs.arcs.arc_id(), kGridMax);
  append_blob("lines", lines.bytes, blobs);
  json.key("map").raw("{").key("schematic").raw(inputs.schematic ? "true" : "false");
  json.raw(",").key("source").str(inputs.lines_source);
  // A grid step g along x lies at min_x + g * cell: with min_x 100 and cell 2, step 5 is at 110. y
  // goes the same way from min_y, with the same cell.
  json.raw(",").key("min_x").num(lines.min_x).raw(",").key("min_y").num(lines.min_y);
  json.raw(",").key("cell").num(lines.cell).raw(",").key("grid").num(double(kGridMax));
  json.raw(",")
      .key("lines")
      .num(double(lines.lines))
      .raw(",")
      .key("points")
      .num(double(lines.points));
  // Is 0 when the stream lines declare no coordinate system, so it must not be used as a divisor
  // or a scale without a test.
  json.raw(",").key("metres_per_unit").num(inputs.metres_per_unit);
  json.raw(",").key("projection").str(inputs.projection);
  json.raw(",").key("arcs_without_line").num(double(lines.arcs_without_line));
  json.raw(",").key("lines_without_arc").num(double(lines.lines_without_arc));
  // The colours of the classes, as the GeoPackage's styles have them.
  json.raw(",").key("palette").raw("[");
  for (size_t i = 0; i < std::size(kMapPalette); ++i) json.raw(i ? "," : "").str(kMapPalette[i]);
  json.raw("],").key("no_value").str(kNoValueColour).raw("}");
}

// The page: the template with its style, its data and blobs, and its
// script in place of its markers.
std::string fill_template(const std::string& data, const std::string& blobs) {
  std::string page;
  // Makes room for the whole page at once. sizeof gives the length of the texts, each with its
  // closing zero, as long as the assets are arrays and not pointers.
  page.reserve(data.size() + blobs.size() + sizeof kReportHtml + sizeof kChartMathJs +
               sizeof kReportJs + sizeof kReportCss);
  const std::string_view html = kReportHtml;
  size_t at = 0;
  // The template's markers, each on a line of its own, in this order.
  const std::pair<std::string_view, std::string_view> parts[] = {
      {"/*@STYLE@*/", kReportCss},
      {"<!--@DATA@-->", {}},
      {"/*@SCRIPT@*/", kReportJs},
  };
  for (const auto& [marker, text] : parts) {
    // Each search starts behind the marker before it, so the template must hold all three markers,
    // in the order of parts.
    const size_t found = html.find(marker, at);
    page.append(html.substr(at, found - at));
    // The data marker has no text of its own in parts: the JSON element and then the blobs go
    // here. They stand before the script in the page, so they are already parsed when a script at
    // the later marker runs.
    if (marker == "<!--@DATA@-->") {
      page += "<script type=\"application/json\" id=\"data\">";
      page += data;
      page += "</script>\n";
      page += blobs;
    } else {
      // Placed directly before kReportJs at the same marker, so its definitions come first.
      if (marker == "/*@SCRIPT@*/") page.append(kChartMathJs);
      page.append(text);
    }
    at = found + marker.size();
  }
  // What follows the last marker, down to the end of the template.
  page.append(html.substr(at));
  return page;
}

}  // namespace

std::string report_page(const ReportInputs& inputs) {
  std::string data;
  // Writes straight into data, which has to stay in place until the last call.
  Json json(data);
  std::string blobs;
  json.raw("{").key("sources").array(inputs.sources, [&](const auto& s) {
    json.raw("[").str(s.first).raw(",").str(s.second).raw("]");
  });
  json.raw(",");
  append_cycles(inputs.cycles, json);
  json.raw(",");
  append_arcs(inputs, json, blobs);
  json.raw(",");
  append_map(inputs, json, blobs);
  json.raw(",");
  append_sweep(inputs, json);
  json.raw(",");
  append_sensitivity(inputs, json);
  json.raw(",");
  append_risk(inputs, json);
  // Goes to data directly, not through json, and brings its own leading commas; a comma before
  // this call would make the JSON invalid.
  append_plan_json(inputs.plan, data);
  json.raw("}");
  return fill_template(data, blobs);
}
