#include "csv/csv_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "csv/csv_error.h"
#include "csv/csv_reader.h"
#include "csv/number_grammar.h"
#include "dbf/field_text.h"
#include "dbf/number_text.h"

namespace {

constexpr int kMaxNameLength = 10;
const char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int kMaxWidth = 254;
// Record length is a 16-bit count that includes the deletion flag.
constexpr int kMaxRecordLength = 65535;

// text without the blanks (and NUL bytes) around it (field_text.h).
std::string trimmed(const std::string& text) {
  return std::string(::trimmed(std::string_view(text)));
}

bool is_field_name(const std::string& name) {
  return !name.empty() && std::isalpha((unsigned char)name[0]) &&
         int(name.size()) <= kMaxNameLength &&
         name.find_first_not_of(kNameCharacters) == std::string::npos;
}

const char kNameRule[] =
    "a name is a letter, then letters, digits or underscores, 10 characters "
    "at most";

// Reads one field declaration NAME:TYPE:WIDTH[:DECIMALS] of column, blanks
// around it allowed.
DBFFieldDesc parse_field(const std::string& declaration, size_t column) {
  const std::string text = trimmed(declaration);
  auto bad = [&](const std::string& why) {
    return csv_error{csv_place(1, column) + ": field \"" + text + "\": " + why +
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

// The message for a value with a decimal comma at where.
csv_error decimal_comma_error(const std::string& where, const std::string& value) {
  std::string pointed = trimmed(value);
  pointed[pointed.find(',')] = '.';
  return csv_error{where + ": \"" + value + "\" looks like a decimal comma; write " + pointed +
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

  // The field for name; raises csv_error when no field can hold the
  // values, or when they are numbers but for a decimal comma.
  DBFFieldDesc field(const std::string& name, size_t column) const {
    if (!has_value_) return DBFFieldDesc{name, 'C', int(std::max<size_t>(1, longest_)), 0};
    if (comma_line_ != 0 && !text_) {
      throw decimal_comma_error(csv_place(comma_line_, column, name), comma_value_);
    }
    if (!numbers_) {
      if (longest_ > size_t(kMaxWidth)) {
        throw csv_error{csv_place(1, column, name) + ": a text of " + std::to_string(longest_) +
                        " characters; a text field holds at most " + std::to_string(kMaxWidth)};
      }
      return DBFFieldDesc{name, 'C', int(longest_), 0};
    }
    const int width = (negative_ ? 1 : 0) + whole_digits_ + (decimals_ > 0 ? 1 + decimals_ : 0);
    if (width > kMaxWidth) {
      throw csv_error{csv_place(1, column, name) + ": numbers of " + std::to_string(width) +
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
  auto where = [&] { return csv_place(line, column, field.name) + ": "; };
  if (field.type == 'C') {
    if (value.size() > width) {
      throw csv_error{where() + "\"" + value + "\" is longer than " + std::to_string(width) +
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
    if (has_decimal_comma(value))
      throw decimal_comma_error(csv_place(line, column, field.name), value);
    throw csv_error{where() + "\"" + value + "\" is not a number"};
  }
  format_number(read_number(value.data(), value.size()), field.type, field.width, field.decimals,
                out);
  if (out[0] == '*') {
    throw csv_error{where() + value + " does not fit " + std::to_string(width) +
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

}  // namespace

CsvTable read_csv_table(std::istream& in, const std::string& reader_name) {
  CsvTable table;
  std::vector<DBFFieldDesc>& fields = table.fields;
  std::string& records = table.records;
  int32_t& count = table.count;
  CsvReader reader(in);
  std::vector<std::string> header;
  if (!reader.next_row(header)) throw csv_error{"the input is empty; it needs a header line"};
  // Columns with no name after the last named one, as spreadsheets save
  // them, are left out while they hold nothing.
  const size_t written = header.size();
  size_t columns = written;
  while (columns > 1 && trimmed(header[columns - 1]).empty()) --columns;
  header.resize(columns);
  if (columns > size_t(dbf_format::kMaxFields)) {
    throw csv_error{"line 1: " + count_of(columns, "field") + "; a table holds at most " +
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
      throw csv_error{"line 1: \"" + name + "\": the values are separated by semicolons; " +
                      reader_name +
                      " reads commas: save the file as CSV with commas between values "
                      "(and a point as the decimal separator)"};
    }
    if (!is_field_name(name)) {
      throw csv_error{csv_place(1, c) + ": \"" + name + "\" is no field name: " + kNameRule};
    }
    fields.push_back(DBFFieldDesc{name, 'C', 1, 0});  // chosen from the values below
  }
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (fields[i].name == fields[j].name) {
        throw csv_error{csv_place(1, i) + ": field " + fields[i].name + " is named twice"};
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
          throw csv_error{csv_place(line, c) + ": \"" + values[c] +
                          "\" stands in a column with no field name; name the column or "
                          "delete it"};
        }
      }
      values.resize(columns);
    }
    if (values.size() != columns) {
      throw csv_error{"line " + std::to_string(line) + ": " + count_of(values.size(), "value") +
                      " where the header names " + count_of(columns, "field")};
    }
    if (cells.lines.size() == size_t(INT32_MAX)) throw csv_error{"too many records"};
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
    throw csv_error{"line 1: the fields are wider than " + std::to_string(kMaxRecordLength - 1) +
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
  return table;
}
