#include "network/field_exchange.h"

#include <algorithm>
#include <cstring>

#include "dbf/number_text.h"

namespace {

// Field widths are one byte in the file.
constexpr int kMaxWidth = 255;

// Writes value in field's format into text; false when it would not read
// back as value.
bool format_exactly(double value, const NumberField& field, char* text) {
  format_number(value, field.type, field.width, field.decimals, text);
  return read_number(text, size_t(field.width)) == value;
}

}  // namespace

std::optional<Misfit> FieldExchange::exchange(char* record) const {
  char* a = record + a_.offset;
  char* b = record + b_.offset;
  if (a_.type == b_.type && a_.width == b_.width && a_.decimals == b_.decimals) {
    std::swap_ranges(a, a + a_.width, b);
    return std::nullopt;
  }
  const double a_value = read_number(a, size_t(a_.width));
  const double b_value = read_number(b, size_t(b_.width));
  char a_text[kMaxWidth], b_text[kMaxWidth];
  if (!format_exactly(b_value, a_, a_text)) return Misfit{&a_, b_value};
  if (!format_exactly(a_value, b_, b_text)) return Misfit{&b_, a_value};
  std::memcpy(a, a_text, size_t(a_.width));
  std::memcpy(b, b_text, size_t(b_.width));
  return std::nullopt;
}
