// dbfmake: makes a table from CSV, so that a small parameter table or a
// spreadsheet export can be written and edited without a GIS.
//
//   dbfmake -i <csv> -o <dbf>          (-i - reads standard input)
//
// The header line names the fields, plainly or with their type and width
// (NAME:TYPE:WIDTH[:DECIMALS]); every further line is one record. The rules
// for names, values and numbers are those of the CSV reading in csv/
// (csv/csv_table.h, csv/number_grammar.h). A UTF-8 text makes a code-page
// file beside the table.
//
// The whole input is checked before the table is created, so a malformed
// input leaves no table behind.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "csv/csv_error.h"
#include "csv/csv_table.h"
#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/descriptor_io.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "program/program.h"

// The text --help prints, made from man/dbfmake.1 when building.
extern const char kDbfmakeHelp[];

namespace {

const char kUsage[] = "\n\t-i <csv, or - for standard input>\n\t-o <dbf>";

// Writes the table at path and, when its texts hold bytes above 127 (UTF-8),
// the code-page file beside it (its name with .cpg for the extension) saying
// "UTF-8", which GIS readers and dbfread consult to decode the texts. Both
// go through the result writer and are put in place together: a run that
// fails leaves both paths as they were.
void write_table(const std::string& path, const std::vector<DBFFieldDesc>& fields,
                 const std::string& records, int32_t count) {
  StagedTable result(path);
  // Only texts hold bytes above 127; numbers and names are ASCII.
  const bool utf8 =
      std::any_of(records.begin(), records.end(), [](char c) { return (unsigned char)c > 127; });
  std::optional<ResultFile> code_page;
  if (utf8) code_page.emplace(std::filesystem::path(path).replace_extension(".cpg").string());
  DBFTable& table = result.table();
  for (const DBFFieldDesc& field : fields) table.add_field(field);
  const size_t length = table.record_length();
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < count; ++i) {
    cursor.append();
    std::memcpy(cursor.record_for_update(), records.data() + size_t(i) * length, length);
    cursor.next();
  }
  cursor.flush();
  std::vector<ResultFile*> others;
  if (code_page) {
    static const char kUtf8[] = "UTF-8";
    if (!write_at(code_page->descriptor(), kUtf8, sizeof kUtf8 - 1, 0))
      throw result_file_error(result_file_error::cannot_write, code_page->path());
    others.push_back(&*code_page);
  }
  commit_all({&result}, others);
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"dbfmake", kUsage, kDbfmakeHelp, true};
  return run_program<csv_error>(argc, argv, info, [&](const CommandLine& command_line) {
    const std::string& input = command_line.first("-i");
    if (input != "-") check_result_paths({{"-i", input}}, {{"-o", command_line.first("-o")}});
    CsvTable table;
    if (input == "-") {
      table = read_csv_table(std::cin, "dbfmake");
    } else {
      std::ifstream file(input, std::ios::binary);
      if (!file) return report_failure(info, "cannot open \"" + input + "\"");
      table = read_csv_table(file, "dbfmake");
      if (file.bad()) return report_failure(info, "cannot read \"" + input + "\"");
    }
    write_table(command_line.first("-o"), table.fields, table.records, table.count);
    return 0;
  });
}
