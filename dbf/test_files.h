// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Test helpers for table files: the scratch folder (scratch_dir.h), whole-file reads and writes,
// the integers of a header (test_header_bytes.h), and work done as an ordinary user, to whom file
// permissions apply.
#ifndef DBF_TEST_FILES_H_
#define DBF_TEST_FILES_H_

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "dbf/scratch_dir.h"
#include "dbf/test_header_bytes.h"  // put_le, get_le

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios_base::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios_base::binary | std::ios_base::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// What work returns, done in a child process as an ordinary user. Run as
// root, the child first gives folder and everything in it to user and group
// nobody, then becomes nobody, so that the files' own permissions decide
// what it may do, as they do for a modeller; otherwise it runs as the user
// running the test. An exception from work returns its what(); a child that
// cannot become nobody returns a text no test expects.
inline std::string as_ordinary_user(const std::string& folder,
                                    const std::function<std::string()>& work) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(ends[0]);
    std::string result;
    try {
      if (geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        const auto give = [&](const std::filesystem::path& p) {
          if (lchown(p.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown failed");
        };
        give(folder);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
          give(entry.path());
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
          throw std::runtime_error("cannot become nobody");
      }
      result = work();
    } catch (const std::exception& e) {
      result = std::string("<as an ordinary user: ") + e.what() + ">";
    }
    const char* at = result.data();
    for (size_t left = result.size(); left > 0;) {
      const ssize_t n = write(ends[1], at, left);
      if (n <= 0) _exit(1);
      at += n;
      left -= size_t(n);
    }
    _exit(0);
  }
  close(ends[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) result.append(buffer, size_t(n));
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<the child did not finish>";
  return result;
}

#endif  // DBF_TEST_FILES_H_
