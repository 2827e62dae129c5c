#include "netbuild/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <cpl_error.h>
#include <ogrsf_frmts.h>

#include "dbf/dbf_cursor.h"
#include "dbf/fitted_field.h"
#include "dbf/number_text.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "failure/number_in_message.h"
#include "network/channel.h"
#include "network/flow_direction.h"
#include "network/layer_error.h"
#include "network/network_builder.h"
#include "network/orientation.h"
#include "network/reach_keys.h"
#include "program/number_argument.h"
#include "program/program.h"
#include "streamlayer/elevation_model.h"
#include "streamlayer/line_file.h"
#include "streamlayer/line_layer.h"
#include "streamlayer/netbuild_usage.h"
#include "streamlayer/result_layers.h"
#include "streamlayer/staged_geopackage.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr size_t kShown = 3;     // examples of each finding in the report
constexpr size_t kShownIds = 5;  // ids of the lines of one example

// The first few ids of a finding's lines, and how many more there are.
std::string shown_lines(const Finding& finding, const std::vector<double>& ids) {
  Finding first = finding;
  if (first.features.size() > kShownIds) first.features.resize(kShownIds);
  std::string text = line_list(first, ids);
  if (finding.features.size() > kShownIds) {
    text += " and " + std::to_string(finding.features.size() - kShownIds) + " more";
  }
  return text;
}

// "free ends with another line within 1, 2, 5, 10, 20, 50 m: 3, 5, 9, 9, 10, 12 of 40".
std::string gap_line(const ToleranceHint& hint) {
  std::string steps, counts;
  for (int k = 0; k < kGapStepCount; ++k) {
    steps += std::string(k ? ", " : "") + number_in_message(kGapSteps[k]);
    counts += std::string(k ? ", " : "") + std::to_string(hint.within[k]);
  }
  return "free ends with another line within " + steps + " m: " + counts + " of " +
         std::to_string(hint.free_ends) + "\n";
}

std::string text_of(double value) { return number_in_message(value); }

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The node nearest to the point "X,Y" (in the layer's coordinates).
int32_t nearest_node(const std::string& text, const BuiltNetwork& net, const GroundMetric& metric) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) {
    throw program_failure{"outlet point \"" + text + "\" is not X,Y"};
  }
  const double x = number_argument(text.substr(0, comma), "outlet X");
  const double y = number_argument(text.substr(comma + 1), "outlet Y");
  int32_t best = -1;
  double best_distance = INFINITY;
  for (int32_t n = 0; n < net.node_count(); ++n) {
    const double d = metric.distance(x, y, net.node_x[size_t(n)], net.node_y[size_t(n)]);
    if (d < best_distance) best = n, best_distance = d;
  }
  return best;
}

// "the part of ARC_ID 4": a connected part named by its lowest line id.
std::vector<double> part_names(const BuiltNetwork& net, const ReachGraph& graph,
                               const NetworkParts& parts, const std::vector<double>& ids) {
  std::vector<double> name(size_t(parts.count), INFINITY);
  for (int32_t r = 0; r < graph.reach_count(); ++r) {
    double& n = name[size_t(parts.of_node[size_t(graph.from(r))])];
    n = std::min(n, ids[size_t(net.lines.feature[size_t(r)])]);
  }
  return name;
}

// Writes columns (one per field, one value per row) as the rows of a new
// table; NaN leaves a field blank. Fields are the usual ones widened to
// their values.
void write_columns(DBFTable& table, const std::vector<DBFFieldDesc>& usual,
                   const std::vector<const std::vector<double>*>& columns) {
  std::vector<DBFFieldDesc> fields;
  for (size_t f = 0; f < usual.size(); ++f) {
    FittedField fitted(usual[f]);
    for (double v : *columns[f]) fitted.fit(v);
    fields.push_back(fitted.field());
    table.add_field(fields.back());
  }
  DBFCursor cursor(table, 0);
  const size_t rows = columns.empty() ? 0 : columns[0]->size();
  for (size_t r = 0; r < rows; ++r) {
    cursor.append();
    char* record = cursor.record_for_update();
    record[0] = ' ';
    size_t offset = 1;
    for (size_t f = 0; f < fields.size(); ++f) {
      const double v = (*columns[f])[r];
      if (std::isnan(v)) {
        std::fill(record + offset, record + offset + fields[f].width, ' ');
      } else {
        format_number(v, fields[f].type, fields[f].width, fields[f].decimals, record + offset);
      }
      offset += size_t(fields[f].width);
    }
    cursor.next();
  }
  cursor.flush();
}

// The sources of a reach's slope, in the order they are taken.
enum SlopeSource { kSlopeField, kSlopeDem, kSlopeZ, kSlopeGiven, kSlopeSources };
const char* const kSlopeSourceNames[kSlopeSources] = {"", "the elevation model", "Z values", "-S"};

struct Channel {
  std::vector<double> slope, size[kChannelSizes], d50;
  int64_t clipped = 0;                      // slopes raised to the minimum
  int64_t slopes_from[kSlopeSources] = {};  // slopes given by each source
};

// A numeric field of the layer: per feature, NaN where it has no data.
struct FieldValues {
  const char* option;  // "-s"
  std::string name;
  std::vector<double> values;
  int64_t no_data = 0;  // features without a value: null, negative or a -n value
};

int run(const CommandLine& line) {
  CPLSetErrorHandler(CPLQuietErrorHandler);
  NetbuildSettings settings;
  const std::string settings_fault = read_netbuild_settings(line, &settings);
  if (!settings_fault.empty()) throw program_failure{settings_fault};
  const std::string lines_path = line.first("-l");
  const std::string topology_path = line.first("-t");
  const std::string geomorphology_path = line.first("-g");
  const std::string oriented_path = line.first("-o");
  const std::string findings_path = netbuild_option(line, "-f");
  const std::string dem_path = netbuild_option(line, "-e");
  const std::string coefficients_path = netbuild_option(line, "-c");
  std::vector<TablePath> inputs = netbuild_inputs(line);
  const std::vector<TablePath> results = netbuild_results(line);
  check_result_paths(inputs, results);
  // The layers are written as GeoPackages only, whatever the name says.
  for (const TablePath& result : results) {
    if (result.option != std::string("-o") && result.option != std::string("-f")) continue;
    const std::string extension = std::filesystem::path(result.path).extension().string();
    if (!extension.empty() && !is_geopackage_name(result.path)) {
      throw program_failure{result.option + std::string(" \"") + result.path +
                            "\": netbuild writes layers as GeoPackages only; name it with .gpkg"};
    }
  }

  const double tolerance = settings.tolerance;
  LineLayerRequest request;
  request.path = lines_path;
  request.layer = netbuild_option(line, "-y");
  request.id_field = netbuild_option(line, "-k");
  request.no_channel = netbuild_option(line, "-z");
  request.left_out = netbuild_option(line, "-w");
  request.metres_per_unit = settings.metres_per_unit;
  // netbuild's messages name the layer's inputs by its options.
  request.words.program = "netbuild";
  request.words.layer = "-y";
  request.words.metres_per_unit = "-u";
  request.words.id_field = "-k";
  request.words.number_fields = "the channel";
  request.words.no_channel = "-z";
  request.words.left_out = "-w";
  request.words.repeated_ids =
      "and ARC_IDs must be unique; leave out -k: ARC_ID is then each line's position in the "
      "layer from 1, and " +
      request.id_field + " is kept beside it on the oriented lines (-o)";
  // The numeric fields read per feature, in this order when given.
  const std::string area_field = line.has("-A") ? line.first("-A") : netbuild_option(line, "-L");
  const std::string slope_field = netbuild_option(line, "-s");
  const std::string d50_field = netbuild_option(line, "-D");
  for (const std::string* f : {&area_field, &slope_field, &d50_field})
    if (!f->empty()) request.number_fields.push_back(*f);
  ChannelCoefficients coefficients;
  if (!coefficients_path.empty()) coefficients = read_channel_coefficients(coefficients_path);

  const LineLayer layer(request);
  std::optional<ElevationModel> dem;
  if (!dem_path.empty()) dem.emplace(dem_path, layer.spatial_ref());
  // The same-file guard once more, over every file the layer and the
  // elevation model are read from (a shapefile's .dbf among them).
  for (const std::string& file : layer.files()) inputs.push_back({"-l", file});
  if (dem) {
    for (const std::string& file : dem->files()) inputs.push_back({"-e", file});
  }
  check_result_paths(inputs, results);
  const std::vector<double>& ids = layer.ids();
  if (slope_field.empty() && !dem && !layer.parts().has_z() && std::isnan(settings.slope)) {
    throw program_failure{"\"" + lines_path +
                          "\" gives no slope: name a slope field with -s, an elevation model "
                          "with -e, give lines with Z values, or one slope for every reach "
                          "with -S <slope>"};
  }
  // The fields, their values of no data (null, negative, a -n value) made
  // NaN; an infinite value is refused.
  std::vector<FieldValues> fields;
  size_t next_field = 0;
  auto take_field = [&](const char* option, const std::string& name) -> std::vector<double>* {
    if (name.empty()) return nullptr;
    FieldValues f{option, name, layer.numbers(next_field++)};
    for (size_t i = 0; i < f.values.size(); ++i) {
      if (std::isinf(f.values[i])) {
        throw program_failure{"the field \"" + name + "\" (" + option + ") of line " +
                              text_of(ids[i]) + " is " + text_of(f.values[i]) +
                              "; give a number, or a value of no data (-n)"};
      }
    }
    f.no_data = clear_no_data(f.values, settings.no_data);
    fields.push_back(std::move(f));
    return &fields.back().values;
  };
  fields.reserve(3);
  const std::vector<double>* area_of_feature = take_field(line.has("-A") ? "-A" : "-L", area_field);
  const std::vector<double>* slope_of_feature = take_field("-s", slope_field);
  const std::vector<double>* d50_of_feature = take_field("-D", d50_field);
  const GroundMetric& metric = layer.metric();

  const BuiltNetwork net = build_network(layer.parts(), metric, tolerance);
  if (net.reach_count() == 0) {
    throw program_failure{"\"" + lines_path + "\" holds no line of any length"};
  }
  const int32_t reaches = net.reach_count();
  const ReachGraph graph = digitised_graph(net);
  const NetworkParts parts = connected_parts(graph);
  const std::vector<double> length = reach_lengths(net, metric);
  for (int32_t r = 0; r < reaches; ++r) {
    if (!std::isfinite(length[size_t(r)])) {
      throw program_failure{
          "the line of ARC_ID " + text_of(ids[size_t(net.lines.feature[size_t(r)])]) + " of \"" +
          lines_path + "\" is too long to measure: its coordinates are too large"};
    }
  }
  auto per_reach = [&](const std::vector<double>& of_feature) {
    std::vector<double> v(static_cast<size_t>(reaches));
    for (int32_t r = 0; r < reaches; ++r)
      v[size_t(r)] = of_feature[size_t(net.lines.feature[size_t(r)])];
    return v;
  };

  std::vector<double> node_elevation;
  if (dem) {
    node_elevation.resize(size_t(net.node_count()));
    for (int32_t n = 0; n < net.node_count(); ++n) {
      const double z = dem->at(net.node_x[size_t(n)], net.node_y[size_t(n)]);
      if (std::isnan(z)) {
        throw program_failure{"the elevation model \"" + dem_path +
                              "\" gives no elevation at the line end " +
                              text_of(net.node_x[size_t(n)]) + "," +
                              text_of(net.node_y[size_t(n)]) + "; it must cover every line"};
      }
      node_elevation[size_t(n)] = z;
    }
  }

  // The outlets, and how they were chosen.
  std::vector<int32_t> outlets;
  std::string chosen;
  int64_t fallen_back = 0;     // parts given their outlet as digitised instead
  std::string fallback_parts;  // the first few of them
  if (line.has("-a") || line.has("-x")) {
    chosen = "named";
    if (line.has("-a")) {
      // Reaches by the id of their line, so that many outlets cost no scan each.
      std::vector<std::pair<double, int32_t>> by_id(static_cast<size_t>(reaches));
      for (int32_t r = 0; r < reaches; ++r)
        by_id[size_t(r)] = {ids[size_t(net.lines.feature[size_t(r)])], r};
      std::sort(by_id.begin(), by_id.end());
      for (const std::string& text : line.values("-a")) {
        const double id = number_argument(text, "outlet ARC_ID");
        auto it = std::lower_bound(by_id.begin(), by_id.end(), std::make_pair(id, int32_t{-1}));
        if (it == by_id.end() || it->first != id) {
          throw program_failure{"outlet ARC_ID " + text + " is not a line of \"" + lines_path +
                                "\""};
        }
        int32_t node = -1;
        for (; it != by_id.end() && it->first == id && node < 0; ++it)
          node = outlet_end(graph, it->second);
        if (node < 0) {
          throw program_failure{
              "outlet ARC_ID " + text +
              " is joined to other lines at both ends; name its outlet with -x X,Y"};
        }
        outlets.push_back(node);
      }
    }
    if (line.has("-x")) {
      for (const std::string& text : line.values("-x"))
        outlets.push_back(nearest_node(text, net, metric));
    }
  } else if (dem) {
    chosen = "lowest end of each part on the elevation model";
    outlets = lowest_outlets(graph, parts, node_elevation);
  } else if (line.has("-A")) {
    chosen = "free end of each part's reach of largest drainage area";
    outlets = largest_area_outlets(graph, parts, per_reach(*area_of_feature));
    // A part without a reach with an area and a free end: as digitised,
    // when that gives it one outlet.
    const std::vector<std::vector<int32_t>> sinks = digitised_sinks(graph, parts);
    const std::vector<double> names = part_names(net, graph, parts, ids);
    for (size_t p = 0; p < outlets.size(); ++p) {
      if (outlets[p] >= 0) continue;
      if (sinks[p].size() != 1) {
        throw program_failure{"the part of ARC_ID " + text_of(names[p]) +
                              " has no reach with a drainage area and a free end, and " +
                              std::to_string(sinks[p].size()) +
                              " outlets as digitised; name its outlet with -a or -x"};
      }
      outlets[p] = sinks[p][0];
      if (fallen_back++ < int64_t(kShown)) {
        fallback_parts +=
            std::string(fallback_parts.empty() ? "" : ", ") + "ARC_ID " + text_of(names[p]);
      }
    }
  } else {
    chosen = "as digitised";
    const std::vector<std::vector<int32_t>> sinks = digitised_sinks(graph, parts);
    const std::vector<double> names = part_names(net, graph, parts, ids);
    std::string unclear;
    int64_t count = 0;
    for (size_t p = 0; p < sinks.size(); ++p) {
      if (sinks[p].size() == 1) {
        outlets.push_back(sinks[p][0]);
        continue;
      }
      if (count++ < int64_t(kShown)) {
        unclear += std::string(unclear.empty() ? "" : ", ") + "ARC_ID " + text_of(names[p]) +
                   " with " + std::to_string(sinks[p].size());
      }
    }
    if (count > 0) {
      throw program_failure{"the direction is unclear: " + std::to_string(count) + " of " +
                            std::to_string(sinks.size()) +
                            " connected parts have not exactly one outlet as digitised (" +
                            unclear + (count > int64_t(kShown) ? ", ..." : "") +
                            "); name the outlets with -a or -x, or orient by -e <dem> or "
                            "-A <area field>"};
    }
  }
  const Orientation orientation = orient_from_outlets(graph, length, outlets);
  const std::vector<uint8_t>& flip = orientation.flip;
  const ReachKeys keys = reach_keys(net, flip, ids, length);

  // The channel. Each value is checked where it is made: one that no
  // result field holds (infinite, or too many digits) stops the run with
  // the reach and where the value came from.
  auto reach_name = [&](int32_t r) {
    const double line_id = ids[size_t(net.lines.feature[size_t(r)])];
    const double arc_id = keys.arc_id[size_t(r)];
    return "ARC_ID " + text_of(arc_id) +
           (arc_id == line_id ? std::string() : " (line " + text_of(line_id) + ")");
  };
  // from() tells where the value came from, asked only for a refusal.
  auto check_value = [&](const char* name, int decimals, int32_t r, double value, auto&& from) {
    if (std::isnan(value) || fits_result_field(value, decimals)) return;
    throw program_failure{
        std::string(name) + " of " + reach_name(r) + " is " + text_of(value) + " (" + from() +
        "); a result field holds values below 1e" +
        std::to_string(int(std::lround(std::log10(result_field_limit(decimals)))))};
  };
  Channel channel;
  channel.slope.assign(size_t(reaches), kNaN);
  // Where a slope came from, for the line that refuses it.
  auto slope_origin = [&](SlopeSource source) -> std::string {
    switch (source) {
      case kSlopeField:
        return "from the field \"" + slope_field + "\" (-s)";
      case kSlopeDem:
        return "from the elevation model \"" + dem_path + "\" at its ends";
      case kSlopeZ:
        return "from the Z values of its ends";
      default:
        return "from -S";
    }
  };
  for (int32_t r = 0; r < reaches; ++r) {
    const size_t i = size_t(r);
    double s = kNaN;
    SlopeSource source = kSlopeSources;
    if (slope_of_feature != nullptr) {
      s = (*slope_of_feature)[size_t(net.lines.feature[i])];
      source = kSlopeField;
    }
    const int32_t up = flip[i] ? net.to[i] : net.from[i], down = flip[i] ? net.from[i] : net.to[i];
    if (std::isnan(s) && length[i] > 0 && dem) {
      s = (node_elevation[size_t(up)] - node_elevation[size_t(down)]) / length[i];
      source = kSlopeDem;
    }
    if (std::isnan(s) && length[i] > 0 && net.lines.has_z()) {
      const size_t b = size_t(net.lines.begin(r)), e = size_t(net.lines.end(r) - 1);
      s = (flip[i] ? net.lines.z[e] - net.lines.z[b] : net.lines.z[b] - net.lines.z[e]) / length[i];
      if (std::isnan(s) && (std::isinf(net.lines.z[b]) || std::isinf(net.lines.z[e]))) {
        s = INFINITY;  // inf - inf: refused below as the infinity it comes from
      }
      source = kSlopeZ;
    }
    if (std::isnan(s) && !std::isnan(settings.slope)) {
      s = settings.slope;
      source = kSlopeGiven;
    }
    if (std::isnan(s)) {
      channel.slope[i] = s;
      continue;
    }
    ++channel.slopes_from[source];
    // Below the minimum, however far, a slope is raised to it; an infinite
    // one is refused whatever its sign.
    if (std::isinf(s) || (s > 0 && !fits_result_field(s, 6))) {
      check_value("SLOPE", 6, r, std::fabs(s), [&] { return slope_origin(source); });
    }
    if (s < coefficients.min_slope) {
      s = coefficients.min_slope;
      ++channel.clipped;
    }
    channel.slope[i] = s;
  }
  std::vector<double> area(size_t(reaches), kNaN);
  if (line.has("-A")) {
    area = per_reach(*area_of_feature);
  } else if (line.has("-L")) {
    // A feature's local area shared among its reaches by length.
    std::vector<double> feature_length(ids.size(), 0);
    for (int32_t r = 0; r < reaches; ++r)
      feature_length[size_t(net.lines.feature[size_t(r)])] += length[size_t(r)];
    std::vector<double> local(static_cast<size_t>(reaches));
    for (int32_t r = 0; r < reaches; ++r) {
      const size_t f = size_t(net.lines.feature[size_t(r)]);
      local[size_t(r)] = (*area_of_feature)[f] * length[size_t(r)] / feature_length[f];
    }
    area = accumulate_area(graph, flip, local);
  }
  const std::string coefficients_name = "\"" + coefficients_path + "\"";
  for (int k = 0; k < kChannelSizes; ++k) {
    channel.size[k].resize(static_cast<size_t>(reaches));
    for (int32_t r = 0; r < reaches; ++r) {
      // Lines of -z (lakes, reservoirs) lead fish through but hold no channel.
      if (layer.no_channel()[size_t(net.lines.feature[size_t(r)])]) {
        channel.size[k][size_t(r)] = 0;
        continue;
      }
      const double a = area[size_t(r)];
      const double v = hydraulic_geometry(coefficients.alpha[k], coefficients.beta[k], a);
      check_value(kChannelSizeNames[k], 3, r, v, [&] {
        return std::string(kChannelSizeNames[k]) + "_A " + text_of(coefficients.alpha[k]) +
               " and " + kChannelSizeNames[k] + "_B " + text_of(coefficients.beta[k]) + " of " +
               coefficients_name + " at a drainage area of " + text_of(a) + " km²";
      });
      channel.size[k][size_t(r)] = v;
    }
  }
  // D50 from its field, or where the field has none, estimated for the
  // threshold channel.
  channel.d50 = d50_of_feature != nullptr ? per_reach(*d50_of_feature)
                                          : std::vector<double>(size_t(reaches), kNaN);
  for (int32_t r = 0; r < reaches; ++r) {
    double& d50 = channel.d50[size_t(r)];
    if (!std::isnan(d50)) {
      check_value("D50", 2, r, d50, [&] { return "from the field \"" + d50_field + "\" (-D)"; });
      continue;
    }
    d50 = threshold_d50(channel.size[1][size_t(r)], channel.slope[size_t(r)], coefficients);
    check_value("D50", 2, r, d50, [&] {
      return "the threshold channel's, of BF_DEPTH " + text_of(channel.size[1][size_t(r)]) +
             " and SLOPE " + text_of(channel.slope[size_t(r)]);
    });
  }

  // The findings: the network's, then the flow's.
  std::vector<Finding> findings = net.findings;
  for (Finding& f : flow_findings(net, graph, flip, outlets)) findings.push_back(std::move(f));

  // The results, each written aside and put in place together.
  StagedGeoPackage oriented(oriented_path);
  std::vector<std::string> renamed;
  oriented.write([&](GDALDataset& dataset) {
    renamed = write_stream_lines(dataset, stem(oriented_path), layer, net, flip, keys);
  });
  std::optional<StagedGeoPackage> findings_layer;
  if (!findings_path.empty()) {
    findings_layer.emplace(findings_path);
    findings_layer->write([&](GDALDataset& dataset) {
      write_findings(dataset, stem(findings_path), layer, findings, ids);
    });
  }
  StagedTable topology(topology_path);
  write_columns(topology.table(),
                {{"ARC_ID", 'N', 9, 0},
                 {"FNODE_", 'N', 9, 0},
                 {"TNODE_", 'N', 9, 0},
                 {"LENGTH", 'N', 12, 3},
                 {"PARENT", 'N', 9, 0}},
                {&keys.arc_id, &keys.fnode, &keys.tnode, &keys.length, &keys.parent});
  StagedTable geomorphology(geomorphology_path);
  write_columns(geomorphology.table(),
                {{"ARC_ID", 'N', 9, 0},
                 {"LENGTH", 'N', 12, 3},
                 {"SLOPE", 'N', 10, 6},
                 {"BF_WIDTH", 'N', 10, 3},
                 {"BF_DEPTH", 'N', 10, 3},
                 {"SL_WIDTH", 'N', 10, 3},
                 {"SL_DEPTH", 'N', 10, 3},
                 {"WB_WIDTH", 'N', 10, 3},
                 {"WB_DEPTH", 'N', 10, 3},
                 {"D50", 'N', 10, 2},
                 {"PARENT", 'N', 9, 0}},
                {&keys.arc_id, &keys.length, &channel.slope, &channel.size[0], &channel.size[1],
                 &channel.size[2], &channel.size[3], &channel.size[4], &channel.size[5],
                 &channel.d50, &keys.parent});
  oriented.close();
  std::vector<ResultFile*> layers = {&oriented.file()};
  if (findings_layer) {
    findings_layer->close();
    layers.push_back(&findings_layer->file());
  }
  commit_all({&topology, &geomorphology}, layers);

  // The report.
  std::string report;
  report += "lines: " + std::to_string(layer.feature_count()) +
            ", reaches: " + std::to_string(reaches) +
            ", nodes: " + std::to_string(net.node_count()) +
            ", connected parts: " + std::to_string(parts.count) + "\n";
  if (line.has("-z") && !request.no_channel.empty()) {
    report += "lines kept without habitat (-z): " + std::to_string(layer.no_channel_count()) + "\n";
  }
  if (line.has("-w") && !request.left_out.empty()) {
    report += "lines left out (-w): " + std::to_string(layer.left_out_count()) + "\n";
  }
  if (!renamed.empty()) {
    std::string list;
    for (const std::string& r : renamed) list += (list.empty() ? "" : ", ") + r;
    report += "fields renamed in the oriented lines: " + list + "\n";
  }
  report += "outlets: " + std::to_string(outlets.size()) + " (" + chosen + ")\n";
  if (fallen_back > 0) {
    report +=
        "outlets as digitised, for parts without a reach with a drainage area and a free "
        "end: " +
        std::to_string(fallen_back) + " (the part of " + fallback_parts +
        (fallen_back > int64_t(kShown) ? ", ..." : "") + ")\n";
  }
  report += "reaches turned: " + std::to_string(orientation.flipped()) + " of " +
            std::to_string(reaches) + "\n";
  if (!orientation.unreached.empty()) {
    report += "reaches no outlet reaches: " + std::to_string(orientation.unreached.size()) +
              ", left as digitised\n";
  }
  report += "findings:\n";
  for (int k = 0; k < kFindingKinds; ++k) {
    std::string shown;
    size_t count = 0;
    for (const Finding& f : findings) {
      if (int(f.kind) != k) continue;
      if (count++ < kShown) {
        shown +=
            std::string(shown.empty() ? "" : "; ") + "lines " + shown_lines(f, ids) +
            (f.distance > 0 ? " at " + text_of(std::round(f.distance * 100) / 100) + " m" : "");
      }
    }
    if (count == 0) continue;
    report += "  " + std::string(finding_name(FindingKind(k))) + ": " + std::to_string(count) +
              " (" + shown + (count > kShown ? "; ..." : "") + ")\n";
  }
  const ToleranceHint hint = tolerance_hint(net);
  report += gap_line(hint);
  if (hint.suggested < 0) {
    report += "suggested tolerance: none (no gap of " + text_of(kGapSearchMetres) +
              " m or less joins two connected parts)\n";
  } else {
    report += "suggested tolerance: -d " + text_of(hint.suggested) +
              " (free ends joined: " + std::to_string(hint.suggested_joins) + "; connected parts " +
              std::to_string(hint.parts_now) + " -> " + std::to_string(hint.suggested_parts) +
              ")\n";
  }
  std::string blank;
  auto count_blank = [&](const char* name, const std::vector<double>& v) {
    const auto n = std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    if (n > 0) blank += std::string(blank.empty() ? "" : ", ") + name + " " + std::to_string(n);
  };
  count_blank("SLOPE", channel.slope);
  for (int k = 0; k < kChannelSizes; ++k) count_blank(kChannelSizeNames[k], channel.size[k]);
  count_blank("D50", channel.d50);
  if (!fields.empty()) {
    std::string no_data;
    for (const FieldValues& f : fields) {
      no_data += std::string(no_data.empty() ? "" : ", ") + f.option + " " + f.name + " " +
                 std::to_string(f.no_data);
    }
    report += "no data (null, negative or a -n value): " + no_data + "\n";
  }
  std::string sources;
  for (int k = 0; k < kSlopeSources; ++k) {
    if (channel.slopes_from[k] == 0) continue;
    sources += std::string(sources.empty() ? "" : ", ") +
               (k == kSlopeField ? slope_field : std::string(kSlopeSourceNames[k])) + " " +
               std::to_string(channel.slopes_from[k]);
  }
  report += "slopes from: " + (sources.empty() ? std::string("none") : sources) + "\n";
  report += "fields left blank: " + (blank.empty() ? std::string("none") : blank) + "\n";
  report += "slopes raised to the minimum " + text_of(coefficients.min_slope) + ": " +
            std::to_string(channel.clipped) + "\n";
  std::cout << report << std::flush;
  if (!std::cout) {
    throw program_failure{
        "the results are written, but not the report: standard output "
        "cannot be written"};
  }
  return 0;
}

}  // namespace

int netbuild_main(int argc, char** argv) {
  const ProgramInfo info{"netbuild", kNetbuildUsage, kNetbuildHelp, true, kNetbuildOptional};
  return run_program<stream_layer_error>(argc, argv, info, run);
}
