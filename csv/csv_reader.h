// Part of csv/, a library the tools share: CSV text read into dBase fields and records.
// The rows of CSV text, one by one: values between commas, quoted values
// ("a, b", "say ""hi""") that may span lines, rows ending in LF or CR LF,
// empty lines skipped, a UTF-8 byte-order mark before the first row
// dropped. A CR that is not before an LF is a byte of its value.
#ifndef CSV_CSV_READER_H_
#define CSV_CSV_READER_H_

#include <istream>
#include <string>
#include <vector>

#include "csv/csv_error.h"

class CsvReader {
 public:
  // Reads from in, which must outlive the reader. Drops a byte-order mark
  // (EF BB BF) at the start; raises csv_error for one that is cut short.
  explicit CsvReader(std::istream& in);

  // Reads the next row that is not empty into values, one string per value
  // with its quotes taken off and its doubled quotes made single; a row of
  // n commas has n + 1 values. Returns false at the end of the input.
  // Raises csv_error for a quote inside an unquoted value, a closing quote
  // not followed by a comma or the end of the row, or a quoted value that
  // never ends. A read error of in ends the input: the caller checks in.
  bool next_row(std::vector<std::string>& values);

  // The line on which the last row began, counted from 1.
  int row_line() const { return row_line_; }

 private:
  void read_row(std::vector<std::string>& values);
  void read_quoted(std::string& value, std::size_t column);

  std::istream& in_;
  int line_ = 0;
  int row_line_ = 0;
};

#endif  // CSV_CSV_READER_H_
