#include "checks/input_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "failure/printable.h"

namespace {

using namespace dbf_format;

uint32_t get(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::string lower(std::string text) {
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

}  // namespace

void show_progress(const std::string& table, int64_t done, int64_t total) {
  if (!on_terminal() || total < 0x10000) return;
  std::fprintf(stderr, "\r%s: %d%%", printable(table).c_str(), int(done * 100 / total));
  std::fflush(stderr);
  progress_shown = true;
}

void end_progress() {
  if (!progress_shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  progress_shown = false;
}

std::string record_label(int32_t index) { return "record " + std::to_string(int64_t(index) + 1); }

std::string unreadable_reason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "does not exist";
    return std::string("cannot be reached: ") + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a folder, not a table";
  std::ifstream in(path, std::ios_base::binary);
  if (!in) return std::string("may not be read: ") + std::strerror(errno);
  std::vector<unsigned char> head(kHeaderSize);
  in.read(reinterpret_cast<char*>(head.data()), kHeaderSize);
  const int64_t got = in.gcount();
  const int64_t size = int64_t(st.st_size);
  // The record count and the two lengths end at byte 12.
  if (got < 12) return "is too short for a dBase header (" + std::to_string(size) + " bytes)";
  // dBase level 7: 48-byte field descriptors from offset 68.
  if ((head[0] & 0x07) == 4) return "is a dBase 7 table, which the programs do not read";
  const int32_t count = int32_t(get(&head[4], 4));
  const uint32_t header_length = get(&head[8], 2);
  const uint32_t record_length = get(&head[10], 2);
  if (count < 0) return "has a negative record count in its header";
  if (header_length < uint32_t(kHeaderSize)) {
    return "has a header length of " + std::to_string(header_length) +
           ", below the 32 bytes of a dBase header";
  }
  const int n = int(header_length) / kDescriptorSize - 1;
  std::vector<unsigned char> descriptors(size_t(n > 0 ? n : 0) * kDescriptorSize);
  if (n > 0) {
    if (got < kHeaderSize) return "ends inside its header";
    in.read(reinterpret_cast<char*>(descriptors.data()), std::streamsize(descriptors.size()));
    if (in.gcount() < (n - 1) * kDescriptorSize + 18) return "ends inside its field descriptors";
  }
  int64_t widths = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char* d = descriptors.data() + i * kDescriptorSize;
    if (d[0] == uint8_t(kTerminator)) break;
    widths += d[16];
  }
  if (record_length < 1 + widths) {
    return "has fields that do not fit its record length (the fields need " +
           std::to_string(1 + widths) + " bytes, a record holds " + std::to_string(record_length) +
           ")";
  }
  if (size < int64_t(header_length)) return "is shorter than its own header";
  if (count > 0 && record_length > 0) {
    const int64_t held = (size - int64_t(header_length)) / record_length;
    if (held < count) {
      return "holds " + std::to_string(held) + " of the " + std::to_string(count) +
             " records its header counts (the file was cut short)";
    }
  }
  return "";
}

std::unique_ptr<DBFTable> open_input(const InputTable& input, Report& report) {
  std::unique_ptr<DBFTable> table;
  try {
    table = std::make_unique<DBFTable>(input.path, read_only);
  } catch (const DBFException& e) {
    // The table library has refused it; say why in plain words.
    const std::string reason = unreadable_reason(input.path);
    report.add(Finding{Level::kError, input.name() + ": the table " +
                                          (reason.empty() ? "cannot be read" : reason) + "; " +
                                          input.program + " stops with \"" + e.message() + "\""});
    return nullptr;
  }
  // What the library opens but the program does not read through: records
  // the file does not hold. (The library refuses a dBase 7 table itself.)
  if (table->record_count() > 0 && table->record_length() > 0) {
    struct stat st;
    const int64_t size = ::stat(input.path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
    const int64_t held =
        std::max<int64_t>(0, size - table->header_length()) / table->record_length();
    if (held < table->record_count()) {
      const std::string reason = "holds " + std::to_string(held) + " of the " +
                                 std::to_string(table->record_count()) +
                                 " records its header counts (the file was cut short)";
      const table_io_error stops("read record " + std::to_string(held) + " of", input.path);
      report.add(Finding{Level::kError, input.name() + ": the table " + reason + "; " +
                                            input.program + " stops with \"" + stops.message() +
                                            "\""});
      return nullptr;
    }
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
          other_case == nullptr && s.name == "ARC_ID" ? likely_key(table) : nullptr;
      missing.push_back(s.name + (other_case ? " (there is " + quoted(other_case->name) +
                                                   ": names are case-sensitive)"
                                  : key ? " (there is " + quoted(key->name) +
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
  const std::string effect = "; " + input.program + " stops with \"" + stops + "\"";
  auto join = [](const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
  };
  if (!missing.empty()) {
    report.add(Finding{Level::kError, input.name() + ": missing field" +
                                          (missing.size() > 1 ? "s " : " ") + join(missing) +
                                          effect});
  }
  if (!wrong_type.empty()) {
    report.add(Finding{Level::kError, input.name() + ": field " + join(wrong_type) + effect});
  }
  return false;
}
