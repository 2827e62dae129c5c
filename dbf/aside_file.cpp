#include "dbf/aside_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// Tries this many names before giving up on a folder.
constexpr int kNameAttempts = 100;

}  // namespace

std::string create_file_beside(const std::string& target, const std::string& suffix) {
  static std::mt19937 random{std::random_device{}()};
  fs::path path(target);
  if (!path.has_parent_path()) path = fs::path(".") / path;
  const fs::path folder = path.parent_path();
  const std::string base = "." + path.filename().string() + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", unsigned(random()));
    const std::string candidate = (folder / (base + digits + suffix)).string();
    // "x": fails rather than opening a file that already exists.
    errno = 0;
    if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
      if (std::fclose(file) == 0) return candidate;
      std::remove(candidate.c_str());
      return {};
    }
    if (errno != EEXIST) return {};
  }
  return {};
}
