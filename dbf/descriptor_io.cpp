/*
 * Repeats pread and pwrite until the whole size is transferred, and turns the errno of a failed
 * write into a phrase for messages.
 */
#include "dbf/descriptor_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

int64_t read_at(int descriptor, void* bytes, size_t size, int64_t offset) {
  char* to = static_cast<char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(descriptor, to + done, size - done, off_t(offset + int64_t(done)));
    // A signal interrupted the call before it moved a byte, so the same call is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of the file: the caller sees it as a short count, while -1 means an error.
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

bool write_at(int descriptor, const void* bytes, size_t size, int64_t offset) {
  const char* from = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(descriptor, from + done, size - done, off_t(offset + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so one is given for write_failure_reason to explain.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

std::string write_failure_reason(int cause) {
  switch (cause) {
    case ENOSPC:
      return "cannot be written: the disk is full";
    case EDQUOT:
      return "cannot be written: the disk quota is used up";
    case EFBIG:
      return "cannot be written: the file would pass the largest size the file system allows";
    case EROFS:
      return "cannot be written: the file system is read-only";
    default:
      return "cannot be written: " + std::string(std::strerror(cause));
  }
}
