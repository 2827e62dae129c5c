/*
 * Reads map layers through GDAL without altering their files, and keeps the values read in memory.
 * GdalErrors gathers what GDAL reports while it lives, and log_left_unread and open_failure_reason
 * interpret what it gathered around an opening by ReadOnlyDataset. FileStates compares what stat
 * gives before and after a read. FeatureFields copies each feature's raw values into blocks of its
 * own, and output_field_names settles the names under which such fields can be written again.
 * SQLite is called directly in two places, to hold a connection over GDAL's closing and to look at
 * the stored type of column values.
 */
#include "streamlayer/layer_reading.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

// The object passes itself as the handler's user data, which is how the static handle() finds its
// instance. GDAL keeps its handlers as a stack per thread, so nested objects must end in the
// reverse order of their construction, on the thread that made them.
GdalErrors::GdalErrors() { CPLPushErrorHandlerEx(&GdalErrors::handle, this); }

GdalErrors::~GdalErrors() { CPLPopErrorHandler(); }

void GdalErrors::handle(CPLErr kind, CPLErrorNum, const char* message) {
  auto* self = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
  if (self == nullptr) return;
  // One line: the first of GDAL's, without its pointer into an expression.
  std::string text = message != nullptr ? message : "failed";
  // Without a line break find() gives npos, and substr() then keeps the whole text.
  text = text.substr(0, text.find('\n'));
  // For example, "no such column. Occurred around :" becomes "no such column".
  const size_t around = text.find(". Occurred around :");
  if (around != std::string::npos) text.erase(around);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  // CE_Fatal ranks above CE_Failure and is caught here too. Debug messages match neither branch
  // and are dropped.
  if (kind >= CE_Failure) {
    if (self->failure_.empty()) self->failure_ = text;
  } else if (kind == CE_Warning) {
    self->warnings_.push_back(text);
  }
}

// The warning is recognized by the option name in its text, so this must be asked before clear()
// empties the list.
bool log_left_unread(const GdalErrors& errors) {
  for (const std::string& warning : errors.warnings())
    if (warning.find("IMMUTABLE=YES") != std::string::npos) return true;
  return false;
}

// The file is opened once more here just to get the system's reason in errno. A folder passes that
// test, as it can be opened for reading, and so has a case of its own, used when GDAL gave no
// failure.
std::string open_failure_reason(const std::string& path, const GdalErrors& errors) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  struct stat s;
  if (::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && errors.failure().empty())
    return "a folder GDAL reads no format of";
  return errors.failure().empty() ? "GDAL reads no format of it" : errors.failure();
}

namespace {

// Whether path is an SQLite database (a GeoPackage) with a write-ahead log beside it.
bool has_pending_log(const std::string& path) {
  struct stat s;
  // The log's existence is enough; an empty one counts as well.
  if (::stat((path + "-wal").c_str(), &s) != 0) return false;
  char header[16] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(header, sizeof header);
  // The 16 bytes compared include the literal's closing zero, which is part of SQLite's file
  // header. A file shorter than that fails the read and gives false.
  return in && std::memcmp(header, "SQLite format 3", 16) == 0;
}

}  // namespace

ReadOnlyDataset::ReadOnlyDataset(const std::string& path, unsigned kind) {
  // GDAL, closing a GeoPackage it read with a log beside it, opens it once
  // more for writing so that SQLite folds the log into it. A reading
  // connection of our own, open until GDAL has closed, keeps SQLite from
  // doing so: only the last connection to leave may, and ours never writes.
  if (has_pending_log(path)) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      // This connection is the last to close, so it too must be told not to fold the log in as it
      // leaves.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // SQLite opens a file lazily. A first query makes the connection really read the database,
      // and so take part in its log, before GDAL comes in.
      sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      hold_ = db;
    } else {
      // SQLite usually hands out a handle even when opening fails, and it has to be freed; closing
      // null does nothing.
      sqlite3_close(db);
    }
  }
  GDALAllRegister();
  dataset_ = GDALDataset::FromHandle(
      GDALOpenEx(path.c_str(), kind | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// The order matters: GDAL leaves while hold_ is still connected, otherwise GDAL would be the last
// connection and the log could be folded in. Both pointers are cleared, so the destructor does
// nothing after an explicit close.
void ReadOnlyDataset::close() {
  if (dataset_ != nullptr) GDALClose(dataset_);
  dataset_ = nullptr;
  if (hold_ != nullptr) sqlite3_close(static_cast<sqlite3*>(hold_));
  hold_ = nullptr;
}

ReadOnlyDataset::~ReadOnlyDataset() { close(); }

// One query does the search. For column ARC_ID of table streams with FID column fid and whole set,
// it is SELECT quote("ARC_ID"), "fid" FROM "streams" WHERE typeof("ARC_ID") NOT IN ('null',
// 'integer') LIMIT 1. Nulls are accepted, and reals too when whole is false. A database that
// cannot be opened or queried also gives "".
std::string first_value_of_another_type(const std::string& path, const std::string& table,
                                        const std::string& fid_column, const std::string& column,
                                        bool whole) {
  char header[16] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(header, sizeof header);
  if (!in || std::memcmp(header, "SQLite format 3", 16) != 0) return "";
  // Quotes inside a name are doubled, so a"b becomes "a""b" and stays one identifier.
  auto identifier = [](const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  const std::string sql = "SELECT quote(" + identifier(column) + "), " +
                          (fid_column.empty() ? std::string("rowid") : identifier(fid_column)) +
                          " FROM " + identifier(table) + " WHERE typeof(" + identifier(column) +
                          ") NOT IN ('null', 'integer'" + (whole ? "" : ", 'real'") + ") LIMIT 1";
  sqlite3* db = nullptr;
  std::string found;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      // The text belongs to the statement, so it is copied into found before sqlite3_finalize.
      const unsigned char* value = sqlite3_column_text(statement, 0);
      found = std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "?") +
              " (feature id " + std::to_string(sqlite3_column_int64(statement, 1)) + ")";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return found;
}

FileStates::FileStates(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // SQLite's shared memory index changes as any reader reads.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, "-shm") == 0) continue;
    states_.push_back(state_of(path));
  }
}

FileStates::State FileStates::state_of(const std::string& path) {
  State state;
  state.path = path;
  struct stat s;
  // A missing file is recorded with exists false, so a log that appears during the read counts as
  // a change.
  if (::stat(path.c_str(), &s) != 0) return state;
  state.exists = true;
  state.device = uint64_t(s.st_dev);
  state.inode = uint64_t(s.st_ino);
  state.size = int64_t(s.st_size);
  state.seconds = int64_t(s.st_mtim.tv_sec);
  state.nanoseconds = int64_t(s.st_mtim.tv_nsec);
  return state;
}

std::string FileStates::changed() const {
  for (const State& before : states_) {
    const State now = state_of(before.path);
    // Device and inode reveal a file replaced by another of the same name, even where size and
    // time agree.
    if (now.exists != before.exists || now.device != before.device || now.inode != before.inode ||
        now.size != before.size || now.seconds != before.seconds ||
        now.nanoseconds != before.nanoseconds) {
      return before.path;
    }
  }
  return "";
}

// The definition is cloned so that it outlives the layer it came from. Reference() here and
// Release() in the destructor pair up, and the last release frees the clone.
FeatureFields::FeatureFields(const OGRFeatureDefn& definition)
    : definition_(definition.Clone()), field_count_(size_t(definition.GetFieldCount())) {
  definition_->Reference();
}

FeatureFields::~FeatureFields() { definition_->Release(); }

// Hands out pieces of large blocks, which are freed together with the object. Sizes are rounded up
// to 8 to keep pointers and doubles aligned: 13 becomes 16. A request over 1 MiB gets a block of
// its own size, and what was left of the previous block stays unused. Blocks do not move when
// blocks_ grows, so pointers given out remain valid.
char* FeatureFields::allocate(size_t bytes) {
  bytes = (bytes + 7) & ~size_t(7);
  if (bytes > block_left_) {
    const size_t size = std::max<size_t>(bytes, 1 << 20);
    blocks_.push_back(std::make_unique<char[]>(size));
    block_next_ = blocks_.back().get();
    block_left_ = size;
  }
  char* p = block_next_;
  block_next_ += bytes;
  block_left_ -= bytes;
  return p;
}

// Each OGRField is copied as a raw union, then a pointer inside it is redirected to memory from
// allocate(), because the original belongs to the feature.
void FeatureFields::add(const OGRFeature& feature) {
  fids_.push_back(int64_t(feature.GetFID()));
  for (size_t i = 0; i < field_count_; ++i) {
    OGRField value = *feature.GetRawFieldRef(int(i));
    // Unset and null are marks stored in the union itself; they are kept as they are and must not
    // be followed as pointers.
    if (!OGR_RawField_IsUnset(&value) && !OGR_RawField_IsNull(&value)) {
      auto copy = [&](const void* from, size_t bytes) {
        char* to = allocate(bytes);
        if (bytes > 0) std::memcpy(to, from, bytes);
        return to;
      };
      switch (definition_->GetFieldDefn(int(i))->GetType()) {
        case OFTString:
          if (value.String != nullptr)
            value.String = copy(value.String, std::strlen(value.String) + 1);
          break;
        case OFTBinary:
          value.Binary.paData =
              reinterpret_cast<GByte*>(copy(value.Binary.paData, size_t(value.Binary.nCount)));
          break;
        case OFTIntegerList:
          value.IntegerList.paList = reinterpret_cast<int*>(
              copy(value.IntegerList.paList, sizeof(int) * size_t(value.IntegerList.nCount)));
          break;
        case OFTInteger64List:
          value.Integer64List.paList = reinterpret_cast<GIntBig*>(copy(
              value.Integer64List.paList, sizeof(GIntBig) * size_t(value.Integer64List.nCount)));
          break;
        case OFTRealList:
          value.RealList.paList = reinterpret_cast<double*>(
              copy(value.RealList.paList, sizeof(double) * size_t(value.RealList.nCount)));
          break;
        case OFTStringList: {
          const size_t n = size_t(value.StringList.nCount);
          // A string list takes one slot more than its count, for the null pointer that ends it.
          char** list = reinterpret_cast<char**>(allocate(sizeof(char*) * (n + 1)));
          for (size_t k = 0; k < n; ++k) {
            const char* s = value.StringList.paList[k];
            list[k] = copy(s, std::strlen(s) + 1);
          }
          list[n] = nullptr;
          value.StringList.paList = list;
          break;
        }
        // Numbers and dates lie in the union itself, so the plain copy is enough.
        default:
          break;
      }
    }
    // Unset fields are stored too: copy_to finds a row by multiplying, which needs field_count_
    // values in every row.
    values_.push_back(value);
  }
}

void FeatureFields::copy_to(size_t row, const std::vector<int>& map, OGRFeature& out) const {
  // With 3 fields, row 2 starts at value 6. map needs an entry for each of the field_count_
  // fields.
  const OGRField* values = values_.data() + row * field_count_;
  for (size_t i = 0; i < field_count_; ++i) {
    if (map[i] < 0) continue;
    out.SetField(map[i], values + i);
  }
}

std::vector<std::string> output_field_names(const std::vector<std::string>& reserved,
                                            const std::vector<std::string>& source,
                                            std::vector<std::string>& renamed) {
  std::vector<std::string> taken(reserved), names;
  auto is_taken = [&](const std::string& name) {
    for (const std::string& t : taken)
      if (EQUAL(t.c_str(), name.c_str())) return true;
    return false;
  };
  for (const std::string& name : source) {
    std::string out = name;
    if (is_taken(out)) {
      std::string upper = name;
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      out = "SRC_" + upper;
      // With "fid" reserved, the sources "fid" and "FID" become SRC_FID and SRC_FID_2, since names
      // given out join taken.
      for (int k = 2; is_taken(out); ++k) out = "SRC_" + upper + "_" + std::to_string(k);
      renamed.push_back(name + " as " + out);
    }
    taken.push_back(out);
    names.push_back(out);
  }
  return names;
}
