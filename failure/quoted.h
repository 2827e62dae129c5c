// Part of failure/, a library the tools share: how library code fails and quotes input.
// How a message names a path or a value the user gave: between double
// quotes, "streams.shp", so that a name with blanks or an empty one shows
// where it begins and ends. The text goes in as it is; a caller that quotes
// bytes from the command line or a file escapes them first
// (cmdline/command_line.h escaped_argument, failure/printable.h).
#ifndef FAILURE_QUOTED_H_
#define FAILURE_QUOTED_H_

#include <string>
#include <string_view>

inline std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

#endif  // FAILURE_QUOTED_H_
