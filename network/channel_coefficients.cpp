/*
 * Turns the rows of a NAME/VALUE table into the channel coefficients and words the refusal when
 * the table breaks a rule. One index order ties everything together: the name list, the flags of
 * what was given and value_of all count alpha and beta of each size first, then the constants.
 * read_coefficient_rows collects faults without throwing, while read_channel_coefficients loads
 * the file, runs it and throws for the first fault only. The order in which faults are pushed
 * therefore decides which message the user sees.
 */
#include "network/channel_coefficients.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"
#include "network/layer_error.h"

// The position here is the index k into alpha, beta and the estimated sizes; estimate_d50 takes
// size 1 as BF_DEPTH, so reordering would change its input.
const char* const kChannelSizeNames[kChannelSizes] = {"BF_WIDTH", "BF_DEPTH", "SL_WIDTH",
                                                      "SL_DEPTH", "WB_WIDTH", "WB_DEPTH"};

const ChannelConstant kChannelConstantList[kChannelConstants] = {
    {"MIN_SLOPE", &ChannelCoefficients::min_slope},
    {"TAU_C", &ChannelCoefficients::critical_shields},
    {"SEDIMENT_DENSITY", &ChannelCoefficients::sediment_density},
    {"WATER_DENSITY", &ChannelCoefficients::water_density},
};

ChannelCoefficients::ChannelCoefficients() {
  // NaN marks a size without coefficients, and hydraulic_geometry passes it on as a blank width or
  // depth.
  for (int i = 0; i < kChannelSizes; ++i) {
    alpha[i] = beta[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

const std::vector<std::string>& channel_coefficient_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const char* size : kChannelSizeNames) {
      list.push_back(std::string(size) + "_A");
      list.push_back(std::string(size) + "_B");
    }
    for (const ChannelConstant& c : kChannelConstantList) list.push_back(c.name);
    return list;
  }();
  return names;
}

namespace {

// Where the value of name i of channel_coefficient_names() goes.
double& value_of(ChannelCoefficients& c, std::size_t i) {
  const std::size_t pairs = 2 * kChannelSizes;
  // Index 3 is odd, so it gives beta[1], BF_DEPTH_B; index 13 is past the 12 paired names and
  // gives constant 1, TAU_C.
  if (i < pairs) return i % 2 == 0 ? c.alpha[i / 2] : c.beta[i / 2];
  return c.*kChannelConstantList[i - pairs].member;
}

}  // namespace

CoefficientTable read_coefficient_rows(const std::vector<ParameterRecord>& rows) {
  const std::vector<std::string>& names = channel_coefficient_names();
  CoefficientTable t;
  t.given.assign(names.size(), false);
  std::vector<int32_t> first_row(names.size(), -1);
  std::vector<bool> repeated(names.size(), false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ParameterRecord& row = rows[r];
    const int32_t record = int32_t(r);
    const auto it = std::find(names.begin(), names.end(), row.NAME);
    if (it == names.end()) {
      t.faults.push_back({CoefficientFault::kUnknown, row.NAME, record});
      continue;
    }
    const std::size_t i = std::size_t(it - names.begin());
    // The first value stays in force. A second row reports the repeat, and a third finds repeated
    // set and adds nothing.
    if (t.given[i]) {
      if (!repeated[i])
        t.faults.push_back({CoefficientFault::kTwice, row.NAME, record, first_row[i]});
      repeated[i] = true;
      continue;
    }
    t.given[i] = true;
    first_row[i] = record;
    value_of(t.coefficients, i) = row.VALUE;
  }
  for (std::size_t i = 0; i < 2 * kChannelSizes; i += 2) {
    if (t.given[i] == t.given[i + 1]) continue;
    // With only WB_DEPTH_B given, i is 10, has is 11 and lacks is 10.
    const std::size_t has = t.given[i] ? i : i + 1, lacks = t.given[i] ? i + 1 : i;
    CoefficientFault f{CoefficientFault::kUnpaired, names[has]};
    f.missing = names[lacks];
    t.faults.push_back(f);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double value = value_of(t.coefficients, i);
    if (t.given[i] && std::isinf(value)) {
      CoefficientFault f{CoefficientFault::kNotFinite, names[i]};
      f.value = value;
      t.faults.push_back(f);
    }
  }
  const ChannelCoefficients& c = t.coefficients;
  auto refuse = [&](const char* name, double value, const char* limit) {
    if (std::isinf(value)) return;  // a fault of its own
    CoefficientFault f{CoefficientFault::kOutOfRange, name};
    f.value = value;
    f.limit = limit;
    t.faults.push_back(f);
  };
  // The negated comparisons also refuse NaN, for which every ordering test is false. Defaults are
  // tested too, so the limits hold for the final set and keep the divisor of threshold_d50 above
  // 0: 1.65 * 0.047 = 0.07755 by default.
  if (!(c.min_slope >= 0)) refuse("MIN_SLOPE", c.min_slope, "0 or more");
  if (!(c.critical_shields > 0)) refuse("TAU_C", c.critical_shields, "above 0");
  if (!(c.water_density > 0)) refuse("WATER_DENSITY", c.water_density, "above 0");
  // Without the finite test, an infinite water density would also put the blame on a sound
  // sediment density.
  if (std::isfinite(c.water_density) && !(c.sediment_density > c.water_density)) {
    refuse("SEDIMENT_DENSITY", c.sediment_density, "above WATER_DENSITY");
  }
  return t;
}

namespace {

// netbuild's line for fault in the table shown as table ("\"coef.dbf\"").
std::string fault_message(const CoefficientFault& fault, const std::string& table) {
  switch (fault.kind) {
    case CoefficientFault::kUnknown: {
      std::string names;
      for (const std::string& name : channel_coefficient_names()) {
        names += (names.empty() ? "" : ", ") + name;
      }
      return "unknown coefficient \"" + fault.name + "\" in " + table + "; the coefficients are " +
             names;
    }
    case CoefficientFault::kTwice:
      return fault.name + " is given twice in " + table;
    case CoefficientFault::kUnpaired:
      return table + " gives " + fault.name + " without " + fault.missing +
             "; give both or neither";
    case CoefficientFault::kNotFinite:
      return fault.name + " in " + table + " is infinite; give a finite number";
    case CoefficientFault::kOutOfRange:
      break;
  }
  return fault.name + " in " + table + " must be " + fault.limit;
}

}  // namespace

ChannelCoefficients read_channel_coefficients(const std::string& path) {
  ParameterSet set;
  // Loaded only for the errors it raises; the rows are read again below in table order, which the
  // repeat check and record numbers need.
  set.load(path);  // the table errors every parameter table gives
  DBFTable dbf(path, read_only);
  TypedTable<ParameterRecord> table(dbf);
  std::vector<ParameterRecord> rows(static_cast<std::size_t>(table.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) table.read(int64_t(i), rows[i]);
  const CoefficientTable read = read_coefficient_rows(rows);
  if (!read.faults.empty()) {
    throw stream_layer_error{fault_message(read.faults.front(), "\"" + path + "\"")};
  }
  return read.coefficients;
}
