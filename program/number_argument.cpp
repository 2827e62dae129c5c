/*
 * Turns command-line text into numbers, refusing text that is only partly a number; part_argument
 * cuts K/N at the slash and hands each half to whole_number_argument, so both halves get the same
 * digit and range checks.
 */
#include "program/number_argument.h"

#include <cmath>
#include <cstdlib>

#include "failure/program_failure.h"

double number_argument(const std::string& text, const std::string& what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // The end test refuses trailing text such as "12x", and isfinite refuses "inf", "nan" and values
  // that overflow to infinity, such as "1e999".
  if (text.empty() || end != begin + text.size() || !std::isfinite(value)) {
    throw program_failure{what + " \"" + text + "\" is not a number"};
  }
  return value;
}

uint64_t whole_number_argument(const std::string& text, const char* option, uint64_t low,
                               uint64_t high) {
  uint64_t value = 0;
  // UINT64_MAX has 20 digits, so longer text is refused even when it is only padded with zeros.
  bool ok = !text.empty() && text.size() <= 20;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    if (!ok) break;
    const uint64_t digit = uint64_t(c - '0');
    // Tested before multiplying, so value cannot wrap: after 1844674407370955161 a digit 5 still
    // fits, a 6 does not.
    if (value > (UINT64_MAX - digit) / 10)
      ok = false;
    else
      value = value * 10 + digit;
  }
  if (!ok || value < low || value > high)
    throw program_failure{std::string(option) + " \"" + text + "\": give a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high)};
  return value;
}

PartArgument part_argument(const std::string& text, const char* option) {
  const size_t slash = text.find('/');
  const auto bad = [&] {
    return program_failure{std::string(option) + " \"" + text +
                           "\": give the part as K/N, 1 <= K <= N, e.g. 2/8"};
  };
  if (slash == std::string::npos) throw bad();
  PartArgument part;
  try {
    part.k = whole_number_argument(text.substr(0, slash), option, 1, UINT32_MAX);
    part.n = whole_number_argument(text.substr(slash + 1), option, 1, UINT32_MAX);
  } catch (const program_failure&) {
    // Replaces the message about one half with one that quotes the whole K/N text.
    throw bad();
  }
  if (part.k > part.n) throw bad();
  return part;
}
