/*
 * Appends strings and doubles to the caller's buffer as ASCII JSON tokens. A string is decoded
 * completely before its characters are written, so one invalid sequence anywhere makes the whole
 * text go byte by byte instead. Both routes end in append_code_point, which alone decides what is
 * escaped.
 */
#include "report/json_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void append_escape(uint32_t unit, std::string& out) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(unit));
  out += buffer;
}

void append_code_point(uint32_t cp, std::string& out) {
  if (cp >= 0x20 && cp < 0x7F && cp != '<' && cp != '>' && cp != '&' && cp != '\'' && cp != '"' &&
      cp != '\\') {
    out += char(cp);
  } else if (cp > 0xFFFF) {
    // Splits the value into a surrogate pair: U+1F41F leaves 0xF41F, whose upper bits 0x3D give
    // d83d and whose lower ten bits 0x1F give dc1f.
    cp -= 0x10000;
    append_escape(0xD800 + (cp >> 10), out);
    append_escape(0xDC00 + (cp & 0x3FF), out);
  } else {
    append_escape(cp, out);
  }
}

// Decodes text as UTF-8 into code points; false when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
bool decode_utf8(std::string_view text, std::vector<uint32_t>& points) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    int extra = 0;
    uint32_t cp = 0, min = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The last continuation byte is at i + extra, which must lie inside the text before the loop
    // reads it.
    if (extra > 0 && i + size_t(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t c = uint8_t(text[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    // The minimum for each length rejects overlong forms: C0 BC decodes to 0x3C, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    points.push_back(cp);
    i += size_t(extra) + 1;
  }
  return true;
}

}  // namespace

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  std::vector<uint32_t> points;
  if (decode_utf8(text, points)) {
    for (uint32_t cp : points) append_code_point(cp, out);
  } else {
    // Where char is signed, byte FC without the cast would widen to 0xFFFFFFFC rather than 0xFC.
    for (char ch : text) append_code_point(uint8_t(ch), out);
  }
  out += '"';
}

void append_json_g_round_trip(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest of 15 to 17 significant digits that reads back exactly.
  char buffer[32];
  // 17 significant digits identify any finite double, so the buffer holds an exact form even when
  // the loop runs to its end.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  out += buffer;
}
