// dbfmake: makes a table from CSV, so that a small parameter table or a
// spreadsheet export can be written and edited without a GIS.
//
//   dbfmake -i <csv> -o <dbf>          (-i - reads standard input)
//
// Each name of the header line is either a plain field name, whose type and
// width are chosen from the values, or a declaration NAME:TYPE:WIDTH or
// NAME:TYPE:WIDTH:DECIMALS, e.g. NAME:C:40,VALUE:N:20:8, that fixes them;
// one header may mix both. A name is a letter, then letters, digits or
// underscores, 10 characters at most. A declared TYPE is C (text,
// left-aligned), N (fixed point) or F (exponent form); widths run from 1 to
// 254, and DECIMALS defaults to 0.
//
// A plain-named column of whole numbers becomes N with the width they need
// and 0 decimals; of other numbers N with the most decimals written; of
// anything else C as wide as the longest value. Empty or blank values count
// for no type; a column of nothing else is C as wide as its widest value
// (at least 1). A number written with a leading zero ("007") is taken as text, so
// that it keeps its zero.
//
// Every further line is one record with one value per field. Values may be
// quoted ("a, b" or "say ""hi"""); quoted values may span lines. Lines that
// are empty are skipped; a line may end in CR LF, and a UTF-8 byte-order
// mark before the header is dropped. A numeric value is a decimal number
// with optional sign, point and exponent, blanks around it allowed; an empty
// numeric value leaves the field blank. A text longer than its field and a
// number whose text does not fit are errors, never cut.
//
// The whole input is checked before the table is created, so a malformed
// input leaves no table behind.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/descriptor_io.h"
#include "dbf/field_text.h"
#include "dbf/number_text.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "program/program.h"

// The text --help prints, made from man/dbfmake.1 when building.
extern const char kDbfmakeHelp[];

namespace {

const char kUsage[] = "\n\t-i <csv, or - for standard input>\n\t-o <dbf>";

constexpr int kMaxNameLength = 10;
const char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int kMaxWidth = 254;
// Record length is a 16-bit count that includes the deletion flag.
constexpr int kMaxRecordLength = 65535;

// A malformed input, with the line it was found on.
struct input_error {
  std::string text;
  std::string message() const { return text; }
};

// Where a value stands in the input, for messages: "line 3, column 2 (VALUE)".
std::string place(int line, size_t column, const std::string& name = "") {
  std::string text = "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

// Splits CSV text into rows of values, one row per call.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {
    // Excel's "CSV UTF-8" starts with the byte-order mark EF BB BF. Only one
    // byte can go back into a stream, and no field name starts with EF.
    if (in_.peek() != 0xEF) return;
    in_.get();
    if (in_.peek() != 0xBB) {
      in_.unget();
      return;
    }
    in_.get();
    if (in_.get() != 0xBF)
      throw input_error{"line 1: the input starts with a broken byte-order mark"};
  }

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
        read_quoted(value, values.size());
        ch = in_.get();
        if (ch != ',' && ch != '\n' && ch != EOF && !(ch == '\r' && in_.peek() == '\n')) {
          throw input_error{place(line_, values.size()) + ": a closing quote must end the value"};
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
        throw input_error{place(line_, values.size()) +
                          ": a quote inside an unquoted value; quote the whole value"};
      }
      value += char(ch);
    }
  }

  // Reads a quoted value after its opening quote, up to its closing quote.
  void read_quoted(std::string& value, size_t column) {
    const int start = line_;
    for (;;) {
      const int ch = in_.get();
      if (ch == EOF) throw input_error{place(start, column) + ": a quoted value is never closed"};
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

bool is_field_name(const std::string& name) {
  return !name.empty() && std::isalpha((unsigned char)name[0]) &&
         int(name.size()) <= kMaxNameLength &&
         name.find_first_not_of(kNameCharacters) == std::string::npos;
}

const char kNameRule[] =
    "a name is a letter, then letters, digits or underscores, 10 characters "
    "at most";

// text without the blanks (and NUL bytes) around it (field_text.h).
std::string trimmed(const std::string& text) {
  return std::string(::trimmed(std::string_view(text)));
}

// Reads one field declaration NAME:TYPE:WIDTH[:DECIMALS] of column, blanks
// around it allowed.
DBFFieldDesc parse_field(const std::string& declaration, size_t column) {
  const std::string text = trimmed(declaration);
  auto bad = [&](const std::string& why) {
    return input_error{place(1, column) + ": field \"" + text + "\": " + why +
                       "; write NAME:TYPE:WIDTH[:DECIMALS], e.g. VALUE:N:20:8, or a plain name"};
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
  if (!is_field_name(field.name)) throw bad(kNameRule);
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

// The digits a decimal number needs on each side of the point, as written.
struct NumberShape {
  int whole_digits = 0;  // at least 1
  int decimals = 0;
  bool negative = false;
};

// Whether text (blanks around it allowed) is a decimal number: optional
// sign, digits with an optional point, optional exponent. Fills shape when
// given.
bool is_number(const std::string& text, NumberShape* shape = nullptr) {
  size_t i = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ') + 1;
  if (i == std::string::npos) return false;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const size_t whole_start = i;
  while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
  const size_t whole = i - whole_start;
  size_t fraction = 0;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
  }
  if (whole + fraction == 0) return false;
  long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool minus = i < end && text[i] == '-';
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (minus) exponent = -exponent;
  }
  if (i != end) return false;
  if (shape != nullptr) {
    // Leading zeros of the whole part count for nothing; the exponent moves
    // the point.
    size_t skip = 0;
    while (skip < whole && text[whole_start + skip] == '0') ++skip;
    shape->whole_digits = int(std::max<long>(1, long(whole - skip) + exponent));
    shape->decimals = int(std::max<long>(0, long(fraction) - exponent));
    shape->negative = negative;
  }
  return true;
}

// A number written with a zero before another digit, like an identifier
// "007": kept as text so that its zeros stay.
bool has_leading_zero(const std::string& text) {
  const std::string t = trimmed(text);
  const size_t at = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  return t.size() > at + 1 && t[at] == '0' && t[at + 1] >= '0' && t[at + 1] <= '9';
}

// Whether text (blanks around it allowed) is a number written with a
// decimal comma, as a spreadsheet in a European language saves it: "0,05",
// "-12,5".
bool has_decimal_comma(const std::string& text) {
  const std::string t = trimmed(text);
  const size_t comma = t.find(',');
  if (comma == std::string::npos || t.find(',', comma + 1) != std::string::npos) return false;
  std::string pointed = t;
  pointed[comma] = '.';
  return comma > 0 && comma + 1 < t.size() && std::isdigit((unsigned char)t[comma - 1]) &&
         std::isdigit((unsigned char)t[comma + 1]) && is_number(pointed);
}

// The message for a value with a decimal comma at where.
input_error decimal_comma_error(const std::string& where, const std::string& value) {
  std::string pointed = trimmed(value);
  pointed[pointed.find(',')] = '.';
  return input_error{where + ": \"" + value + "\" looks like a decimal comma; write " + pointed +
                     ", or save the file with a point as the decimal separator"};
}

// The values of a plain-named column seen so far, and the field they need.
class ColumnShape {
 public:
  void add(const std::string& value, int line) {
    // Blanks too: a text field must hold every value as it is written.
    longest_ = std::max(longest_, value.size());
    if (trimmed(value).empty()) return;
    has_value_ = true;
    NumberShape shape;
    if (!has_leading_zero(value) && is_number(value, &shape)) {
      whole_digits_ = std::max(whole_digits_, shape.whole_digits);
      decimals_ = std::max(decimals_, shape.decimals);
      negative_ = negative_ || shape.negative;
      return;
    }
    numbers_ = false;
    if (comma_line_ == 0 && has_decimal_comma(value)) {
      comma_line_ = line;
      comma_value_ = value;
    } else if (!has_decimal_comma(value)) {
      text_ = true;
    }
  }

  // The field for name; raises input_error when no field can hold the
  // values, or when they are numbers but for a decimal comma.
  DBFFieldDesc field(const std::string& name, size_t column) const {
    if (!has_value_) return DBFFieldDesc{name, 'C', int(std::max<size_t>(1, longest_)), 0};
    if (comma_line_ != 0 && !text_) {
      throw decimal_comma_error(place(comma_line_, column, name), comma_value_);
    }
    if (!numbers_) {
      if (longest_ > size_t(kMaxWidth)) {
        throw input_error{place(1, column, name) + ": a text of " + std::to_string(longest_) +
                          " characters; a text field holds at most " + std::to_string(kMaxWidth)};
      }
      return DBFFieldDesc{name, 'C', int(longest_), 0};
    }
    const int width = (negative_ ? 1 : 0) + whole_digits_ + (decimals_ > 0 ? 1 + decimals_ : 0);
    if (width > kMaxWidth) {
      throw input_error{place(1, column, name) + ": numbers of " + std::to_string(width) +
                        " characters; declare the field, e.g. " + name + ":F:20"};
    }
    return DBFFieldDesc{name, 'N', width, decimals_};
  }

 private:
  bool numbers_ = true;
  bool text_ = false;   // a value that is neither a number nor one with a decimal comma
  int comma_line_ = 0;  // the first value with a decimal comma, 0 for none
  std::string comma_value_;
  bool has_value_ = false;  // a value other than blanks seen
  size_t longest_ = 0;
  int whole_digits_ = 1;
  int decimals_ = 0;
  bool negative_ = false;
};

// Writes value into the field's bytes at out, width of them.
void fill_field(const DBFFieldDesc& field, const std::string& value, int line, size_t column,
                char* out) {
  const size_t width = size_t(field.width);
  auto where = [&] { return place(line, column, field.name) + ": "; };
  if (field.type == 'C') {
    if (value.size() > width) {
      throw input_error{where() + "\"" + value + "\" is longer than " + std::to_string(width) +
                        " characters"};
    }
    std::memset(out, ' ', width);
    std::memcpy(out, value.data(), value.size());
    return;
  }
  if (value.find_first_not_of(' ') == std::string::npos) {
    std::memset(out, ' ', width);  // no value
    return;
  }
  if (!is_number(value)) {
    if (has_decimal_comma(value)) throw decimal_comma_error(place(line, column, field.name), value);
    throw input_error{where() + "\"" + value + "\" is not a number"};
  }
  format_number(read_number(value.data(), value.size()), field.type, field.width, field.decimals,
                out);
  if (out[0] == '*') {
    throw input_error{where() + value + " does not fit " + std::to_string(width) +
                      " characters with " + std::to_string(field.decimals) + " decimals"};
  }
}

// "1 value", "3 values".
std::string count_of(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Every value of the input after the header, one after the other, with the
// line each row began on. One string for all, so that a large input costs
// little more than its own size.
struct Cells {
  std::string text;
  std::vector<size_t> ends;  // end of each value in text
  std::vector<int> lines;    // line of each row

  std::string value(size_t row, size_t column, size_t columns) const {
    const size_t i = row * columns + column;
    const size_t begin = i == 0 ? 0 : ends[i - 1];
    return text.substr(begin, ends[i] - begin);
  }
};

// Reads and checks the whole CSV; returns the fields and the record bytes,
// deletion flags included, one record after the other.
void read_csv(std::istream& in, std::vector<DBFFieldDesc>& fields, std::string& records,
              int32_t& count) {
  CsvReader reader(in);
  std::vector<std::string> header;
  if (!reader.next_row(header)) throw input_error{"the input is empty; it needs a header line"};
  // Columns with no name after the last named one, as spreadsheets save
  // them, are left out while they hold nothing.
  const size_t written = header.size();
  size_t columns = written;
  while (columns > 1 && trimmed(header[columns - 1]).empty()) --columns;
  header.resize(columns);
  if (columns > size_t(dbf_format::kMaxFields)) {
    throw input_error{"line 1: " + count_of(columns, "field") + "; a table holds at most " +
                      std::to_string(dbf_format::kMaxFields)};
  }
  std::vector<bool> declared(columns);
  for (size_t c = 0; c < columns; ++c) {
    declared[c] = header[c].find(':') != std::string::npos;
    if (declared[c]) {
      fields.push_back(parse_field(header[c], c));
      continue;
    }
    const std::string name = trimmed(header[c]);
    if (!is_field_name(name) && columns == 1 && name.find(';') != std::string::npos) {
      throw input_error{"line 1: \"" + name +
                        "\": the values are separated by semicolons; "
                        "dbfmake reads commas: save the file as CSV with commas between values "
                        "(and a point as the decimal separator)"};
    }
    if (!is_field_name(name)) {
      throw input_error{place(1, c) + ": \"" + name + "\" is no field name: " + kNameRule};
    }
    fields.push_back(DBFFieldDesc{name, 'C', 1, 0});  // chosen from the values below
  }
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (fields[i].name == fields[j].name) {
        throw input_error{place(1, i) + ": field " + fields[i].name + " is named twice"};
      }
    }
  }

  Cells cells;
  std::vector<ColumnShape> shapes(columns);
  std::vector<std::string> values;
  while (reader.next_row(values)) {
    const int line = reader.row_line();
    if (values.size() == written && written > columns) {
      for (size_t c = columns; c < written; ++c) {
        if (!trimmed(values[c]).empty()) {
          throw input_error{place(line, c) + ": \"" + values[c] +
                            "\" stands in a column with no field name; name the column or "
                            "delete it"};
        }
      }
      values.resize(columns);
    }
    if (values.size() != columns) {
      throw input_error{"line " + std::to_string(line) + ": " + count_of(values.size(), "value") +
                        " where the header names " + count_of(columns, "field")};
    }
    if (cells.lines.size() == size_t(INT32_MAX)) throw input_error{"too many records"};
    cells.lines.push_back(line);
    for (size_t c = 0; c < columns; ++c) {
      if (!declared[c]) shapes[c].add(values[c], line);
      cells.text += values[c];
      cells.ends.push_back(cells.text.size());
    }
  }
  int record_length = 1;
  for (size_t c = 0; c < columns; ++c) {
    if (!declared[c]) fields[c] = shapes[c].field(fields[c].name, c);
    record_length += fields[c].width;
  }
  if (record_length > kMaxRecordLength) {
    throw input_error{"line 1: the fields are wider than " + std::to_string(kMaxRecordLength - 1) +
                      " characters together"};
  }

  count = int32_t(cells.lines.size());
  records.assign(size_t(count) * size_t(record_length), ' ');
  for (size_t r = 0; r < size_t(count); ++r) {
    size_t offset = r * size_t(record_length) + 1;  // after the deletion flag
    for (size_t c = 0; c < columns; ++c) {
      fill_field(fields[c], cells.value(r, c, columns), cells.lines[r], c, &records[offset]);
      offset += size_t(fields[c].width);
    }
  }
}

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
  return run_program<input_error>(argc, argv, info, [&](const CommandLine& command_line) {
    const std::string& input = command_line.first("-i");
    if (input != "-") check_result_paths({{"-i", input}}, {{"-o", command_line.first("-o")}});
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
