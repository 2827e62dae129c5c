/*
 * Parses text with strtod, refusing leftovers ("12x"), infinities, NaN and the empty string, where
 * strtod's end would match the text's end.
 */
#include "program/number_argument.h"

#include <cmath>
#include <cstdlib>

#include "failure/program_failure.h"

double number_argument(const std::string& text, const std::string& what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(value)) {
    throw program_failure{what + " \"" + text + "\" is not a number"};
  }
  return value;
}
