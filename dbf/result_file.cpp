#include "dbf/result_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "dbf/descriptor_io.h"

namespace fs = std::filesystem;

const int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

namespace {

// The longest file name a folder takes.
constexpr size_t kNameMax = NAME_MAX;
// Tries this many temporary names before giving up on a folder.
constexpr int kNameAttempts = 100;

// The names remove_unfinished_results removes: fixed storage, filled before
// the file is made, so that a signal handler reads them without allocating.
// A slot is free (0), being filled (1) or holds a name to remove (2).
constexpr int kSlots = 256;
struct Slot {
  std::atomic<int> state{0};
  char name[PATH_MAX];
};
Slot slots[kSlots];

// Records name; returns its slot, or -1 when no slot is free or the name is
// too long to be a path.
int remember(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

void forget(int& slot) {
  if (slot >= 0) slots[slot].state.store(0);
  slot = -1;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// name cut to at most size bytes, not inside a UTF-8 sequence.
std::string cut(const std::string& name, size_t size) {
  if (name.size() <= size) return name;
  while (size > 0 && (uint8_t(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

std::string hex8(uint32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", unsigned(value));
  return digits;
}

// ".<name>.lock", or for a name too long for that ".<start of name>.<hash
// of name>.lock": the same name for every run on the same result.
std::string lock_name(const std::string& name) {
  const std::string suffix = ".lock";
  if (1 + name.size() + suffix.size() <= kNameMax) return "." + name + suffix;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
  return "." + cut(name, kNameMax - 1 - 9 - suffix.size()) + "." + hex8(hash) + suffix;
}

// The folder of path, "." for a bare name.
fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Why a file could not be created beside the result at path, from the
// errno of the open.
std::string creation_reason(int cause, const std::string& path) {
  const fs::path given(path);
  const std::string folder = given.has_parent_path() ? given.parent_path().string() + "/" : "./";
  switch (cause) {
    case ENOENT:
      return "cannot be created: the folder " + folder + " does not exist";
    case ENOTDIR:
      return "cannot be created: " + folder + " is not a folder";
    case EACCES:
    case EPERM:
      return "cannot be created: the folder " + folder + " may not be written";
    default:
      return write_failure_reason(cause);
  }
}

uint32_t random_word() {
  thread_local std::mt19937 random{std::random_device{}() ^ uint32_t(getpid())};
  return uint32_t(random());
}

// Holds the stop signals back on this thread while alive.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : kStopSignals) sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

std::string result_file_error::message() const {
  switch (cause_) {
    case not_regular:
      return "result \"" + path() + "\" exists and is not a regular file; name a file to write";
    case busy:
      return "result \"" + path() +
             "\" is being written by another run; run again when it has finished";
    case cannot_write:
      return "cannot write the result \"" + path() + "\"";
    case cannot_create:
      break;
  }
  return "cannot create the result \"" + path() + "\"";
}

ResultFile::ResultFile(const std::string& path) : path_(path), target_(path) {
  const auto fail = [&](result_file_error::Cause cause, std::string reason) {
    release();
    throw result_file_error(cause, path_, std::move(reason));
  };
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
    if (error) fail(result_file_error::cannot_create, "cannot be created: " + error.message());
    target_ = resolved.string();
  }
  if (stat(target_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) fail(result_file_error::cannot_create, "is a folder, not a file");
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      fail(result_file_error::cannot_create,
           errno == EROFS ? "is on a read-only file system" : "is read-only");
    }
    if (S_ISCHR(status.st_mode)) {
      // The discard case: nothing earlier to keep, nothing to lock.
      descriptor_ = open_retrying(target_.c_str(), O_RDWR);
      if (descriptor_ < 0) fail(result_file_error::cannot_create, creation_reason(errno, path));
      written_ = target_;
      in_place_ = true;
      committed_ = true;
      return;
    }
    if (!S_ISREG(status.st_mode)) fail(result_file_error::not_regular, "");
  }

  const fs::path target(target_);
  const fs::path folder = folder_of(target);
  const std::string name = target.filename().string();

  // A stop signal waits until the files made here are recorded for removal.
  SignalsHeld held;
  // The lock first: a run refused leaves no file behind.
  lock_ = (folder / lock_name(name)).string();
  if (lock_.size() >= PATH_MAX) fail(result_file_error::cannot_create, "has too long a path");
  for (;;) {
    // Read-only: a lock file another user left stays usable.
    lock_descriptor_ = open_retrying(lock_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW, 0666);
    if (lock_descriptor_ < 0) fail(result_file_error::cannot_create, creation_reason(errno, path));
    int locked;
    do {
      locked = flock(lock_descriptor_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      // Another run's lock: not ours to remove.
      const bool busy = errno == EWOULDBLOCK;
      ::close(lock_descriptor_);
      lock_descriptor_ = -1;
      fail(busy ? result_file_error::busy : result_file_error::cannot_create, "");
    }
    // The run before may have removed the file between our open and our
    // lock: then the lock is on a file no other run will find. Lock anew.
    struct stat held, named;
    if (fstat(lock_descriptor_, &held) == 0 && lstat(lock_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      break;
    ::close(lock_descriptor_);
    lock_descriptor_ = -1;
  }
  // Ours now, to remove on a stop signal too.
  lock_slot_ = remember(lock_);
  if (lock_slot_ < 0) fail(result_file_error::cannot_create, "");

  const std::string base = "." + cut(name, kNameMax - 14) + ".";
  int cause = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    written_ = (folder / (base + hex8(random_word()) + ".tmp")).string();
    staged_slot_ = remember(written_);
    if (staged_slot_ < 0) fail(result_file_error::cannot_create, "");
    descriptor_ = open_retrying(written_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor_ >= 0) return;
    cause = errno;
    forget(staged_slot_);
    if (cause != EEXIST) break;
  }
  written_.clear();
  fail(result_file_error::cannot_create, creation_reason(cause, path));
}

ResultFile::~ResultFile() { release(); }

void ResultFile::release() noexcept {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!committed_ && staged_slot_ >= 0) unlink(written_.c_str());
  forget(staged_slot_);
  if (!committed_ && journal_slot_ >= 0) unlink(slots[journal_slot_].name);
  forget(journal_slot_);
  unlock();
}

void ResultFile::unlock() noexcept {
  if (lock_descriptor_ >= 0) {
    // Forgotten first: once removed, the name may be another run's lock.
    forget(lock_slot_);
    unlink(lock_.c_str());
    ::close(lock_descriptor_);
    lock_descriptor_ = -1;
  }
  forget(lock_slot_);
}

void ResultFile::hand_over_name() {
  // A device is written in place, never removed: a library that makes its
  // file by name cannot write one.
  if (in_place_) throw result_file_error(result_file_error::not_regular, path_);
  SignalsHeld held;
  journal_slot_ = remember(written_ + "-journal");
  if (journal_slot_ < 0) throw result_file_error(result_file_error::cannot_create, path_);
  ::close(descriptor_);
  descriptor_ = -1;
  unlink(written_.c_str());
}

void ResultFile::take_back() {
  descriptor_ = open_retrying(written_.c_str(), O_RDWR | O_NOFOLLOW);
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode))
    throw result_file_error(result_file_error::cannot_write, path_);
}

void ResultFile::prepare() {
  if (committed_ || prepared_) return;
  struct stat replaced;
  if (stat(target_.c_str(), &replaced) == 0 && fchmod(descriptor_, replaced.st_mode & 07777) != 0)
    throw result_file_error(result_file_error::cannot_write, path_, write_failure_reason(errno));
  int flushed;
  do {
    flushed = fsync(descriptor_);
  } while (flushed != 0 && errno == EINTR);
  if (flushed != 0) {
    throw result_file_error(result_file_error::cannot_write, path_, write_failure_reason(errno));
  }
  prepared_ = true;
}

void ResultFile::rename_into_place() {
  if (committed_) return;
  if (std::rename(written_.c_str(), target_.c_str()) != 0) {
    throw result_file_error(result_file_error::cannot_write, path_,
                            "cannot be put in place: " + std::string(std::strerror(errno)));
  }
  committed_ = true;
  forget(staged_slot_);
  forget(journal_slot_);
  // The rename itself reaches the disk with the folder.
  const int folder = open_retrying(folder_of(fs::path(target_)).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
}

void ResultFile::commit() { commit_results({this}); }

void commit_results(const std::vector<ResultFile*>& results) {
  for (ResultFile* result : results) result->prepare();
  SignalsHeld held;
  for (ResultFile* result : results) result->rename_into_place();
  for (ResultFile* result : results) result->unlock();
}

void remove_unfinished_results() noexcept {
  for (Slot& slot : slots)
    if (slot.state.load() == 2) unlink(slot.name);
}
