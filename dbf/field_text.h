// The padding of field texts. A field is stored at its full width, padded
// with blanks, or with NUL bytes by some writers; these give the text
// without it.
#ifndef DBF_FIELD_TEXT_H_
#define DBF_FIELD_TEXT_H_

#include <cstddef>
#include <string_view>

// Whether ch pads a field: a blank or a NUL byte.
constexpr bool is_padding(char ch) { return ch == ' ' || ch == '\0'; }

// text without the padding at its end; a text field's leading blanks are
// its own.
constexpr std::string_view trimmed_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_padding(text[end - 1])) --end;
  return text.substr(0, end);
}

// text without the padding at either end.
constexpr std::string_view trimmed(std::string_view text) {
  text = trimmed_end(text);
  std::size_t begin = 0;
  while (begin < text.size() && is_padding(text[begin])) ++begin;
  return text.substr(begin);
}

#endif  // DBF_FIELD_TEXT_H_
