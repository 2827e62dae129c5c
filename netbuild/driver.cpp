/*
 * Turns a layer of stream lines into an oriented network and writes it as two tables and one or
 * two GeoPackage layers, followed by a report on standard output. The run function drives a
 * one-way sequence: options are read and checked, the layer and an optional elevation model are
 * opened, reaches and nodes are built, outlets are chosen, the lines are oriented from them, and
 * keys and channel sizes are computed. Values are held per feature when they come from the layer
 * and per reach or per node once the network exists, so an index of one kind must not be used for
 * another. Refusals travel as exceptions, and the results are committed only after every one of
 * them has been written.
 */
#include "netbuild/driver.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <cpl_error.h>
#include <ogrsf_frmts.h>

#include "dbf/fitted_field.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "network/channel.h"
#include "network/channel_estimate.h"
#include "network/flow_direction.h"
#include "network/layer_error.h"
#include "network/netbuild_report.h"
#include "network/network_builder.h"
#include "network/orientation.h"
#include "network/outlets.h"
#include "network/reach_keys.h"
#include "program/number_argument.h"
#include "program/program.h"
#include "reachcap/records.h"
#include "spawnrun/records.h"
#include "streamlayer/elevation_model.h"
#include "streamlayer/line_file.h"
#include "streamlayer/line_layer.h"
#include "streamlayer/netbuild_usage.h"
#include "streamlayer/result_layers.h"
#include "streamlayer/staged_geopackage.h"

namespace {

std::string text_of(double value) { return number_in_message(value); }

// The file name without its folder and last extension, used to name the layer inside a GeoPackage:
// "out/net.gpkg" gives "net".
std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The layers are written as GeoPackages only, whatever the name says.
void check_layer_names(const NetbuildOptions& o) {
  for (const TablePath& result : o.results) {
    // Only the oriented lines (-o) and the findings (-f) are layers; other results pass unchecked.
    // Wrapping the literal in std::string makes this a comparison of text, not of pointers.
    if (result.option != std::string("-o") && result.option != std::string("-f")) continue;
    const std::string extension = std::filesystem::path(result.path).extension().string();
    // A name with no extension passes: "net" is accepted, while "net.shp" is refused when
    // is_geopackage_name does not take it.
    if (!extension.empty() && !is_geopackage_name(result.path)) {
      throw program_failure{result.option + std::string(" \"") + result.path +
                            "\": netbuild writes layers as GeoPackages only; name it with .gpkg"};
    }
  }
}

// Translates the options into what the layer reader needs. The reader gets the option names as
// words, so that its refusals can speak of netbuild's own options.
LineLayerRequest layer_request(const NetbuildOptions& o) {
  LineLayerRequest request;
  request.path = o.lines;
  request.layer = o.layer;
  request.id_field = o.id_field;
  request.no_channel = o.no_channel;
  request.left_out = o.left_out;
  request.metres_per_unit = o.settings.metres_per_unit;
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
  for (const std::string* f : {&o.area_field, &o.slope_field, &o.d50_field})
    if (!f->empty()) request.number_fields.push_back(*f);
  return request;
}

// The same-file guard once more, over every file the layer and the
// elevation model (when given) are read from (a shapefile's .dbf among
// them); and a slope from somewhere.
void check_inputs_read(NetbuildOptions& o, const LineLayer& layer, const ElevationModel* dem) {
  // The files actually read are known only once the layer and the model are open, so they join
  // o.inputs here, which is why o is not const. The check must still come before any result is
  // written, or a result could overwrite its own input.
  for (const std::string& file : layer.files()) o.inputs.push_back({"-l", file});
  if (dem) {
    for (const std::string& file : dem->files()) o.inputs.push_back({"-e", file});
  }
  check_result_paths(o.inputs, o.results);
  // A NaN in settings.slope stands for no -S given. Any one of the four sources is enough to go
  // on.
  if (o.slope_field.empty() && !dem && !layer.parts().has_z() && std::isnan(o.settings.slope)) {
    throw program_failure{"\"" + o.lines +
                          "\" gives no slope: name a slope field with -s, an elevation model "
                          "with -e, give lines with Z values, or one slope for every reach "
                          "with -S <slope>"};
  }
}

// The length of each reach in metres, each one finite.
std::vector<double> measured_lengths(const NetbuildOptions& o, const LineLayer& layer,
                                     const BuiltNetwork& net) {
  std::vector<double> length = reach_lengths(net, layer.metric());
  for (int32_t r = 0; r < net.reach_count(); ++r) {
    if (!std::isfinite(length[size_t(r)])) {
      // A reach is traced back to its line through net.lines.feature, because ids are held per
      // feature and lengths per reach.
      throw program_failure{"the line of ARC_ID " +
                            text_of(layer.ids()[size_t(net.lines.feature[size_t(r)])]) + " of \"" +
                            o.lines + "\" is too long to measure: its coordinates are too large"};
    }
  }
  return length;
}

// The numeric fields of the layer, per feature, their values of no data
// (null, negative, a -n value) made NaN; an infinite value is refused.
struct LayerFields {
  std::vector<double> area, slope, d50;  // empty for a field not given
  std::vector<FieldNoData> no_data;      // per field given, in that order
};
LayerFields layer_fields(const LineLayer& layer, const NetbuildOptions& o) {
  LayerFields fields;
  // Index of the next field among those requested. It advances only for a field that was given,
  // which keeps it in step with number_fields in layer_request.
  size_t next = 0;
  auto take = [&](const char* option, const std::string& name, std::vector<double>& values) {
    if (name.empty()) return;
    values = layer.numbers(next++);
    for (size_t i = 0; i < values.size(); ++i) {
      // Infinity is tested before the values of no data are cleared, so an infinite value is
      // refused even if -n names it. NaN passes this test.
      if (std::isinf(values[i])) {
        throw program_failure{"the field \"" + name + "\" (" + option + ") of line " +
                              text_of(layer.ids()[i]) + " is " + text_of(values[i]) +
                              "; give a number, or a value of no data (-n)"};
      }
    }
    fields.no_data.push_back({option, name, clear_no_data(values, o.settings.no_data)});
  };
  // These calls must stay in the order area, slope, d50: each takes the next column of the layer,
  // and a swap would silently load one field's numbers as another's.
  take(o.area_option.c_str(), o.area_field, fields.area);
  take("-s", o.slope_field, fields.slope);
  take("-D", o.d50_field, fields.d50);
  return fields;
}

// Which kind of area the field holds follows from the option that named it: -A gives drainage
// area, -L local area, and anything else means no area.
AreaSource area_source(const NetbuildOptions& o) {
  if (o.area_option == "-A") return AreaSource::kDrainage;
  return o.area_option == "-L" ? AreaSource::kLocal : AreaSource::kNone;
}

// The elevation of each node of net on the model, which must cover them all.
std::vector<double> node_elevations(ElevationModel& dem, const BuiltNetwork& net) {
  std::vector<double> elevation(size_t(net.node_count()));
  for (int32_t n = 0; n < net.node_count(); ++n) {
    const double x = net.node_x[size_t(n)], y = net.node_y[size_t(n)];
    elevation[size_t(n)] = dem.at(x, y);
    if (std::isnan(elevation[size_t(n)])) {
      throw program_failure{"the elevation model \"" + dem.path() +
                            "\" gives no elevation at the line end " + text_of(x) + "," +
                            text_of(y) + "; it must cover every line"};
    }
  }
  return elevation;
}

// The outlets named with -a (line ids) and -x ("X,Y"), read in that order
// up to the first text that is no id or point, whose refusal goes to
// *fault ("" when there is none). The outlets named before it are found
// first (outlets_of), as when they are taken one by one.
OutletRequest named_outlets(const NetbuildOptions& o, std::string* fault) {
  OutletRequest request;
  try {
    // number_argument runs before push_back, so a text it refuses leaves no entry behind. With -a
    // 12 -a abc, ids holds 12 alone, the refusal of "abc" becomes the fault, and the points of -x
    // are not read.
    for (const std::string& text : o.outlet_ids)
      request.ids.push_back({number_argument(text, "outlet ARC_ID"), text});
    for (const std::string& text : o.outlet_points) {
      // The split is at the first comma, so "3,4,5" gives X "3" and the text "4,5" for Y, which
      // number_argument has to judge.
      const size_t comma = text.find(',');
      if (comma == std::string::npos) {
        throw program_failure{"outlet point \"" + text + "\" is not X,Y"};
      }
      request.points.push_back({number_argument(text.substr(0, comma), "outlet X"),
                                number_argument(text.substr(comma + 1), "outlet Y")});
    }
  } catch (const program_failure& e) {
    // With nothing read before the bad text there is no earlier outlet to look up first, so the
    // refusal goes straight out.
    if (request.ids.empty() && request.points.empty()) throw;
    *fault = e.text;
  }
  return request;
}

// choose_outlets, its refusal completed with the options that put it right;
// then the refusal of a named outlet that could not be read (named_outlets).
ChosenOutlets outlets_of(const OutletNetwork& net, const OutletRequest& request,
                         const NetbuildOptions& o, const std::string& fault) {
  try {
    ChosenOutlets chosen = choose_outlets(net, request);
    // Thrown only after choose_outlets has accepted the outlets before it, so their refusal comes
    // first. It is a program_failure, which the handler below does not catch, so its text leaves
    // unchanged.
    if (!fault.empty()) throw program_failure{fault};
    return chosen;
  } catch (const outlet_error& e) {
    // Indexed by e.fault, so the entries must follow the order of the fault values in
    // outlet_error; a new fault value needs an entry here.
    static const char* const kRemedy[] = {
        "", "; name its outlet with -x X,Y", "; name its outlet with -a or -x",
        "; name the outlets with -a or -x, or orient by -e <dem> or -A <area field>"};
    const std::string where = e.fault == outlet_error::kNotALine ? " of \"" + o.lines + "\"" : "";
    throw program_failure{e.text + where + kRemedy[e.fault]};
  }
}

// How a refused channel value names the sources the options gave.
ChannelSourceNames source_names(const NetbuildOptions& o) {
  // The values fill ChannelSourceNames by position: slope field, elevation model, single slope,
  // d50 field, coefficients.
  return {"the field \"" + o.slope_field + "\" (-s)", "the elevation model \"" + o.dem + "\"", "-S",
          "the field \"" + o.d50_field + "\" (-D)", "\"" + o.coefficients + "\""};
}

// The fields of layout, each widened to the values of its column.
void add_fitted_fields(DBFTable& table, const std::vector<DBFFieldDesc>& layout,
                       const std::vector<const std::vector<double>*>& columns) {
  // Column f belongs to field f of the layout, so the caller must list the columns in layout
  // order. All values are fitted before the field is added, since the width has to suit the whole
  // column.
  for (size_t f = 0; f < layout.size(); ++f) {
    FittedField fitted(layout[f]);
    for (double v : *columns[f]) fitted.fit(v);
    table.add_field(fitted.field());
  }
}

// Writes the topology and geomorphology tables, the oriented lines and the
// findings, each aside, and puts them in place together. Returns the
// fields renamed in the oriented lines.
std::vector<std::string> write_results(const NetbuildOptions& o, const LineLayer& layer,
                                       const BuiltNetwork& net, const std::vector<uint8_t>& flip,
                                       const ReachKeys& keys, const ChannelEstimate& channel,
                                       const std::vector<Finding>& findings) {
  StagedGeoPackage oriented(o.oriented);
  std::vector<std::string> renamed;
  oriented.write([&](GDALDataset& dataset) {
    renamed = write_stream_lines(dataset, stem(o.oriented), layer, net, flip, keys);
  });
  // Stays empty when no findings file was asked for, and then adds nothing to the commit.
  std::optional<StagedGeoPackage> findings_layer;
  if (!o.findings.empty()) {
    findings_layer.emplace(o.findings);
    findings_layer->write([&](GDALDataset& dataset) {
      write_findings(dataset, stem(o.findings), layer, findings, layer.ids());
    });
  }
  StagedTable topology(o.topology);
  add_fitted_fields(topology.table(), topology_layout(true),
                    {&keys.arc_id, &keys.fnode, &keys.tnode, &keys.length, &keys.parent});
  // The typed view is bound after the fields have been added, because it works on the table's
  // columns. NaNField::kBlank sets how a NaN value is written in a number field.
  TypedTable<TopologyRecordWithParent> topology_rows(topology.table(), NaNField::kBlank);
  StagedTable geomorphology(o.geomorphology);
  add_fitted_fields(geomorphology.table(), geomorphology_layout(true),
                    {&keys.arc_id, &keys.length, &channel.slope, &channel.size[0], &channel.size[1],
                     &channel.size[2], &channel.size[3], &channel.size[4], &channel.size[5],
                     &channel.d50, &keys.parent});
  TypedTable<GeomorphologyRecordWithParent> geomorphology_rows(geomorphology.table(),
                                                               NaNField::kBlank);
  // Row r of both tables is reach r, so the two tables list the reaches in the same order.
  for (size_t r = 0; r < keys.arc_id.size(); ++r) {
    TopologyRecordWithParent t;
    t.ARC_ID = keys.arc_id[r], t.FNODE_ = keys.fnode[r], t.TNODE_ = keys.tnode[r];
    t.LENGTH = keys.length[r], t.PARENT = keys.parent[r];
    topology_rows.append(t);
  }
  topology_rows.flush();
  for (size_t r = 0; r < keys.arc_id.size(); ++r) {
    GeomorphologyRecordWithParent g;
    g.ARC_ID = keys.arc_id[r], g.LENGTH = keys.length[r], g.SLOPE = channel.slope[r];
    // The order of channel.size is bankfull width and depth, then the SL pair, then the WB pair,
    // as in the column list above; both places must agree.
    g.BF_WIDTH = channel.size[0][r], g.BF_DEPTH = channel.size[1][r];
    g.SL_WIDTH = channel.size[2][r], g.SL_DEPTH = channel.size[3][r];
    g.WB_WIDTH = channel.size[4][r], g.WB_DEPTH = channel.size[5][r];
    g.D50 = channel.d50[r], g.PARENT = keys.parent[r];
    geomorphology_rows.append(g);
  }
  geomorphology_rows.flush();
  oriented.close();
  // These pointers refer to objects local to this function, which stay alive through the commit.
  std::vector<ResultFile*> layers = {&oriented.file()};
  if (findings_layer) {
    findings_layer->close();
    layers.push_back(&findings_layer->file());
  }
  // Everything is flushed or closed by now. An exception before this line skips the commit
  // altogether.
  commit_all({&topology, &geomorphology}, layers);
  return renamed;
}

int run(const CommandLine& line) {
  // Silences GDAL's own error printing, so that a failure reaches the user through the program's
  // message instead.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  NetbuildOptions o;
  const std::string fault = read_netbuild_options(line, &o);
  if (!fault.empty()) throw program_failure{fault};
  // Checked on the names alone before any input is opened; check_inputs_read repeats it once the
  // full list of files is known.
  check_result_paths(o.inputs, o.results);
  check_layer_names(o);
  ChannelCoefficients coefficients;
  if (!o.coefficients.empty()) coefficients = read_channel_coefficients(o.coefficients);

  const LineLayer layer(layer_request(o));
  std::optional<ElevationModel> dem;
  if (!o.dem.empty()) dem.emplace(o.dem, layer.spatial_ref());
  check_inputs_read(o, layer, dem ? &*dem : nullptr);
  const std::vector<double>& ids = layer.ids();
  LayerFields fields = layer_fields(layer, o);

  const BuiltNetwork net = build_network(layer.parts(), layer.metric(), o.settings.tolerance);
  if (net.reach_count() == 0)
    throw program_failure{"\"" + o.lines + "\" holds no line of any length"};
  const ReachGraph graph = digitised_graph(net);
  const NetworkParts parts = connected_parts(graph);
  const std::vector<double> length = measured_lengths(o, layer, net);
  std::vector<double> node_elevation;
  if (dem) node_elevation = node_elevations(*dem, net);

  std::string outlet_fault;
  OutletRequest request = named_outlets(o, &outlet_fault);
  // The request holds pointers to node_elevation and area, so both vectors must outlive
  // outlets_of. A pointer left unset tells that no such data was given.
  if (dem) request.node_elevation = &node_elevation;
  // Only a drainage area is spread from features to reaches for choosing outlets; a local area
  // goes to estimate_channel alone.
  const std::vector<double> area =
      area_source(o) == AreaSource::kDrainage ? per_reach(net, fields.area) : std::vector<double>();
  if (area_source(o) == AreaSource::kDrainage) request.area = &area;
  const ChosenOutlets outlets =
      outlets_of({net, graph, parts, ids, layer.metric()}, request, o, outlet_fault);
  const Orientation orientation = orient_from_outlets(graph, length, outlets.nodes);
  const ReachKeys keys = reach_keys(net, orientation.flip, ids, length);
  const ChannelEstimate channel = estimate_channel(
      {net, graph, orientation.flip, length, ids, keys.arc_id, layer.no_channel(),
       std::move(fields.slope), area_source(o), std::move(fields.area), std::move(fields.d50),
       dem ? &node_elevation : nullptr, o.settings.slope, coefficients, source_names(o)});

  // The findings: the network's, then the flow's.
  std::vector<Finding> findings = net.findings;
  for (Finding& f : flow_findings(net, graph, orientation.flip, outlets.nodes))
    findings.push_back(std::move(f));
  NetbuildCounts counts;
  counts.renamed = write_results(o, layer, net, orientation.flip, keys, channel, findings);

  counts.lines = layer.feature_count(), counts.reaches = net.reach_count();
  counts.nodes = net.node_count(), counts.parts = parts.count;
  // Set only when the option was given, so the report can tell "not asked for" from a count of
  // zero.
  if (!o.no_channel.empty()) counts.no_channel = layer.no_channel_count();
  if (!o.left_out.empty()) counts.left_out = layer.left_out_count();
  // The counts point at locals of this function, so the report has to be made before it returns.
  counts.outlets = &outlets;
  counts.turned = orientation.flipped(), counts.unreached = int64_t(orientation.unreached.size());
  counts.findings = &findings, counts.ids = &ids, counts.hint = tolerance_hint(net);
  counts.no_data = fields.no_data, counts.slope_field = o.slope_field;
  counts.channel = &channel, counts.min_slope = coefficients.min_slope;
  std::cout << netbuild_report(counts) << std::flush;
  // The flush above forces the text out, so a full disk or closed pipe shows here. The results are
  // already in place and stay there, though the run ends as a failure.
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
