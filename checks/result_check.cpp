/*
 * Foretells from stat and access what will become of each result path and records it in the Report
 * as an error or a note. check_results first turns a clash thrown by check_result_paths into a
 * finding, then judges each path by itself, so one run can show both kinds. flags_path_allowed
 * compares one more path with the same two lists and also returns its verdict.
 */
#include "checks/result_check.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder a path lies in, as a path ("." for a bare file name).
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Cutting at index 0 would leave an empty path, so "/out.dbf" has to give "/" here, while
  // "a/out.dbf" gives "a" below.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool flags_path_allowed(const std::string& path, const std::vector<TablePath>& inputs,
                        const std::vector<TablePath>& results, Report& report) {
  // Walks pointers to the two lists, so that comparing list with &inputs picks the word for the
  // message. The first match ends the search with a single finding.
  for (const auto* list : {&inputs, &results}) {
    for (const TablePath& other : *list) {
      if (!same_file(path, other.path)) continue;
      report.add(Finding{Level::kError, "-f " + path + ": is also the " +
                                            (list == &inputs ? "input" : "result") + " table of " +
                                            other.option + "; cohocheck does not write it"});
      return false;
    }
  }
  return true;
}

void check_results(const std::string& program, const std::vector<TablePath>& inputs,
                   const std::vector<TablePath>& results, Report& report) {
  // The guard the program runs first, with its own message.
  try {
    check_result_paths(inputs, results);
  } catch (const result_path_clash& e) {
    report.add(Finding{Level::kError, e.message() + "; " + program +
                                          " refuses the command line and changes no file"});
  }
  for (const TablePath& result : results) {
    const std::string name = result.option + " " + result.path;
    const std::string folder = folder_of(result.path);
    struct stat st;
    // stat follows symbolic links, so a link is judged by its target. The type is settled before
    // any permission, since a folder or a device is not replaced like a plain file.
    if (::stat(result.path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        report.add(Finding{Level::kError, name + ": the result path is a folder; " + program +
                                              " cannot write its result there"});
      } else if (S_ISCHR(st.st_mode)) {
        report.add(Finding{Level::kNote, name + ": a character device, which " + program +
                                             " writes in place (/dev/null discards the result)"});
      } else if (::access(result.path.c_str(), W_OK) != 0) {
        report.add(Finding{Level::kError, name + ": the existing file may not be written; " +
                                              program + " fails and leaves it as it is"});
      } else if (::access(folder.c_str(), W_OK) != 0) {
        report.add(Finding{Level::kError, name + ": its folder " + folder +
                                              " may not be written; " + program +
                                              " cannot put a new result in place"});
      } else {
        report.add(Finding{Level::kNote, name + ": the existing file will be replaced when " +
                                             program + " succeeds"});
      }
    } else if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      report.add(Finding{Level::kError, name + ": the folder " + folder + " does not exist; " +
                                            program + " cannot create the result"});
    } else if (::access(folder.c_str(), W_OK) != 0) {
      report.add(Finding{Level::kError, name + ": the folder " + folder + " may not be written; " +
                                            program + " cannot create the result"});
    }
  }
}
