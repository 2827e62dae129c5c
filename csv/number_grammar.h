// Part of csv/, a library the tools share: CSV text read into dBase fields and records.
// Which CSV values are numbers, and the field a number needs. A number is
//   [blanks] [+|-] digits [. [digits]] [(e|E) [+|-] digits] [blanks]
// or with no digits before the point (".5"), but at least one digit in
// all; blanks are spaces only. "1,5" (a decimal comma), "0x10", "inf",
// "nan" and "1 000" are not numbers. A number written with a zero before
// another digit ("007") is one by this grammar; the table reader keeps it
// as text (has_leading_zero) so that its zeros stay.
#ifndef CSV_NUMBER_GRAMMAR_H_
#define CSV_NUMBER_GRAMMAR_H_

#include <string>

// The digits a decimal number needs on each side of the point, as written
// and moved by its exponent: "0012.50" 2 and 2, "1.5e2" 3 and 0, "1e-3"
// 1 and 3.
struct NumberShape {
  int whole_digits = 0;  // at least 1; leading zeros count for nothing
  int decimals = 0;      // trailing zeros count
  bool negative = false;
};

// Whether text is a number by the grammar above. Fills shape when given
// and text is a number. The shape counts an exponent's digits only until
// it reaches 100000, far beyond any field's width.
bool is_number(const std::string& text, NumberShape* shape = nullptr);

// Whether text (blanks and NUL bytes around it allowed) starts, after an
// optional sign, with a zero followed by another digit: "007", "-01".
bool has_leading_zero(const std::string& text);

// Whether text (blanks and NUL bytes around it allowed) is a number but for
// one decimal comma between two digits, as a spreadsheet in a European
// language saves it: "0,05", "-12,5".
bool has_decimal_comma(const std::string& text);

#endif  // CSV_NUMBER_GRAMMAR_H_
