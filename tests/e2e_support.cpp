/*
 * Gives tests three services: running a program in a child process, building tables, and reading
 * back what a run left on disk. A run sends the child's output to two files in the working folder,
 * waits, then reads and deletes them. Tables are made either through the table library or byte by
 * byte from the format constants, so one way can check the other. Parameter tables are ordinary
 * tables with a fixed pair of fields.
 */
#include "tests/e2e_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dbf/dbf_cursor.h"
#include "dbf/test_header_bytes.h"

namespace fs = std::filesystem;

namespace {

// Copies of programs that user nobody can run, for a build folder it cannot
// reach (a clone in a folder only its owner may enter); removed at exit.
class NobodysCopies {
 public:
  ~NobodysCopies() {
    std::error_code ignored;
    // The folder stays empty until a copy is first needed. The error code overload keeps a failed
    // removal from throwing out of a destructor.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  // Makes the folder on the first call and reuses each copy afterwards. Copies are told apart by
  // file name alone, so programs from different folders need different names.
  std::string of(const std::string& program) {
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "coho-programs-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      folder_ = pattern;
      // mkdtemp gives the folder to its owner only; others need read and execute to reach the
      // copies.
      fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    const fs::path copy = folder_ / fs::path(program).filename();
    if (!fs::exists(copy)) fs::copy_file(program, copy);
    return copy.string();
  }

 private:
  fs::path folder_;
};

}  // namespace

RunResult run(const std::string& given_program, const std::vector<std::string>& args,
              const std::string& cwd, bool unprivileged) {
  // Static, so copies serve later runs too. The child leaves through execv or _exit, neither of
  // which runs this destructor, so it cannot remove the parent's folder.
  static NobodysCopies copies;
  const std::string program =
      unprivileged && geteuid() == 0 ? copies.of(given_program) : given_program;
  const std::string out_path = cwd + "/.stdout";
  const std::string err_path = cwd + "/.stderr";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before chdir, because a relative cwd is part of these paths, and before the change of
    // user.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(127);
    constexpr uid_t kNobody = 65534;
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(127);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult result;
  // A program ended by a signal gives -1. A child that fails before or at execv gives 127.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  // Removed so that a later folder_snapshot does not list them.
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return result;
}

RunResult run_limited(const std::string& limits, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd) {
  // The shell takes the first word after the script as $0, here the program, and the rest as $@. A
  // failing limit stops at &&, and exec makes the status the program's own.
  std::vector<std::string> shell = {"-c", limits + " && exec \"$0\" \"$@\"", program};
  shell.insert(shell.end(), args.begin(), args.end());
  return run("/bin/sh", shell, cwd);
}

void write_table(const std::string& path, const std::vector<DBFFieldDesc>& fields,
                 const std::vector<Row>& rows) {
  DBFTable table(path, create_new);
  for (const DBFFieldDesc& f : fields) table.add_field(f);
  {
    DBFCursor cursor(table, 0);
    for (const Row& row : rows) {
      cursor.append();
      char* bytes = cursor.record_for_update();
      // Byte 0 of a record is its deletion flag, so fields start at 1.
      int offset = 1;
      for (size_t i = 0; i < fields.size() && i < row.size(); ++i) {
        const std::string& text = row[i];
        const size_t width = size_t(fields[i].width);
        const size_t n = std::min(text.size(), width);
        char* field = bytes + offset;
        // Text starts at the left edge, anything else ends at the right: "4.5" in width 8 fills
        // bytes 5 to 7. Longer texts keep their first width characters.
        if (fields[i].type == 'C')
          std::memcpy(field, text.data(), n);
        else
          std::memcpy(field + width - n, text.data(), n);
        offset += fields[i].width;
      }
      cursor.next();
    }
  }
  table.close();
}

std::string table_bytes(const std::vector<DBFFieldDesc>& fields, const std::vector<Row>& rows) {
  // One flag byte plus the widths: fields of 40 and 20 give 61.
  unsigned record_length = 1;
  for (const DBFFieldDesc& f : fields) record_length += unsigned(f.width);
  std::string bytes(dbf_format::kHeaderSize, '\0');
  bytes[0] = dbf_format::kVersion;
  dbf_bytes::set_record_count(bytes, uint32_t(rows.size()));
  dbf_bytes::set_header_length(bytes, uint32_t(dbf_bytes::header_length_for(fields.size())));
  dbf_bytes::set_record_length(bytes, record_length);
  for (const DBFFieldDesc& f : fields) {
    std::string d(dbf_format::kDescriptorSize, '\0');
    // Replaces as many bytes as it inserts, so the descriptor keeps its size and a short name
    // stays zero-filled.
    d.replace(0, std::min<size_t>(f.name.size(), dbf_format::kNameSize), f.name, 0,
              dbf_format::kNameSize);
    d[dbf_bytes::kTypeAt] = f.type;
    d[dbf_bytes::kWidthAt] = char(f.width);
    d[dbf_bytes::kDecimalsAt] = char(f.decimals);
    bytes += d;
  }
  bytes += dbf_format::kTerminator;
  for (const Row& row : rows) {
    bytes += dbf_format::kBlank;
    for (const std::string& text : row) bytes += text;
  }
  // A table without records ends at the header terminator.
  if (!rows.empty()) bytes += dbf_format::kEndMarker;
  return bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string read_table_undated(const std::string& path) {
  std::string bytes = read_file(path);
  for (size_t i = 1; i < 4 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

bool file_exists(const std::string& path) { return fs::exists(path); }

std::map<std::string, std::string> folder_snapshot(const std::string& folder) {
  std::map<std::string, std::string> snapshot;
  // A folder that may not be entered (a test's locked folder, walked by a
  // user who is not root) shows as a folder; what it holds cannot change
  // through a program that may not enter it either.
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
    // Lexically: a link that loops cannot be resolved.
    const std::string name = entry.path().lexically_relative(folder).string();
    // Tested first because is_directory follows links and would report a link to a folder as a
    // folder.
    if (entry.is_symlink())
      snapshot[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    else if (entry.is_directory())
      snapshot[name] = "<folder>";
    else
      snapshot[name] = read_file(entry.path().string());
  }
  return snapshot;
}

void write_parameters(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<Row> rows;
  for (const auto& [name, value] : values) rows.push_back({name, value});
  // Values are stored as given, not reformatted: "0.5" gets 17 blanks before it.
  write_table(path, {{"NAME", 'C', 40, 0}, {"VALUE", 'N', 20, 8}}, rows);
}
