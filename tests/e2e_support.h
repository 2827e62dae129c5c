// Part of tests/, the end-to-end tests of the programs.
// Helpers for the end-to-end tests: a scratch folder, running a built program
// with its output captured, writing input tables field text by field text,
// and the exact bytes a table should have.
#ifndef TESTS_E2E_SUPPORT_H_
#define TESTS_E2E_SUPPORT_H_

#include <map>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/scratch_dir.h"

struct RunResult {
  int status = -1;  // exit status, 0 to 255; -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs program with args (argv[0] is program itself) in folder cwd. With
// unprivileged, a test run as root runs the program as user and group
// nobody, to whom file permissions apply (cwd must let it in and write).
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, bool unprivileged = false);

// Runs program as run does, under the shell's resource limits set by
// limits first ("ulimit -v 200000", "ulimit -s 1000000 -v 400000").
RunResult run_limited(const std::string& limits, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd);

// One record as the texts of its fields: numbers right-aligned and text
// left-aligned in their widths by write_table; exact field bytes in
// table_bytes.
using Row = std::vector<std::string>;

// Creates a table at path with fields and rows, through the table library.
void write_table(const std::string& path, const std::vector<DBFFieldDesc>& fields,
                 const std::vector<Row>& rows);

// The bytes a table with fields and rows (each text exactly its field's
// width) must have, the date bytes 1 to 3 zero.
std::string table_bytes(const std::vector<DBFFieldDesc>& fields, const std::vector<Row>& rows);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// The file's bytes with the date bytes 1 to 3 zeroed.
std::string read_table_undated(const std::string& path);

bool file_exists(const std::string& path);

// Everything in folder and below it, by path relative to folder: a file's
// bytes, "<folder>" for a folder, "<link to TARGET>" for a symbolic link. Two
// snapshots are equal when no file was created, changed or removed. A folder
// the caller may not enter is listed without what it holds.
std::map<std::string, std::string> folder_snapshot(const std::string& folder);

// A parameter table (NAME C 40, VALUE N 20 8) of name/value texts.
void write_parameters(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& values);

#endif  // TESTS_E2E_SUPPORT_H_
