/*
 * Reads stream lines from a shapefile through shapelib, and writes stream lines out as a
 * shapefile. The reader joins geometry to arcs by position: shape i takes its ARC_ID from record
 * i, and each usable part becomes a line. Writing goes in three steps that must keep their order:
 * create the result files, fill them, commit them. While they are filled, shapelib is given
 * invented names, and a map shared by all ShapefileResult objects, guarded by a mutex, leads its
 * opens to the files' descriptors.
 */
#include "shapes/shapefile.h"


#include <shapefil.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "failure/number_in_message.h"

namespace fs = std::filesystem;

namespace {

// shapelib reports some failures on standard error through its error hook;
// ours keeps quiet, and the caller's message says what failed.
void quiet(const char*) {}

SAHooks quiet_hooks() {
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.Error = quiet;
  return hooks;
}

// The closers let an early return or a throw release shapelib's handles. unique_ptr calls no
// deleter on null, so a failed open is not closed.
struct ShpCloser {
  void operator()(SHPInfo* handle) const { SHPClose(handle); }
};
struct DbfCloser {
  void operator()(DBFInfo* handle) const { DBFClose(handle); }
};
struct ObjectDestroyer {
  void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};
using ShpFile = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfFile = std::unique_ptr<DBFInfo, DbfCloser>;
using ShapeObject = std::unique_ptr<SHPObject, ObjectDestroyer>;

// path without a .shp, .shx or .dbf extension.
std::string base_of(const std::string& path) {
  const fs::path p(path);
  const std::string ext = p.extension().string();
  if (ext == ".shp" || ext == ".shx" || ext == ".dbf" || ext == ".SHP") {
    // "data/streams.shx" gives "data/streams", so a caller may name any one of the three files.
    return p.parent_path().empty() ? p.stem().string() : (p.parent_path() / p.stem()).string();
  }
  // Another extension counts as part of the name: "basin.v2" stays whole and leads to
  // "basin.v2.shp".
  return path;
}

bool is_polyline(int type) { return type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM; }

// The field named exactly ARC_ID, or -1.
int arc_id_field(DBFHandle dbf, DBFFieldType* type) {
  char name[XBASE_FLDNAME_LEN_READ + 1];
  for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
    int width = 0, decimals = 0;
    const DBFFieldType t = DBFGetFieldInfo(dbf, f, name, &width, &decimals);
    if (std::strcmp(name, "ARC_ID") == 0) {
      *type = t;
      return f;
    }
  }
  return -1;
}

}  // namespace

StreamLines read_stream_lines(const std::string& path) {
  const std::string base = base_of(path);
  SAHooks hooks = quiet_hooks();
  const ShpFile shp(SHPOpenLL((base + ".shp").c_str(), "rb", &hooks));
  if (!shp) throw shapefile_error("cannot read the stream lines \"" + base + ".shp\" (with its .shx)");
  const DbfFile dbf(DBFOpenLL((base + ".dbf").c_str(), "rb", &hooks));
  if (!dbf) throw shapefile_error("cannot read the attribute table \"" + base + ".dbf\" of the stream lines");

  int count = 0, type = 0;
  SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
  if (!is_polyline(type)) {
    throw shapefile_error("\"" + base + ".shp\" holds " + SHPTypeName(type) +
                          " shapes; stream lines must be polylines (Arc)");
  }
  DBFFieldType field_type = FTInvalid;
  const int field = arc_id_field(dbf.get(), &field_type);
  if (field < 0 || (field_type != FTInteger && field_type != FTDouble)) {
    throw shapefile_error("\"" + base + ".dbf\" has no numeric ARC_ID field to join the stream lines to the arcs");
  }
  // Shape i is looked up in record i, so each shape needs a record; surplus records are ignored.
  if (DBFGetRecordCount(dbf.get()) < count) {
    throw shapefile_error("\"" + base + ".dbf\" has fewer records than \"" + base + ".shp\" has shapes");
  }

  StreamLines lines;
  for (int i = 0; i < count; ++i) {
    const ShapeObject shape(SHPReadObject(shp.get(), i));
    if (!shape) throw shapefile_error("cannot read shape " + std::to_string(i) + " of \"" + base + ".shp\"");
    // A null shape is legal in a shapefile and has nothing to draw.
    if (shape->nSHPType == SHPT_NULL || shape->nVertices == 0) continue;
    // Without an ARC_ID the shape could not be joined to an arc.
    if (DBFIsAttributeNULL(dbf.get(), i, field)) continue;
    const double arc_id = DBFReadDoubleAttribute(dbf.get(), i, field);
    // A shape that lists no parts is read as a single part holding all its vertices.
    for (int part = 0; part < std::max(shape->nParts, 1); ++part) {
      const int begin = shape->nParts > 0 ? shape->panPartStart[part] : 0;
      // A part ends where the next begins, the last one at the final vertex: starts 0 and 5 of 8
      // vertices give 0 .. 4 and 5 .. 7, two lines with the same ARC_ID.
      const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
      // Keeps the loop below inside padfX and padfY when the part starts do not fit the vertex
      // count; empty parts are left out too.
      if (begin < 0 || end > shape->nVertices || begin >= end) continue;
      lines.begin_line(arc_id);
      for (int v = begin; v < end; ++v) {
        // An infinite or NaN coordinate has no place on a map.
        if (!std::isfinite(shape->padfX[v]) || !std::isfinite(shape->padfY[v])) {
          throw shapefile_error("shape " + std::to_string(i) + " (ARC_ID " +
                                number_in_message(arc_id) + ") of \"" +
                                base + ".shp\" has a point whose coordinates are not finite "
                                "numbers");
        }
        lines.add_point(shape->padfX[v], shape->padfY[v]);
      }
    }
  }
  return lines;
}

namespace {

// The results shapelib writes: the names it is given mapped to the
// descriptors of the results' temporary files, so that every open of a
// member, shapelib's reopenings included, goes to the file created for it.
std::mutex members_lock;
std::map<std::string, int> members;

// Takes the place of shapelib's own open. A name that is not in the map yields null, which
// shapelib treats as a failed open.
SAFile open_member(const char* name, const char* access) {
  int descriptor = -1;
  {
    std::lock_guard<std::mutex> guard(members_lock);
    const auto found = members.find(name);
    if (found == members.end()) return nullptr;
    descriptor = found->second;
  }
  // fdopen does not truncate, whatever its mode, so an open for writing has to empty the file
  // here.
  if (access[0] == 'w' && ftruncate(descriptor, 0) != 0) return nullptr;
  // Closing the stream closes its descriptor. The copy takes that close, and the original stays
  // open for its ResultFile.
  const int copy = dup(descriptor);
  if (copy < 0) return nullptr;
  std::FILE* file = fdopen(copy, "r+b");
  if (file == nullptr) {
    close(copy);
    return nullptr;
  }
  // Duplicated descriptors share one file offset, so a reopened member would otherwise start where
  // the last use stopped.
  std::fseek(file, 0, SEEK_SET);
  // The default hooks, which still do the reading, writing and closing, expect a FILE* behind an
  // SAFile.
  return reinterpret_cast<SAFile>(file);
}

// Nothing but the members is shapelib's to touch.
int remove_nothing(const char*) { return 0; }

// Writes the files at base; false when any write fails.
bool write_files(const std::string& base, const StreamLines& lines,
                 const std::vector<LineAttribute>& attributes) {
  SAHooks hooks = quiet_hooks();
  hooks.FOpen = open_member;
  hooks.Remove = remove_nothing;
  ShpFile shp(SHPCreateLL((base + ".shp").c_str(), SHPT_ARC, &hooks));
  DbfFile dbf(DBFCreateLL((base + ".dbf").c_str(), "LDID/87", &hooks));
  if (!shp || !dbf) return false;
  for (const LineAttribute& a : attributes) {
    // An attribute without decimals is stored as an integer field.
    const DBFFieldType type = a.decimals > 0 ? FTDouble : FTInteger;
    // Fields are numbered in the order they are added to the new table, so attribute f is field f
    // when the values are written below.
    if (DBFAddField(dbf.get(), a.name.c_str(), type, a.width, a.decimals) < 0) return false;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int n = int(lines.end(i) - lines.begin(i));
    const ShapeObject shape(SHPCreateSimpleObject(SHPT_ARC, n, lines.x().data() + lines.begin(i),
                                                  lines.y().data() + lines.begin(i), nullptr));
    // -1 appends, so line i becomes shape i and matches the record i written next.
    if (!shape || SHPWriteObject(shp.get(), -1, shape.get()) < 0) return false;
    for (size_t f = 0; f < attributes.size(); ++f) {
      // Each attribute must hold a value for every line, in line order.
      if (!DBFWriteDoubleAttribute(dbf.get(), int(i), int(f), attributes[f].values[i])) return false;
    }
  }
  // Closing writes the headers; shapelib reports no failure of it.
  shp.reset();
  dbf.reset();
  return true;
}

const char* const kExtensions[] = {".dbf", ".shx", ".shp"};

}  // namespace

std::vector<std::string> shapefile_members(const std::string& path) {
  const std::string base = base_of(path);
  return {base + ".shp", base + ".shx", base + ".dbf"};
}

// Creates all three files up front, so a place that cannot be written to is reported before any
// line is written. Errors with another cause pass through unchanged.
ShapefileResult::ShapefileResult(const std::string& path) : base_(base_of(path)) {
  try {
    for (const char* ext : kExtensions) files_.push_back(std::make_unique<ResultFile>(base_ + ext));
  } catch (const result_file_error& e) {
    if (e.cause() != result_file_error::cannot_create) throw;
    throw shapefile_error("cannot create the stream lines \"" + base_ + ".shp\"");
  }
}

ShapefileResult::~ShapefileResult() = default;

// The key contains this object's address, so results that exist at the same time do not collide in
// the shared map.
void ShapefileResult::write(const StreamLines& lines, const std::vector<LineAttribute>& attributes) {
  // Names of no file: shapelib's opens reach the members through the map.
  const std::string key = "shapefile-member-" + std::to_string(reinterpret_cast<uintptr_t>(this));
  {
    std::lock_guard<std::mutex> guard(members_lock);
    for (size_t i = 0; i < files_.size(); ++i) members[key + kExtensions[i]] = files_[i]->descriptor();
  }
  // Runs without the lock: open_member takes it for each lookup, and locking a std::mutex twice in
  // one thread is undefined.
  const bool written = write_files(key, lines, attributes);
  {
    // The names may go only now, when write_files has closed its handles and shapelib opens
    // nothing more under them.
    std::lock_guard<std::mutex> guard(members_lock);
    for (const char* ext : kExtensions) members.erase(key + ext);
  }
  if (!written) throw shapefile_error("cannot write the stream lines \"" + base_ + ".shp\"");
}

// The pointers are borrowed: the files still belong to this object and are valid only while it
// lives.
std::vector<ResultFile*> ShapefileResult::files() {
  std::vector<ResultFile*> files;
  for (const auto& file : files_) files.push_back(file.get());
  return files;
}

// Call after write() has succeeded. The message names the one file that could not be replaced,
// taken from the error.
void ShapefileResult::commit() {
  try {
    commit_results(files());
  } catch (const result_file_error& e) {
    throw shapefile_error("cannot replace \"" + e.path() + "\"");
  }
}

// If write() throws, commit() is never reached and result is destroyed uncommitted.
void write_stream_lines(const std::string& path, const StreamLines& lines,
                        const std::vector<LineAttribute>& attributes) {
  ShapefileResult result(path);
  result.write(lines, attributes);
  result.commit();
}
