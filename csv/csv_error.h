// Part of csv/, a library the tools share: CSV text read into dBase fields and records.
// How reading CSV fails: a message that names the line and column of the
// fault, "line 3, column 2 (VALUE): ...", ready to be printed as it is.
#ifndef CSV_CSV_ERROR_H_
#define CSV_CSV_ERROR_H_

#include <cstddef>
#include <string>

// A malformed input, with the place it was found at in its text.
struct csv_error {
  std::string text;
  std::string message() const { return text; }
};

// Where a value stands in the input, for messages: "line 3, column 2 (VALUE)"
// for the column at index column (counted from 0) of line (counted from 1);
// without the parenthesis when name is empty.
std::string csv_place(int line, std::size_t column, const std::string& name = "");

#endif  // CSV_CSV_ERROR_H_
