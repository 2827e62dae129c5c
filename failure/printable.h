// Part of failure/, a library the tools share: how library code fails and quotes input.
// Text from the user's files and command line made safe to show on a
// terminal: a message that quotes input must not let the input's bytes
// (a NUL, an escape sequence) reach the terminal as themselves.
#ifndef FAILURE_PRINTABLE_H_
#define FAILURE_PRINTABLE_H_

#include <string>
#include <string_view>

// text with every control character but the line feed (bytes 0x00 to 0x1F,
// 0x7F, and the UTF-8 encodings of U+0080 to U+009F) shown as \xHH, one
// \xHH per byte; everything else, other UTF-8 text included, as it is. The
// line feed stays: the programs' messages may span lines.
std::string printable(std::string_view text);

#endif  // FAILURE_PRINTABLE_H_
