#include "dbf/dbf_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf/descriptor_io.h"

namespace {

using namespace dbf_format;

uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

int32_t get32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

void put16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}

void put32(char* p, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = char((u >> (8 * i)) & 0xFF);
}

// The name stored in an 11-byte descriptor slot.
std::string read_name(const unsigned char* p) {
  size_t n = 0;
  while (n < kNameSize && p[n] != 0) ++n;
  std::string name(reinterpret_cast<const char*>(p), n);
  size_t end = name.find_last_not_of(' ');
  // A name of blanks only stays as it is.
  if (end != std::string::npos) name.erase(end + 1);
  return name;
}

// Why a file could not be opened as a table, from the open's errno.
std::string open_reason(int cause) {
  switch (cause) {
    case ENOENT:
      return "does not exist";
    case EISDIR:
      return "is a folder, not a table";
    case EACCES:
    case EPERM:
      return "may not be read: " + std::string(std::strerror(cause));
    default:
      return "cannot be opened: " + std::string(std::strerror(cause));
  }
}

// Whether the bytes read from the start of a file look like the first line
// of a text table: no control characters but tabs and line ends, and a
// separator (comma, semicolon or tab) before the first line end.
bool looks_like_text_table(const unsigned char* bytes, int64_t size) {
  bool separator = false;
  for (int64_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c == '\n' || c == '\r') return separator;
    if (c == ',' || c == ';' || c == '\t')
      separator = true;
    else if (c < 0x20 || c == 0x7F)
      return false;
  }
  return separator;
}

// Raises table_creation_error for the table at shown, open as descriptor,
// whose header cannot be read: for a folder, an empty file, a text table
// or a shapefile's shapes, that is the reason; otherwise structural, the
// fault found in the header.
[[noreturn]] void refuse(int descriptor, const std::string& shown, std::ios_base::openmode mode,
                         std::string structural) {
  struct stat status;
  if (fstat(descriptor, &status) == 0) {
    if (S_ISDIR(status.st_mode))
      throw table_creation_error(shown, mode, "is a folder, not a table");
    if (S_ISREG(status.st_mode) && status.st_size == 0)
      throw table_creation_error(shown, mode, "is an empty file");
  }
  unsigned char head[512];
  const int64_t got = read_at(descriptor, head, sizeof head, 0);
  // A shapefile's main file and index begin with the big-endian code 9994.
  if (got >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 0x27 && head[3] == 0x0A) {
    throw table_creation_error(
        shown, mode, "holds a shapefile's shapes, not its table: name the .dbf file beside it");
  }
  if (got > 0 && looks_like_text_table(head, got)) {
    throw table_creation_error(shown, mode,
                               "is a CSV file, not a dBase table: make one with dbfmake");
  }
  throw table_creation_error(shown, mode, std::move(structural));
}

// The reason for a file that begins with the 16 bytes of an SQLite
// database, "" for any other. Read as a dBase header these bytes claim
// 1,713,399,156 records of 24,941 bytes each, so no table that can be read
// whole begins so. A GeoPackage is an SQLite database whose application id
// (4 bytes big-endian at offset 68) is "GPKG", or "GP10" / "GP11" in the
// versions before 1.2.
std::string sqlite_reason(int descriptor, const unsigned char* head, int64_t got) {
  static const char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
  if (got < 16 || std::memcmp(head, kMagic, sizeof kMagic) != 0) return "";
  char id[4] = {};
  const bool geopackage = read_at(descriptor, id, sizeof id, 68) == 4 &&
                          (std::memcmp(id, "GPKG", 4) == 0 || std::memcmp(id, "GP10", 4) == 0 ||
                           std::memcmp(id, "GP11", 4) == 0);
  return geopackage ? "is a GeoPackage, not a dBase table: netbuild reads stream layers"
                    : "is an SQLite database, not a dBase table";
}

}  // namespace

DBFTable::DBFTable(std::string path, std::ios_base::openmode mode, std::string shown_as)
    : path_(std::move(path)),
      shown_as_(shown_as.empty() ? path_ : std::move(shown_as)),
      mode_(mode) {
  int flags = (mode_ & std::ios_base::out) ? O_RDWR : O_RDONLY;
  if (mode_ & std::ios_base::trunc) flags |= O_CREAT | O_TRUNC;
  do {
    descriptor_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw table_creation_error(shown_as_, mode_, open_reason(errno));
  owns_descriptor_ = true;
  try {
    start();
  } catch (...) {
    ::close(descriptor_);
    throw;
  }
}

DBFTable::DBFTable(int descriptor, std::string path, std::ios_base::openmode mode,
                   std::string shown_as)
    : path_(std::move(path)),
      descriptor_(descriptor),
      shown_as_(shown_as.empty() ? path_ : std::move(shown_as)),
      mode_(mode) {
  if (mode_ & std::ios_base::trunc) {
    // A device written in place cannot be cut; a file must be.
    struct stat status;
    if (fstat(descriptor_, &status) != 0 ||
        (S_ISREG(status.st_mode) && ftruncate(descriptor_, 0) != 0))
      throw table_creation_error(shown_as_, mode_,
                                 "cannot be emptied: " + std::string(std::strerror(errno)));
  }
  start();
}

void DBFTable::start() {
  if (mode_ & std::ios_base::trunc) {
    header_length_ = kHeaderSize + 1;
    record_length_ = 1;
    header_dirty_ = true;
  } else {
    read_header();
  }
}

void DBFTable::read_header() {
  // The fixed header: only the first 12 bytes must be there.
  unsigned char header[kHeaderSize] = {};
  const int64_t got = read_at(descriptor_, header, kHeaderSize, 0);
  if (got < 12) {
    refuse(descriptor_, shown_as_, mode_,
           "is too short for a dBase header (" + std::to_string(got < 0 ? 0 : got) + " bytes)");
  }
  const std::string sqlite = sqlite_reason(descriptor_, header, got);
  if (!sqlite.empty()) throw table_creation_error(shown_as_, mode_, sqlite);
  // dBase 7 descriptors are 48 bytes from offset 68: read as these, every
  // name and value would be garbage.
  if ((header[0] & kLevelMask) == kLevel7) {
    refuse(descriptor_, shown_as_, mode_, "is a dBase 7 table, which the programs do not read");
  }
  record_count_ = get32(header + 4);
  header_length_ = get16(header + 8);
  record_length_ = get16(header + 10);
  if (record_count_ < 0) {
    refuse(descriptor_, shown_as_, mode_, "has a negative record count in its header");
  }
  if (header_length_ < kHeaderSize) {
    refuse(descriptor_, shown_as_, mode_,
           "has a header length of " + std::to_string(header_length_) +
               ", below the 32 bytes of a dBase header");
  }

  const int n = header_length_ / kDescriptorSize - 1;
  if (n > 0 && got < kHeaderSize) refuse(descriptor_, shown_as_, mode_, "ends inside its header");
  std::vector<unsigned char> descriptors(size_t(n) * kDescriptorSize);
  const int64_t described =
      read_at(descriptor_, descriptors.data(), descriptors.size(), kHeaderSize);
  if (described < 0) {
    refuse(descriptor_, shown_as_, mode_, "cannot be read: " + std::string(std::strerror(errno)));
  }
  // Only the bytes after the decimal count of the last descriptor may be
  // missing at the end of the file.
  if (n > 0 && described < (n - 1) * kDescriptorSize + 18)
    refuse(descriptor_, shown_as_, mode_, "ends inside its field descriptors");

  fields_.reserve(size_t(n));
  int64_t widths = 0;       // the width bytes alone
  int64_t wide_widths = 0;  // with the high bytes of C fields counted
  bool terminated = false;
  for (int i = 0; i < n; ++i) {
    const unsigned char* d = descriptors.data() + i * kDescriptorSize;
    // The descriptors end at the terminator; what lies between it and the
    // header length (Visual FoxPro's database backlink, for one) is no field.
    if (d[0] == uint8_t(kTerminator)) {
      terminated = true;
      break;
    }
    DBFFieldDesc field;
    field.name = read_name(d);
    field.type = char(d[11]);
    field.width = d[16];
    field.decimals = d[17];
    widths += field.width;
    wide_widths += field.type == 'C' ? field.width + 256 * field.decimals : field.width;
    fields_.push_back(std::move(field));
  }
  // Clipper, FoxPro and others keep the high byte of a text field's width in
  // its decimal count. Their record length counts it; a record length that
  // matches only with those bytes counted says the table is one of theirs.
  if (wide_widths != widths && record_length_ == 1 + wide_widths) {
    for (DBFFieldDesc& field : fields_)
      if (field.type == 'C') {
        field.width += 256 * field.decimals;
        field.decimals = 0;
      }
    widths = wide_widths;
  }
  // A record shorter than its fields would let a field run into the next
  // record.
  if (record_length_ < 1 + widths) {
    refuse(descriptor_, shown_as_, mode_,
           "has fields that do not fit its record length (the fields need " +
               std::to_string(1 + widths) + " bytes, a record holds " +
               std::to_string(record_length_) + ")");
  }
  struct stat status;
  if (fstat(descriptor_, &status) != 0) {
    throw table_creation_error(shown_as_, mode_,
                               "cannot be reached: " + std::string(std::strerror(errno)));
  }
  const int64_t size = status.st_size;
  // A file shorter than its own header holds no records where it says. A
  // table without records may end inside its last descriptor, after the
  // decimal count (checked above): some writers leave out the rest.
  const bool empty_cut_after_descriptors = record_count_ == 0 && n > 0 && !terminated &&
                                           size <= kHeaderSize + int64_t{n} * kDescriptorSize;
  if (size < header_length_ && !empty_cut_after_descriptors)
    refuse(descriptor_, shown_as_, mode_, "is shorter than its own header");
}

int64_t DBFTable::first_missing_record() const {
  if (record_count_ <= 0 || record_length_ == 0) return -1;
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return -1;
  const int64_t bytes = int64_t(status.st_size) - header_length_;
  const int64_t held = bytes > 0 ? bytes / record_length_ : 0;
  return held < record_count_ ? held : -1;
}

DBFTable::~DBFTable() {
  try {
    close();
  } catch (...) {
    // Destruction may happen while another failure unwinds; the header is
    // left as far as it was written.
  }
  if (owns_descriptor_) ::close(descriptor_);
}

void DBFTable::add_field(const DBFFieldDesc& field) {
  if (record_count_ != 0) throw DBFException();
  // Both lengths are two bytes in the header: past 65,535 they would wrap
  // and the table would read as another.
  constexpr int64_t kMaxLength = UINT16_MAX;
  if (fields_.size() >= size_t(kMaxFields)) {
    throw field_does_not_fit(field.name, shown_as_,
                             "a table holds at most " + std::to_string(kMaxFields) + " fields");
  }
  if (field.width < 0) throw field_does_not_fit(field.name, shown_as_, "a width is never negative");
  if (record_length_ + int64_t{field.width} > kMaxLength) {
    throw field_does_not_fit(field.name, shown_as_,
                             "a record holds at most " + std::to_string(kMaxLength) + " bytes");
  }
  fields_.push_back(field);
  record_length_ = uint16_t(record_length_ + field.width);
  header_length_ = uint16_t(header_length_ + kDescriptorSize);
  header_dirty_ = true;
}

void DBFTable::close() {
  if (!header_dirty_ && !count_dirty_) return;
  write_header();
}

void DBFTable::write_header() {
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) throw table_io_error("write the header of", shown_as_);
  char dated[7];
  dated[0] = char(local->tm_year);
  dated[1] = char(local->tm_mon + 1);
  dated[2] = char(local->tm_mday);
  put32(dated + 3, record_count_);
  if (!write_at(descriptor_, dated, sizeof dated, 1))
    throw table_io_error("write the header of", shown_as_, write_failure_reason(errno));

  if (header_dirty_) {
    std::string bytes(size_t(kHeaderSize - 8) + kDescriptorSize * fields_.size() + 1, '\0');
    put16(&bytes[0], header_length_);
    put16(&bytes[2], record_length_);
    char* d = &bytes[kHeaderSize - 8];
    for (const DBFFieldDesc& field : fields_) {
      std::memcpy(d, field.name.data(), std::min<size_t>(field.name.size(), kNameSize));
      d[11] = field.type;
      d[16] = char(field.width & 0xFF);
      d[17] = char(field.decimals & 0xFF);
      d += kDescriptorSize;
    }
    *d = kTerminator;
    if (!write_at(descriptor_, &kVersion, 1, 0) ||
        !write_at(descriptor_, bytes.data(), bytes.size(), 8))
      throw table_io_error("write the header of", shown_as_, write_failure_reason(errno));
  }
  count_dirty_ = false;
  header_dirty_ = false;
}
