// dbfview: prints a table as CSV on standard output, for looking at any
// table the models read or write.
//
//   dbfview <dbf>
//
// The first line holds the field names; then one line per record, in table
// order, deleted or not. A value is its field's text with the padding taken
// off: trailing blanks for C fields, leading and trailing blanks for every
// other type. A control byte in a name or value, the line feed apart
// (failure/printable.h), is shown as \xHH, so that no table sends escape
// sequences to a terminal. A name or value holding a comma, a double quote
// or a line feed is quoted, its quotes doubled. A line that would be empty
// (one field, blank) is written as "", since CSV readers skip empty lines
// and would lose the record. Lines end in a line feed.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/field_text.h"
#include "failure/printable.h"
#include "program/program.h"

// The text --help prints, made from man/dbfview.1 when building.
extern const char kDbfviewHelp[];

namespace {

const char kUsage[] = "\n\t<dbf>";

// Whether printable() would change text: the common case costs no copy.
bool has_control(std::string_view text) {
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0xC2) return true;
  }
  return false;
}

// Appends value to line as one CSV value, its control bytes escaped.
void append_value(std::string_view raw, std::string& line) {
  std::string escaped;
  if (has_control(raw)) escaped = printable(raw);
  const std::string_view value = escaped.empty() ? raw : std::string_view(escaped);
  if (value.find_first_of(",\"\n") == std::string_view::npos) {
    line.append(value);
    return;
  }
  line += '"';
  for (char ch : value) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

// Ends the line of a table with fields: "" for a line that would be empty,
// then the line feed.
void end_line(const std::vector<DBFFieldDesc>& fields, std::string& line) {
  if (line.empty() && !fields.empty()) line = "\"\"";
  line += '\n';
}

// The field text without its padding (field_text.h): a text field keeps its
// leading blanks.
std::string_view shown_text(std::string_view text, char type) {
  return type == 'C' ? trimmed_end(text) : trimmed(text);
}

void print_table(const std::string& path) {
  DBFTable table(path, read_only);
  const std::vector<DBFFieldDesc>& fields = table.fields();

  // Field offsets inside a record, after the deletion flag. The table
  // library has checked that the widths fit the record length.
  std::vector<size_t> offsets;
  size_t offset = 1;
  for (const DBFFieldDesc& field : fields) {
    offsets.push_back(offset);
    offset += size_t(field.width);
  }

  // One line buffer reused for every record.
  std::string line;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) line += ',';
    append_value(fields[f].name, line);
  }
  end_line(fields, line);
  std::fwrite(line.data(), 1, line.size(), stdout);

  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    line.clear();
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f > 0) line += ',';
      const std::string_view text(record + offsets[f], size_t(fields[f].width));
      append_value(shown_text(text, fields[f].type), line);
    }
    end_line(fields, line);
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"dbfview", kUsage, kDbfviewHelp, true};
  return run_program(argc, argv, info, [&](const CommandLine& command_line) {
    print_table(command_line.first("-"));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      return report_failure(info, "cannot write standard output");
    }
    return 0;
  });
}
