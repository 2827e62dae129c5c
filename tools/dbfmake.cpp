// dbfmake: makes a table from CSV, so that a small parameter table can be
// written and edited without a GIS.
//
//   dbfmake -i <csv> -o <dbf>          (-i - reads standard input)
//
// The header line declares the fields as NAME:TYPE:WIDTH or
// NAME:TYPE:WIDTH:DECIMALS, e.g. NAME:C:40,VALUE:N:20:8. TYPE is C (text,
// left-aligned), N (fixed point) or F (exponent form); a name is a letter,
// then letters, digits or underscores, 10 characters at most; widths run
// from 1 to 254, and DECIMALS defaults to 0. Every further line is one
// record with one value per field. Values may be quoted
// ("a, b" or "say ""hi"""); quoted values may span lines. Lines that are
// empty are skipped; a line may end in CR LF. A numeric value is a decimal
// number with optional sign, point and exponent, blanks around it allowed; an
// empty numeric value leaves the field blank. A text longer than its field
// and a number whose text does not fit are errors, never cut.
//
// The whole input is checked before the table is created, so a malformed
// input leaves no table behind.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "program/program.h"
#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/number_text.h"

namespace {

const char kHelp[] =
    "dbfmake: makes a dBase table from CSV.\n\nusage: dbfmake -i <csv, or - for standard input> -o <dbf>\n";

const char kUsage[] = "\n\t-i <csv, or - for standard input>\n\t-o <dbf>";

constexpr int kMaxNameLength = 10;
const char kNameCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int kMaxWidth = 254;
// Record length is a 16-bit count that includes the deletion flag.
constexpr int kMaxRecordLength = 65535;

// A malformed input, with the line it was found on.
struct input_error {
  std::string text;
  std::string message() const { return text; }
};

// Splits CSV text into rows of values, one row per call.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next row that is not empty into values. Returns false at the
  // end of the input. Raises input_error for a quote out of place or a
  // quoted value that never ends.
  bool next_row(std::vector<std::string>& values) {
    for (;;) {
      values.clear();
      int ch = in_.get();
      if (ch == EOF) return false;
      ++line_;
      row_line_ = line_;
      if (ch == '\n' || (ch == '\r' && in_.peek() == '\n')) {
        if (ch == '\r') in_.get();
        continue;  // an empty line
      }
      in_.unget();
      read_row(values);
      return true;
    }
  }

  // The line on which the last row began, counted from 1.
  int row_line() const { return row_line_; }

 private:
  void read_row(std::vector<std::string>& values) {
    std::string value;
    for (;;) {
      int ch = in_.get();
      if (ch == '"' && value.empty()) {
        read_quoted(value);
        ch = in_.get();
        if (ch != ',' && ch != '\n' && ch != EOF && !(ch == '\r' && in_.peek() == '\n')) {
          throw input_error{"line " + std::to_string(line_) +
                            ": a closing quote must end the value"};
        }
      }
      if (ch == '\r' && in_.peek() == '\n') ch = in_.get();
      if (ch == ',' || ch == '\n' || ch == EOF) {
        values.push_back(value);
        value.clear();
        if (ch != ',') return;
        continue;
      }
      if (ch == '"') {
        throw input_error{"line " + std::to_string(line_) +
                          ": a quote inside an unquoted value; quote the whole value"};
      }
      value += char(ch);
    }
  }

  // Reads a quoted value after its opening quote, up to its closing quote.
  void read_quoted(std::string& value) {
    const int start = line_;
    for (;;) {
      const int ch = in_.get();
      if (ch == EOF) {
        throw input_error{"line " + std::to_string(start) + ": a quoted value is never closed"};
      }
      if (ch == '"') {
        if (in_.peek() != '"') return;
        in_.get();
      }
      if (ch == '\n') ++line_;
      value += char(ch);
    }
  }

  std::istream& in_;
  int line_ = 0;
  int row_line_ = 0;
};

// Reads one field declaration NAME:TYPE:WIDTH[:DECIMALS], blanks around it
// allowed.
DBFFieldDesc parse_field(const std::string& declaration) {
  const size_t first = declaration.find_first_not_of(' ');
  const std::string text =
      first == std::string::npos
          ? std::string()
          : declaration.substr(first, declaration.find_last_not_of(' ') + 1 - first);
  auto bad = [&](const std::string& why) {
    return input_error{"line 1: field \"" + text + "\": " + why +
                       "; write NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8"};
  };
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t colon = text.find(':', begin);
    parts.push_back(text.substr(begin, colon - begin));
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  if (parts.size() < 3 || parts.size() > 4) throw bad("not three or four parts");

  auto whole = [&](const std::string& digits, const char* what) {
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      throw bad(std::string(what) + " is not a whole number");
    }
    return std::stoi(digits);
  };
  DBFFieldDesc field;
  field.name = parts[0];
  const bool letter_first = !field.name.empty() && std::isalpha((unsigned char)field.name[0]);
  if (!letter_first || int(field.name.size()) > kMaxNameLength ||
      field.name.find_first_not_of(kNameCharacters) != std::string::npos) {
    throw bad("a name is a letter, then letters, digits or underscores, " +
              std::to_string(kMaxNameLength) + " characters at most");
  }
  if (parts[1] != "C" && parts[1] != "N" && parts[1] != "F") throw bad("the type is C, N or F");
  field.type = parts[1][0];
  field.width = whole(parts[2], "the width");
  if (field.width < 1 || field.width > kMaxWidth) {
    throw bad("the width runs from 1 to " + std::to_string(kMaxWidth));
  }
  field.decimals = parts.size() == 4 ? whole(parts[3], "the decimal count") : 0;
  if (field.decimals > 0 && (field.type == 'C' || field.decimals > field.width - 2)) {
    throw bad(field.type == 'C' ? "a C field has no decimals"
                                : "decimals leave room for a digit and the point");
  }
  return field;
}

// Whether text (blanks around it allowed) is a decimal number: optional
// sign, digits with an optional point, optional exponent.
bool is_number(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ') + 1;
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == end;
}

// Writes value into the field's bytes at out, width of them.
void fill_field(const DBFFieldDesc& field, const std::string& value, int line, char* out) {
  const size_t width = size_t(field.width);
  auto where = [&] {
    return "line " + std::to_string(line) + ", field " + field.name + ": ";
  };
  if (field.type == 'C') {
    if (value.size() > width) {
      throw input_error{where() + "\"" + value + "\" is longer than " +
                        std::to_string(width) + " characters"};
    }
    std::memset(out, ' ', width);
    std::memcpy(out, value.data(), value.size());
    return;
  }
  if (value.find_first_not_of(' ') == std::string::npos) {
    std::memset(out, ' ', width);  // no value
    return;
  }
  if (!is_number(value)) throw input_error{where() + "\"" + value + "\" is not a number"};
  format_number(read_number(value.data(), value.size()), field.type, field.width,
                field.decimals, out);
  if (out[0] == '*') {
    throw input_error{where() + value + " does not fit " + std::to_string(width) +
                      " characters with " + std::to_string(field.decimals) + " decimals"};
  }
}

// "1 value", "3 values".
std::string count_of(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Reads and checks the whole CSV; returns the fields and the record bytes,
// deletion flags included, one record after the other.
void read_csv(std::istream& in, std::vector<DBFFieldDesc>& fields, std::string& records,
              int32_t& count) {
  CsvReader reader(in);
  std::vector<std::string> values;
  if (!reader.next_row(values)) throw input_error{"the input is empty; it needs a header line"};
  int record_length = 1;
  for (const std::string& declaration : values) {
    fields.push_back(parse_field(declaration));
    record_length += fields.back().width;
  }
  if (record_length > kMaxRecordLength) {
    throw input_error{"line 1: the fields are wider than " +
                      std::to_string(kMaxRecordLength - 1) + " characters together"};
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (fields[i].name == fields[j].name) {
        throw input_error{"line 1: field " + fields[i].name + " is declared twice"};
      }
    }
  }

  count = 0;
  while (reader.next_row(values)) {
    const int line = reader.row_line();
    if (values.size() != fields.size()) {
      throw input_error{"line " + std::to_string(line) + ": " + count_of(values.size(), "value") +
                        " where the header declares " + count_of(fields.size(), "field")};
    }
    if (count == INT32_MAX) throw input_error{"too many records"};
    const size_t start = records.size();
    records.resize(start + size_t(record_length), ' ');
    size_t offset = start + 1;  // after the deletion flag
    for (size_t f = 0; f < fields.size(); ++f) {
      fill_field(fields[f], values[f], line, &records[offset]);
      offset += size_t(fields[f].width);
    }
    ++count;
  }
}

void write_table(const std::string& path, const std::vector<DBFFieldDesc>& fields,
                 const std::string& records, int32_t count) {
  DBFTable table(path, create_new);
  for (const DBFFieldDesc& field : fields) table.add_field(field);
  const size_t length = table.record_length();
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < count; ++i) {
    cursor.append();
    std::memcpy(cursor.record_for_update(), records.data() + size_t(i) * length, length);
    cursor.next();
  }
  cursor.flush();
  table.close();
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"dbfmake", kUsage, kHelp, true};
  return run_program<input_error>(argc, argv, info, [&](const CommandLine& command_line) {
    const std::string& input = command_line.first("-i");
    std::vector<DBFFieldDesc> fields;
    std::string records;
    int32_t count = 0;
    if (input == "-") {
      read_csv(std::cin, fields, records, count);
    } else {
      std::ifstream file(input, std::ios::binary);
      if (!file) return report_failure(info, "cannot open \"" + input + "\"");
      read_csv(file, fields, records, count);
      if (file.bad()) return report_failure(info, "cannot read \"" + input + "\"");
    }
    write_table(command_line.first("-o"), fields, records, count);
    return 0;
  });
}
