// How a message shows a number, in two forms with two names:
//   number_in_message   up to 15 significant digits, so that an ARC_ID or a
//                       node number of up to 15 digits shows whole ("1187",
//                       "55000100000017") and a measured value without the
//                       noise of its last binary digits ("12.5", "0.018",
//                       "1e+20"); what every message uses unless it has a
//                       reason not to;
//   number_round_trip   the shortest text that reads back as the value
//                       exactly ("0.1", "0.30000000000000004"), for a
//                       message about a value as a result holds it
//                       (netorient's node and ARC_ID values).
// A value that does not fit a field shows all 17 digits (dbf/dbf_error.cpp),
// since the digits past the 15th may be what does not fit.
#ifndef FAILURE_NUMBER_IN_MESSAGE_H_
#define FAILURE_NUMBER_IN_MESSAGE_H_

#include <charconv>
#include <cstdio>
#include <string>

inline std::string number_in_message(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

inline std::string number_round_trip(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

#endif  // FAILURE_NUMBER_IN_MESSAGE_H_
