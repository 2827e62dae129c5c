// Part of streamlayer/, a library the tools share: stream layers made model networks.
// The two map layers netbuild writes into GeoPackages: the stream lines,
// each pointing downstream with its reach's keys and its feature's fields,
// and the findings as points.
#ifndef STREAMLAYER_RESULT_LAYERS_H_
#define STREAMLAYER_RESULT_LAYERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "network/finding.h"
#include "network/network_builder.h"
#include "network/reach_keys.h"
#include "streamlayer/line_layer.h"

class GDALDataset;

// Writes layer_name into dataset: one line per reach of network, its points
// reversed where flip is 1 (so that each runs downstream), with ARC_ID,
// PARENT, FNODE_, TNODE_, LENGTH (metres) and FEATURE_ID (the source
// feature's id as GDAL numbers it: from 0 in a shapefile, from 1 in a
// GeoPackage), then
// every field of the source feature whose name is not one of those, in the
// source's reference system; a field named as the layer's FID or geometry
// column (fid, geom, in any case) or as an earlier one is renamed
// (output_field_names, layer_reading.h). Returns the renamings ("fid as
// SRC_FID"). Raises stream_layer_error when GDAL cannot write it.
std::vector<std::string> write_stream_lines(GDALDataset& dataset, const std::string& layer_name,
                                            const LineLayer& source, const BuiltNetwork& network,
                                            const std::vector<uint8_t>& flip,
                                            const ReachKeys& keys);

// Writes layer_name into dataset: one point per finding, with WHAT (its
// name), LINES (the ids of the lines concerned, comma-separated) and
// DISTANCE (metres; null where it has none). ids: the id of each feature.
void write_findings(GDALDataset& dataset, const std::string& layer_name, const LineLayer& source,
                    const std::vector<Finding>& findings, const std::vector<double>& ids);

#endif  // STREAMLAYER_RESULT_LAYERS_H_
