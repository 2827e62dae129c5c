#include "csv/csv_reader.h"

#include <cstdio>

CsvReader::CsvReader(std::istream& in) : in_(in) {
  // Excel's "CSV UTF-8" starts with the byte-order mark EF BB BF. Only one
  // byte can go back into a stream, and no field name starts with EF.
  if (in_.peek() != 0xEF) return;
  in_.get();
  if (in_.peek() != 0xBB) {
    in_.unget();
    return;
  }
  in_.get();
  if (in_.get() != 0xBF) throw csv_error{"line 1: the input starts with a broken byte-order mark"};
}

bool CsvReader::next_row(std::vector<std::string>& values) {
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

void CsvReader::read_row(std::vector<std::string>& values) {
  std::string value;
  for (;;) {
    int ch = in_.get();
    if (ch == '"' && value.empty()) {
      read_quoted(value, values.size());
      ch = in_.get();
      if (ch != ',' && ch != '\n' && ch != EOF && !(ch == '\r' && in_.peek() == '\n')) {
        throw csv_error{csv_place(line_, values.size()) + ": a closing quote must end the value"};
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
      throw csv_error{csv_place(line_, values.size()) +
                      ": a quote inside an unquoted value; quote the whole value"};
    }
    value += char(ch);
  }
}

// Reads a quoted value after its opening quote, up to its closing quote.
void CsvReader::read_quoted(std::string& value, std::size_t column) {
  const int start = line_;
  for (;;) {
    const int ch = in_.get();
    if (ch == EOF) throw csv_error{csv_place(start, column) + ": a quoted value is never closed"};
    if (ch == '"') {
      if (in_.peek() != '"') return;
      in_.get();
    }
    if (ch == '\n') ++line_;
    value += char(ch);
  }
}
