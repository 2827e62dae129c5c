// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// The same-file guard of a program's result tables. A result table is
// replaced when the run succeeds, so a result path that named a table the
// run reads, or another result of the same run, would destroy that table.
// Programs check their command line with check_result_paths before they
// create any table.
#ifndef DBF_RESULT_PATHS_H_
#define DBF_RESULT_PATHS_H_

#include <string>
#include <vector>

// A table path as the command line gave it, with the option that named it.
struct TablePath {
  std::string option;  // "-i"
  std::string path;
};

// A result path that names the same file as an input table or as another
// result of the run.
class result_path_clash {
 public:
  result_path_clash(std::string path, std::string role, std::string option)
      : path_(std::move(path)), role_(std::move(role)), option_(std::move(option)) {}

  // "result table \"<path>\" is also the <input|result> table of <option>".
  std::string message() const;

 private:
  std::string path_;
  std::string role_;
  std::string option_;
};

// Whether a and b name the same file: for two paths that exist, the same
// device and inode (so a symbolic or hard link to a file is that file);
// otherwise the same absolute path once "." and ".." are resolved and the
// symbolic links of its existing part followed ("x.dbf", "./x.dbf").
bool same_file(const std::string& a, const std::string& b);

// Raises result_path_clash for the first result, in the order given, that
// names the same file as any input (the first such input is named) or as an
// earlier result, except that results may share a character device such as
// /dev/null, which each writes in place. Touches no file.
void check_result_paths(const std::vector<TablePath>& inputs,
                        const std::vector<TablePath>& results);

#endif  // DBF_RESULT_PATHS_H_
