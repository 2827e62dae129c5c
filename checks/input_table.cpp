#include "checks/input_table.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "failure/printable.h"
#include "failure/quoted.h"
#include "progress/progress_lines.h"

namespace {

std::string lower(std::string text) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 may have.
  for (char& ch : text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace

namespace {

bool on_terminal() {
  static const bool tty = ::isatty(STDERR_FILENO) == 1;
  return tty;
}

bool progress_shown = false;
// Whether a progress line (--progress) was printed for the table being read.
bool lines_shown = false;

}  // namespace

void show_progress(const std::string& table, int64_t done, int64_t total) {
  if (total < 0x10000) return;
  progress_line(done, total);
  lines_shown = progress_lines_asked();
  if (!on_terminal()) return;
  std::fprintf(stderr, "\r%s: %d%%", printable(table).c_str(), int(done * 100 / total));
  std::fflush(stderr);
  progress_shown = true;
}

void end_progress() {
  if (lines_shown) progress_line(1, 1);
  lines_shown = false;
  if (!progress_shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  progress_shown = false;
}

// Widened before adding 1, so the largest int32_t index does not overflow.
std::string record_label(int32_t index) { return "record " + std::to_string(int64_t(index) + 1); }

std::unique_ptr<DBFTable> open_input(const InputTable& input, Report& report) {
  std::unique_ptr<DBFTable> table;
  try {
    table = std::make_unique<DBFTable>(input.path, read_only);
    // What the library opens but the program does not read through: records
    // the file does not hold. The program stops at the first of them.
    const int64_t missing = table->first_missing_record();
    if (missing >= 0) {
      DBFCursor first_missing(*table, missing);
      first_missing.record();  // raises the program's failure
    }
  } catch (const DBFException& e) {
    // The table library has refused it and says why.
    report.add(Finding{Level::kError, input.name() + ": the table " +
                                          (e.reason().empty() ? "cannot be read" : e.reason()) +
                                          "; " + input.program + " stops with " +
                                          quoted(e.message())});
    return nullptr;
  }
  return table;
}

namespace {

// A numeric field whose name says it may identify the arcs: COMID, OBJECTID,
// a name ending in _ID, or an ARC/INFO coverage's own "<COVER>_" (not its
// node and polygon fields). The first in table order, or null.
const DBFFieldDesc* likely_key(const DBFTable& table) {
  for (const DBFFieldDesc& f : table.fields()) {
    if (f.type != 'N' && f.type != 'F') continue;
    const std::string name = lower(f.name);
    // The size test keeps a bare "_" from counting as a coverage's own number, just as a bare
    // "_id" fails the next one.
    const bool coverage_id = name.size() > 1 && name.back() == '_' && name != "fnode_" &&
                             name != "tnode_" && name != "lpoly_" && name != "rpoly_";
    const bool ends_id = name.size() > 3 && name.compare(name.size() - 3, 3, "_id") == 0;
    if (name == "comid" || name == "objectid" || ends_id || coverage_id) return &f;
  }
  return nullptr;
}

}  // namespace

bool check_fields(const InputTable& input, const DBFTable& table, const RecordSchema& schema,
                  Report& report) {
  // A table that the schema wants nodes of but that has neither in any case
  // (a stream layer's own table) is no topology table: netbuild makes one.
  auto has_field = [&](const std::string& name) {
    for (const DBFFieldDesc& f : table.fields()) {
      if (lower(f.name) == lower(name)) return true;
    }
    return false;
  };
  auto wants_field = [&](const std::string& name) {
    for (const SchemaField& s : schema.fields()) {
      if (s.name == name) return true;
    }
    return false;
  };
  const bool no_topology = wants_field("FNODE_") && wants_field("TNODE_") &&
                           (!has_field("FNODE_") || !has_field("TNODE_"));
  std::vector<std::string> missing, wrong_type;
  for (const SchemaField& s : schema.fields()) {
    const DBFFieldDesc* exact = nullptr;
    const DBFFieldDesc* other_case = nullptr;
    for (const DBFFieldDesc& f : table.fields()) {
      if (f.name == s.name) {
        exact = &f;
        break;
      }
      if (other_case == nullptr && lower(f.name) == lower(s.name)) other_case = &f;
    }
    if (exact == nullptr) {
      const DBFFieldDesc* key =
          other_case == nullptr && s.name == "ARC_ID" && !no_topology ? likely_key(table) : nullptr;
      missing.push_back(s.name + (other_case ? " (there is " + quoted_bytes(other_case->name) +
                                                   ": names are case-sensitive)"
                                  : key ? " (there is " + quoted_bytes(key->name) +
                                              ", which looks like a key: add ARC_ID as a copy "
                                              "of it with QGIS's field calculator or one ogr2ogr "
                                              "-sql line, as the README shows)"
                                        : ""));
      continue;
    }
    const bool fits =
        s.kind == kTextKind ? exact->type == 'C' : exact->type == 'N' || exact->type == 'F';
    if (!fits) {
      wrong_type.push_back(s.name + " is of type " + std::string(1, exact->type) + ", not " +
                           (s.kind == kTextKind ? "C (text)" : "N or F (number)"));
    }
  }
  if (missing.empty() && wrong_type.empty()) return true;
  // What the program will print: the binding's own failure.
  std::string stops;
  try {
    RecordBinding::bind(schema, table);
  } catch (const DBFException& e) {
    stops = e.message();
    for (char& ch : stops) {
      if (ch == '\n') ch = ' ';
    }
  }
  const std::string effect = "; " + input.program + " stops with " + quoted(stops);
  auto join = [](const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
  };
  if (!missing.empty()) {
    std::string remedy;
    if (no_topology) {
      const DBFFieldDesc* key = likely_key(table);
      remedy = "; " + input.path +
               " is no topology table: to make one from a stream layer, run "
               "netbuild" +
               (key ? " (-k " + key->name + " keeps the layer's ids)" : std::string());
    }
    report.add(Finding{Level::kError, input.name() + ": missing field" +
                                          (missing.size() > 1 ? "s " : " ") + join(missing) +
                                          effect + remedy});
  }
  if (!wrong_type.empty()) {
    report.add(Finding{Level::kError, input.name() + ": field " + join(wrong_type) + effect});
  }
  return false;
}
