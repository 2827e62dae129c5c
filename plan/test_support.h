// Part of plan/, what each reach's habitat is worth: helpers of its tests.
#ifndef PLAN_TEST_SUPPORT_H_
#define PLAN_TEST_SUPPORT_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "params/parameter_set.h"

namespace plan_test {

using Parameters = std::vector<std::pair<std::string, double>>;

// The parameters as a parameter set, in their order.
inline ParameterSet parameter_set(const Parameters& parameters) {
  ParameterSet set;
  for (const auto& [name, value] : parameters) set.insert({name, value});
  return set;
}

// The bits of x, to compare two doubles exactly.
inline std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace plan_test

#endif  // PLAN_TEST_SUPPORT_H_
