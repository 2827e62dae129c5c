// Part of csv/, a library the tools share: CSV text read into dBase fields and records.
// A whole CSV input made into the fields and records of a dBase table,
// checked throughout before anything is written.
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
// (at least 1). A number written with a leading zero ("007") is taken as
// text, so that it keeps its zero. Numbers follow csv/number_grammar.h.
//
// Every further row is one record with one value per field (csv_reader.h).
// Columns with no name after the last named one, as spreadsheets save them,
// are left out while they hold nothing. An empty numeric value leaves the
// field blank. A text longer than its field and a number whose text does
// not fit are errors, never cut.
#ifndef CSV_CSV_TABLE_H_
#define CSV_CSV_TABLE_H_

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"

// The fields and records a CSV input makes.
struct CsvTable {
  std::vector<DBFFieldDesc> fields;
  // The record bytes, one record after the other, each its deletion flag
  // (a blank) and then its fields at their widths, as the table stores them.
  std::string records;
  int32_t count = 0;  // the records
};

// Reads and checks the whole CSV of in. reader names the program in the
// message for a file of semicolon-separated values ("dbfmake reads
// commas"). Raises csv_error (csv/csv_error.h) for the first fault: a
// malformed row, a bad header, a value that fits no field. Memory: about
// twice the size of the input, plus the records.
CsvTable read_csv_table(std::istream& in, const std::string& reader);

#endif  // CSV_CSV_TABLE_H_
