#include "dbf/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

int64_t read_at(int descriptor, void* bytes, size_t size, int64_t offset) {
  char* to = static_cast<char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(descriptor, to + done, size - done, off_t(offset + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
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
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}
