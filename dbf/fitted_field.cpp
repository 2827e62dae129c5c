#include "dbf/fitted_field.h"

#include <algorithm>

#include "dbf/number_text.h"

DBFFieldDesc FittedField::field() const {
  // The text grows with the magnitude, by one for a minus sign: the largest
  // and the smallest value give the longest text.
  const int needed = std::max(fixed_text_length(largest_, usual_.decimals),
                              fixed_text_length(smallest_, usual_.decimals));
  DBFFieldDesc field = usual_;
  if (needed > field.width) field.width = std::min(needed, std::max(kMaxFittedWidth, usual_.width));
  return field;
}
