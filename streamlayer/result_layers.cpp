/*
 * Turns a built network and its findings into two GDAL vector layers of a dataset the caller owns.
 * Both writers go the same way: create the layer, add its fields, then write the features inside
 * one transaction, reusing a single OGRFeature from row to row. Fields are set by position, so the
 * order in which they are created is part of the contract. A GDAL call whose result goes through
 * check ends the writing with an exception when it fails.
 */
#include "streamlayer/result_layers.h"

#include <cstdio>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "network/layer_error.h"
#include "streamlayer/layer_reading.h"

namespace {

// The reason appended is GDAL's last recorded error, so call this straight after the GDAL call it
// judges, before another one can replace the message.
void check(bool ok, const std::string& what) {
  if (!ok) throw stream_layer_error{"cannot write " + what + ": " + CPLGetLastErrorMsg()};
}

OGRLayer* create_layer(GDALDataset& dataset, const std::string& name,
                       const OGRSpatialReference* srs, OGRwkbGeometryType type) {
  OGRLayer* layer =
      dataset.CreateLayer(name.c_str(), const_cast<OGRSpatialReference*>(srs), type, nullptr);
  check(layer != nullptr, "the layer " + name);
  return layer;
}

void add_field(OGRLayer* layer, const char* name, OGRFieldType type) {
  OGRFieldDefn field(name, type);
  check(layer->CreateField(&field) == OGRERR_NONE, std::string("the field ") + name);
}

}  // namespace

std::vector<std::string> write_stream_lines(GDALDataset& dataset, const std::string& layer_name,
                                            const LineLayer& source, const BuiltNetwork& network,
                                            const std::vector<uint8_t>& flip,
                                            const ReachKeys& keys) {
  const bool z = network.lines.has_z();
  OGRLayer* layer =
      create_layer(dataset, layer_name, source.spatial_ref(), z ? wkbLineString25D : wkbLineString);
  // The order here fixes the positions 0 to 5 that the SetField calls below rely on; the first
  // four are the integer keys made by the loop.
  const char* const own[] = {"ARC_ID", "PARENT", "FNODE_", "TNODE_", "LENGTH", "FEATURE_ID"};
  for (int i = 0; i < 4; ++i) add_field(layer, own[i], OFTInteger64);
  add_field(layer, "LENGTH", OFTReal);
  add_field(layer, "FEATURE_ID", OFTInteger64);
  // The source's fields after these, those of the same name left out, and
  // those named as the layer's own columns renamed.
  const FeatureFields& fields = source.fields();
  const OGRFeatureDefn& from = fields.definition();
  // Maps a source field's index to its index in the new layer; -1 stays for a field that is left
  // out.
  std::vector<int> map(size_t(from.GetFieldCount()), -1);
  std::vector<int> kept;
  std::vector<std::string> names;
  for (int i = 0; i < from.GetFieldCount(); ++i) {
    bool clash = false;
    // EQUAL ignores case, so a source field "length" is dropped in favour of LENGTH too.
    for (const char* name : own) clash = clash || EQUAL(from.GetFieldDefn(i)->GetNameRef(), name);
    if (clash) continue;
    kept.push_back(i);
    names.push_back(from.GetFieldDefn(i)->GetNameRef());
  }
  std::vector<std::string> renamed;
  std::vector<std::string> reserved = {layer->GetFIDColumn(), layer->GetGeometryColumn()};
  for (const char* name : own) reserved.push_back(name);
  names = output_field_names(reserved, names, renamed);
  for (size_t k = 0; k < kept.size(); ++k) {
    OGRFieldDefn field(from.GetFieldDefn(kept[k]));
    field.SetName(names[k].c_str());
    check(layer->CreateField(&field) == OGRERR_NONE, "the field " + names[k]);
    // A new field goes last, so its index is the count less one: the first kept field gets 6,
    // after the six own columns.
    map[size_t(kept[k])] = layer->GetLayerDefn()->GetFieldCount() - 1;
  }

  check(layer->StartTransaction() == OGRERR_NONE, layer_name);
  OGRFeature out(layer->GetLayerDefn());
  for (int32_t reach = 0; reach < network.reach_count(); ++reach) {
    const size_t r = size_t(reach);
    const size_t feature = size_t(network.lines.feature[r]);
    fields.copy_to(feature, map, out);
    // CreateFeature stores the id it assigned in out; without this reset the next reach would ask
    // for the same id again.
    out.SetFID(OGRNullFID);
    out.SetField(0, GIntBig(keys.arc_id[r]));
    out.SetField(1, GIntBig(keys.parent[r]));
    out.SetField(2, GIntBig(keys.fnode[r]));
    out.SetField(3, GIntBig(keys.tnode[r]));
    out.SetField(4, keys.length[r]);
    if (fields.fid(feature) == OGRNullFID) {
      out.SetFieldNull(5);
    } else {
      out.SetField(5, GIntBig(fields.fid(feature)));
    }
    auto line = std::make_unique<OGRLineString>();
    const int64_t b = network.lines.begin(reach), e = network.lines.end(reach);
    line->setNumPoints(int(e - b));
    for (int64_t k = 0; k < e - b; ++k) {
      // With b = 10 and e = 14, a flipped reach reads points 13, 12, 11, 10, and an unflipped one
      // 10 to 13.
      const size_t i = size_t(flip[r] ? e - 1 - k : b + k);
      if (z) {
        line->setPoint(int(k), network.lines.x[i], network.lines.y[i], network.lines.z[i]);
      } else {
        line->setPoint(int(k), network.lines.x[i], network.lines.y[i]);
      }
    }
    // The feature takes ownership of the geometry, hence release().
    out.SetGeometryDirectly(line.release());
    check(layer->CreateFeature(&out) == OGRERR_NONE, layer_name);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, layer_name);
  return renamed;
}

void write_findings(GDALDataset& dataset, const std::string& layer_name, const LineLayer& source,
                    const std::vector<Finding>& findings, const std::vector<double>& ids) {
  OGRLayer* layer = create_layer(dataset, layer_name, source.spatial_ref(), wkbPoint);
  add_field(layer, "WHAT", OFTString);
  add_field(layer, "LINES", OFTString);
  add_field(layer, "DISTANCE", OFTReal);
  check(layer->StartTransaction() == OGRERR_NONE, layer_name);
  OGRFeature out(layer->GetLayerDefn());
  for (const Finding& finding : findings) {
    out.SetFID(OGRNullFID);
    out.SetField(0, finding_name(finding.kind));
    out.SetField(1, line_list(finding, ids).c_str());
    // A negative distance means there is none, as the -1 of a duplicate; 0 is a real distance and
    // is written.
    if (finding.distance >= 0) {
      out.SetField(2, finding.distance);
    } else {
      // Set explicitly, since out still holds the previous finding's distance.
      out.SetFieldNull(2);
    }
    out.SetGeometryDirectly(new OGRPoint(finding.x, finding.y));
    check(layer->CreateFeature(&out) == OGRERR_NONE, layer_name);
  }
  check(layer->CommitTransaction() == OGRERR_NONE, layer_name);
}
