// The scratch folder of the tests and benchmarks: a fresh folder under the
// system's temporary folder, removed with everything in it (read-only
// entries too) when the object goes.
#ifndef DBF_SCRATCH_DIR_H_
#define DBF_SCRATCH_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "coho-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    open_up(path_);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder.
  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string path(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return path(name); }

 private:
  // Gives the owner every right on folder and the folders below it (not
  // through links), so that a user who is not root can remove a folder a
  // test locked.
  static void open_up(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code walk;
    for (fs::directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk))
      if (it->symlink_status(ignored).type() == fs::file_type::directory) open_up(it->path());
  }

  std::string path_;
};

#endif  // DBF_SCRATCH_DIR_H_
