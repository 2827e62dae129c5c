/*
 * Tests a value against the range a ParameterSense admits and words that range for messages; both
 * functions switch on the same enum.
 */
#include "params/parameter_sense.h"

#include <cmath>

bool within_sense(ParameterSense sense, double value) {
  // Comes before the switch because kAny and kForm reach the final return true, which would
  // otherwise admit NaN.
  if (std::isnan(value)) return false;
  switch (sense) {
    case ParameterSense::kFraction:
      return value >= 0 && value <= 1;
    case ParameterSense::kNonNegative:
      return value >= 0;
    case ParameterSense::kPositive:
      return value > 0;
    case ParameterSense::kAny:
    case ParameterSense::kForm:
      break;
  }
  return true;
}

std::string sense_text(ParameterSense sense) {
  switch (sense) {
    case ParameterSense::kFraction:
      return "a fraction from 0 to 1";
    case ParameterSense::kNonNegative:
      return "0 or more";
    case ParameterSense::kPositive:
      return "above 0";
    case ParameterSense::kForm:
      return "a stock-production form";
    case ParameterSense::kAny:
      break;
  }
  return "any number";
}
