// How a message shows a number: with up to 15 significant digits, so that
// an ARC_ID or a node number of up to 15 digits shows whole ("1187",
// "55000100000017") and a measured value without the noise of its last
// binary digits ("12.5", "0.018", "1e+20"). Every message that quotes a
// number formats it here. Two keep their own form on purpose: a value that
// does not fit a field shows all 17 digits (dbf/dbf_error.cpp), since the
// digits past the 15th may be what does not fit; netorient shows the
// shortest text that reads back as the value, as its results hold it.
#ifndef FAILURE_NUMBER_IN_MESSAGE_H_
#define FAILURE_NUMBER_IN_MESSAGE_H_

#include <cstdio>
#include <string>

inline std::string number_in_message(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

#endif  // FAILURE_NUMBER_IN_MESSAGE_H_
