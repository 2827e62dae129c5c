#include "dbf/result_paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// path made absolute, "." and ".." resolved, the symbolic links of its
// existing part followed; the lexical form when the file system cannot say.
fs::path normalised(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path.lexically_normal();
  // Accepts a path whose last parts do not exist yet, as a new result's may not.
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  return resolved;
}

bool exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

std::string result_path_clash::message() const {
  return "result table \"" + path_ + "\" is also the " + role_ + " table of " + option_;
}

bool same_file(const std::string& a, const std::string& b) {
  if (exists(a) && exists(b)) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    // A failed comparison falls through to the names instead of raising.
    if (!error) return same;
  }
  return normalised(a) == normalised(b);
}

void check_result_paths(const std::vector<TablePath>& inputs,
                        const std::vector<TablePath>& results) {
  for (size_t r = 0; r < results.size(); ++r) {
    const std::string& path = results[r].path;
    for (const TablePath& input : inputs)
      if (same_file(path, input.path)) throw result_path_clash(path, "input", input.option);
    // A character device (/dev/null) is written in place, as often as named.
    std::error_code error;
    if (fs::is_character_file(path, error)) continue;
    for (size_t earlier = 0; earlier < r; ++earlier)
      if (same_file(path, results[earlier].path))
        throw result_path_clash(path, "result", results[earlier].option);
  }
}
