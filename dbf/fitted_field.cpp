#include "dbf/fitted_field.h"

#include <algorithm>

#include "dbf/number_text.h"

DBFFieldDesc FittedField::field() const {
  // The text grows with the magnitude, by one for a minus sign: the largest
  // and the smallest value give the longest text.
  const int largest = fixed_text_length(largest_, usual_.decimals);
  const int smallest = fixed_text_length(smallest_, usual_.decimals);
  const int needed = std::max(largest, smallest);
  DBFFieldDesc field = usual_;
  if (needed <= field.width) return field;
  // Asterisks would read back as 0: a value no field may hold is refused.
  const int max_width = std::max(kMaxFittedWidth, usual_.width);
  if (needed > max_width) {
    throw value_too_wide(field.name, largest >= smallest ? largest_ : smallest_, max_width);
  }
  field.width = needed;
  return field;
}
