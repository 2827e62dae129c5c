/*
 * Words the place of a fault for CsvReader's row errors.
 */
#include "csv/csv_error.h"

std::string csv_place(int line, std::size_t column, const std::string& name) {
  // Index 1 prints as column 2.
  std::string text = "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}
