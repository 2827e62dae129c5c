// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// The one writer of results. Every file a program writes (a table, the report
// page, each member of a shapefile) is a ResultFile: written aside, in a new
// file in the folder of its path, and renamed onto the path only when the
// whole run succeeded, so that the path holds the old file or the whole new
// one and a run that fails, or is stopped, leaves it as it was.
//
// The rules, the same for every result:
// - The temporary file ".<name>.<8 hex digits>.tmp" is created once
//   (O_CREAT|O_EXCL|O_NOFOLLOW) and every write goes through its descriptor;
//   it is never reopened by name. For a name too long to take the
//   decoration, the temporary name is shortened, never the result's.
// - A path that is a symbolic link replaces the file the link names.
// - An existing result that may not be written (made read-only to protect
//   it) or that is a folder is refused; so is any other existing path that
//   is no regular file (a FIFO, a socket, a block device), except a
//   character device such as /dev/null, which is written in place: the way
//   to discard a result.
// - The replaced file's permission bits are kept; a new result gets those of
//   any newly created file.
// - commit flushes the file to the disk (fsync) before the rename and the
//   folder after it, so that a result reported as written survives a power
//   cut.
// - While a result is being written, the advisory lock ".<name>.lock"
//   (flock) in its folder is held; a second run on the same result is
//   refused at once instead of mixing its files with the first run's. The
//   lock file is removed once the result is in place, or given up.
// - The temporary and lock files of every ResultFile alive are known to
//   remove_unfinished_results(), which a signal handler may call.
#ifndef DBF_RESULT_FILE_H_
#define DBF_RESULT_FILE_H_

#include <string>
#include <vector>

#include "failure/failure.h"

// A result that cannot be written. cause() tells the kind; message() is the
// line a program prints for it, and reason() (failure/failure.h) why, when
// known: "cannot be created: the folder out/ does not exist", "is
// read-only", "cannot be written: the disk is full".
class result_file_error : public Failure {
 public:
  enum Cause {
    cannot_create,  // folder missing or not writable, result read-only or a folder
    not_regular,    // an existing path that is no regular file nor a character device
    busy,           // another run holds the result's lock
    cannot_write,   // writing, flushing or renaming the temporary file failed
  };
  result_file_error(Cause cause, std::string path, std::string reason = {})
      : Failure(std::move(path), std::move(reason)), cause_(cause) {}
  Cause cause() const { return cause_; }
  std::string message() const override;

 private:
  Cause cause_;
};

class ResultFile {
 public:
  // Prepares the result at path: takes its lock and creates the empty
  // temporary file, or opens a character device for writing in place.
  // Raises result_file_error (with path as given) when the result may not
  // be written as the rules above say.
  explicit ResultFile(const std::string& path);

  // Removes the temporary file unless committed, then the lock file. Never
  // raises.
  ~ResultFile();

  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // The path as given.
  const std::string& path() const { return path_; }
  // The file being written: the temporary file, or the device.
  const std::string& written_path() const { return written_; }
  // Its descriptor, open for reading and writing, valid until destruction.
  int descriptor() const { return descriptor_; }

  // Writes the file to the disk, gives it the permission bits of the file
  // it replaces and renames it onto the result path, then flushes the
  // folder. Does nothing when called again, or for a device. Raises
  // result_file_error(cannot_write) when the file cannot be flushed or
  // renamed; the path is then as it was.
  void commit();

  // commit's first half, for completing several results together: flushes
  // the file and sets its permission bits. Raises as commit.
  void prepare();

  // For a result that a library writes by name itself (GDAL creates a
  // GeoPackage anew): removes the empty temporary file, whose name stays
  // this result's (under its lock, removed with its "-journal" on failure or
  // a stop signal), so that the library can create it there. Raises
  // result_file_error(not_regular) for a device, which such a library cannot
  // write in place. REQUIRES: nothing written yet.
  void hand_over_name();

  // After the library has closed the file: opens it again (O_NOFOLLOW) as
  // the file that commit flushes and renames. Raises
  // result_file_error(cannot_write) when it is no regular file.
  void take_back();

 private:
  friend void commit_results(const std::vector<ResultFile*>&);
  void rename_into_place();
  // What the destructor does; also undoes a constructor that fails.
  void release() noexcept;
  // Removes the lock file and lets the lock go.
  void unlock() noexcept;

  std::string path_;     // as given
  std::string target_;   // the file replaced: path_, or what its link names
  std::string written_;  // the temporary file, or target_ for a device
  std::string lock_;     // the lock file; empty for a device
  int descriptor_ = -1;
  int lock_descriptor_ = -1;
  int staged_slot_ = -1;   // remove_unfinished_results's record of written_
  int lock_slot_ = -1;     // and of lock_
  int journal_slot_ = -1;  // and of a library's journal beside written_
  bool in_place_ = false;
  bool prepared_ = false;
  bool committed_ = false;
};

// Completes the results of one run together: flushes every file first, so
// that one that cannot be completed replaces no result, then renames each
// onto its path with the stop signals held back, so that a signal finds the
// set all old or all new. Raises result_file_error(cannot_write).
void commit_results(const std::vector<ResultFile*>& results);

// Removes the temporary file and the lock file of every ResultFile alive.
// Async-signal-safe: unlink() of names recorded when the files were made.
// For a handler of stop signals, which then ends the program.
void remove_unfinished_results() noexcept;

// The signals that stop a run (SIGINT, SIGTERM, SIGHUP), held back while
// results are renamed into place.
extern const int kStopSignals[3];

#endif  // DBF_RESULT_FILE_H_
