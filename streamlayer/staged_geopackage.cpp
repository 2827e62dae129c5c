#include "streamlayer/staged_geopackage.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include "dbf/descriptor_io.h"

namespace {

// Below this much free space, a write that failed failed for want of room:
// SQLite grows a file by pages of a few kB.
constexpr unsigned long long kRoomLeft = 64 * 1024;

// SQLite's words for a full disk (SQLITE_FULL).
constexpr const char kFull[] = "database or disk is full";

// A message without the statement SQLite ran, which may be long and says
// nothing to a user: "cannot write o: sqlite3_exec(INSERT ...) failed: no
// such table" is "cannot write o: no such table".
std::string without_statement(const std::string& message) {
  size_t from = message.find("sqlite3_");
  if (from == std::string::npos) return message;
  size_t to = std::string::npos;
  for (const char* end : {") failed: ", "):\n", "): "}) {
    const size_t at = message.rfind(end);
    if (at != std::string::npos && at > from) {
      to = at + std::strlen(end);
      break;
    }
  }
  if (to == std::string::npos) return message;
  while (to < message.size() && message[to] == ' ') ++to;
  const std::string in_sql = "In ExecuteSQL(): ";
  if (from >= in_sql.size() && message.compare(from - in_sql.size(), in_sql.size(), in_sql) == 0) {
    from -= in_sql.size();
  }
  return message.substr(0, from) + message.substr(to);
}

// Whether the file system holding file has hardly any room left.
bool nearly_full(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  struct statvfs status;
  if (statvfs(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
  return static_cast<unsigned long long>(status.f_bavail) * status.f_frsize < kRoomLeft;
}

// Writes all of bytes to a device from where it stands (a pipe or terminal
// takes no offset); false with errno when it cannot.
bool write_all(int descriptor, const GByte* bytes, vsi_l_offset size) {
  while (size > 0) {
    const ssize_t n = ::write(descriptor, bytes, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= vsi_l_offset(n);
  }
  return true;
}

// Keeps SQLite's journal in memory while a GeoPackage is made or closed.
class MemoryJournal {
 public:
  MemoryJournal() {
    const char* before = CPLGetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", nullptr);
    if (before != nullptr) before_ = before;
    CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", "MEMORY");
  }
  ~MemoryJournal() {
    CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL",
                                  before_.empty() ? nullptr : before_.c_str());
  }

 private:
  std::string before_;
};

}  // namespace

StagedGeoPackage::StagedGeoPackage(const std::string& path) : path_(path), file_(path) {
  struct stat status;
  device_ = fstat(file_.descriptor(), &status) == 0 && S_ISCHR(status.st_mode);
  if (device_) {
    // Made in memory, its bytes written to the device when closed.
    static std::atomic<int> count{0};
    written_ = "/vsimem/staged_geopackage_" + std::to_string(getpid()) + "_" +
               std::to_string(count++) + ".gpkg";
  } else {
    // GDAL makes the GeoPackage anew, under the name the writer keeps for it.
    file_.hand_over_name();
    written_ = file_.written_path();
  }
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  CPLErrorReset();
  {
    const MemoryJournal journal;
    if (driver != nullptr) {
      dataset_ = driver->Create(written_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    }
  }
  if (dataset_ == nullptr || CPLGetLastErrorType() >= CE_Failure) {
    const std::string reason = CPLGetLastErrorMsg();
    if (dataset_ != nullptr) GDALClose(dataset_);
    dataset_ = nullptr;
    if (reason.find(kFull) != std::string::npos || (!device_ && nearly_full(written_))) fail("");
    throw stream_layer_error{"cannot create \"" + path + "\"" +
                             (reason.empty() ? "" : ": " + without_statement(reason))};
  }
}

StagedGeoPackage::~StagedGeoPackage() {
  if (dataset_ != nullptr) {
    const MemoryJournal journal;
    GDALClose(dataset_);
  }
  if (device_) VSIUnlink(written_.c_str());
}

void StagedGeoPackage::fail(const std::string& message) {
  const std::string gdal = CPLGetLastErrorMsg();
  if (message.find(kFull) != std::string::npos || gdal.find(kFull) != std::string::npos ||
      (!device_ && nearly_full(written_))) {
    throw result_file_error(result_file_error::cannot_write, path_, write_failure_reason(ENOSPC));
  }
  if (!message.empty()) throw stream_layer_error{without_statement(message)};
  throw stream_layer_error{"cannot write \"" + path_ + "\": " + without_statement(gdal)};
}

void StagedGeoPackage::close() {
  if (dataset_ == nullptr) return;
  CPLErrorReset();
  {
    const MemoryJournal journal;
    GDALClose(dataset_);
  }
  dataset_ = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure) fail("");
  if (!device_) {
    file_.take_back();
    return;
  }
  vsi_l_offset size = 0;
  const GByte* bytes = VSIGetMemFileBuffer(written_.c_str(), &size, FALSE);
  const bool written = bytes != nullptr && write_all(file_.descriptor(), bytes, size);
  const int cause = errno;
  VSIUnlink(written_.c_str());
  if (!written) {
    throw result_file_error(result_file_error::cannot_write, path_,
                            write_failure_reason(bytes == nullptr ? EIO : cause));
  }
}
