/*
 * Copies the text byte by byte, sending control bytes through append_escaped and leaving the line
 * feed and other bytes unchanged.
 */
#include "failure/printable.h"

#include <cstdio>

namespace {

void append_escaped(std::string& out, unsigned char byte) {
  // Room for the backslash, the x, two hex digits and the terminating NUL.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // The C1 controls in UTF-8: 0xC2 followed by 0x80 to 0x9F.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      append_escaped(out, byte);
      // The ++i consumes the second byte, which would otherwise be copied raw next round.
      append_escaped(out, static_cast<unsigned char>(text[++i]));
    } else if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      append_escaped(out, byte);
    } else {
      out += char(byte);
    }
  }
  return out;
}
