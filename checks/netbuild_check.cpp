// The check of a netbuild command line: the coefficient table (-c), what
// netbuild will estimate of the channel with it, and the result paths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "checks/checks.h"
#include "checks/input_table.h"
#include "checks/parameter_check.h"
#include "checks/result_check.h"
#include "dbf/fitted_field.h"
#include "failure/number_in_message.h"
#include "network/channel.h"
#include "network/channel_coefficients.h"
#include "params/name_suggestion.h"
#include "streamlayer/netbuild_usage.h"

namespace {

const char kProgram[] = "netbuild";
const char kRefuses[] = "; netbuild refuses the table";

// Published fits of w = alpha A^beta, and of depths, have beta between
// about these.
constexpr double kUsualBetaLow = 0.2, kUsualBetaHigh = 0.4;

// The drainage areas of real reaches lie between these, km²: a hundredth of
// a hectare and about the Amazon's basin.
constexpr double kSmallestArea = 1e-4, kLargestArea = 7e6;
// The decimals of the width and depth fields netbuild writes.
constexpr int kSizeDecimals = 3;

// Where alpha and beta of size k and constant k stand in
// channel_coefficient_names().
std::size_t alpha_at(int k) { return std::size_t(2 * k); }
std::size_t beta_at(int k) { return std::size_t(2 * k + 1); }
std::size_t constant_at(int k) { return std::size_t(2 * kChannelSizes + k); }

// An area bound to three significant digits: "1.07".
std::string area_text(double area) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", area);
  return text;
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// Reads the rows of the table as netbuild will, reporting what stands in
// the way and the texts of its values; false when netbuild cannot read it.
bool read_rows(const InputTable& input, std::vector<ParameterRecord>& rows, Report& report) {
  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<ParameterRecord>(), report)) {
    return false;
  }
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  RecordReader<ParameterRecord> reader(input, *table);
  rows.resize(std::size_t(reader.size()));
  for (int32_t i = 0; i < reader.size(); ++i) reader.read(i, rows[std::size_t(i)], parameter_label);
  reader.report(report);
  return true;
}

// One error per fault that makes netbuild refuse the table.
void report_faults(const InputTable& input, const CoefficientTable& t, Report& report) {
  const std::vector<std::string>& names = channel_coefficient_names();
  for (const CoefficientFault& f : t.faults) {
    auto row = [&] {
      return input.name() + " " + record_label(f.record) + ": " + quoted_bytes(f.name);
    };
    std::string text;
    switch (f.kind) {
      case CoefficientFault::kUnknown:
        text = row() + " is no coefficient" + kRefuses + did_you_mean(f.name, names);
        break;
      case CoefficientFault::kTwice:
        text = row() + " is given again (first in " + record_label(f.first_record) + ")" + kRefuses;
        break;
      case CoefficientFault::kUnpaired:
        text = input.name() + ": " + f.name + " without " + f.missing + kRefuses +
               ": give both or neither";
        break;
      case CoefficientFault::kNotFinite:
        text = input.name() + ": " + f.name + " is " + number_in_message(f.value) +
               ", not a finite number" + kRefuses;
        break;
      case CoefficientFault::kOutOfRange: {
        const auto at = std::find(names.begin(), names.end(), f.name) - names.begin();
        text = input.name() + ": " + f.name + " is " + number_in_message(f.value) +
               (t.given[std::size_t(at)] ? "" : " (the default)") + ", not " + f.limit + kRefuses;
        break;
      }
    }
    report.add(Finding{Level::kError, text});
  }
}

// The values of alpha and beta that netbuild takes as they are.
void report_values(const InputTable& input, const CoefficientTable& t, Report& report) {
  const std::vector<std::string>& names = channel_coefficient_names();
  const ChannelCoefficients& c = t.coefficients;
  Examples low_alpha, odd_beta;
  for (int k = 0; k < kChannelSizes; ++k) {
    const double alpha = c.alpha[k], beta = c.beta[k];
    if (t.given[alpha_at(k)] && t.given[beta_at(k)] && std::isfinite(alpha) &&
        std::isfinite(beta)) {
      // Sizes of more digits than a field holds: netbuild refuses the run
      // when a reach has such an area.
      const AreaRange fits = fitting_areas(alpha, beta, kSizeDecimals);
      const std::string pair = names[alpha_at(k)] + " " + number_in_message(alpha) + " and " +
                               names[beta_at(k)] + " " + number_in_message(beta) + " give a " +
                               kChannelSizeNames[k] + " that no result field holds (1e" +
                               std::to_string(kMaxFittedWidth - 1 - kSizeDecimals) +
                               " or more) for drainage areas ";
      const char* refuses = "; netbuild stops at a reach of such an area";
      if (fits.high < kLargestArea) {
        report.add(Finding{Level::kWarning, input.name() + ": " + pair + "above " +
                                                area_text(fits.high) + " km²" + refuses});
      } else if (fits.low > kSmallestArea) {
        report.add(Finding{Level::kWarning, input.name() + ": " + pair + "below " +
                                                area_text(fits.low) + " km²" + refuses});
      }
    }
    if (t.given[alpha_at(k)] && !(c.alpha[k] > 0)) {
      low_alpha.add([&] { return names[alpha_at(k)] + " " + number_in_message(c.alpha[k]); });
    }
    if (t.given[beta_at(k)] && !(c.beta[k] >= kUsualBetaLow && c.beta[k] <= kUsualBetaHigh)) {
      odd_beta.add([&] { return names[beta_at(k)] + " " + number_in_message(c.beta[k]); });
    }
  }
  report.add(Level::kWarning,
             input.name() +
                 ": alpha not above 0; netbuild estimates widths and depths of 0 or "
                 "below from it",
             low_alpha, "coefficients");
  report.add(Level::kNote,
             input.name() + ": beta outside about " + number_in_message(kUsualBetaLow) + " to " +
                 number_in_message(kUsualBetaHigh) +
                 ", where published fits lie; alpha and beta are regional: take your region's",
             odd_beta, "coefficients");
}

// What netbuild will estimate of the channel from t (no rows without -c).
void report_estimates(const CommandLine& line, const std::string& table, const CoefficientTable& t,
                      Report& report) {
  const ChannelCoefficients defaults;
  std::vector<std::string> defaulted, lacking;
  for (int k = 0; k < kChannelConstants; ++k) {
    const ChannelConstant& constant = kChannelConstantList[k];
    if (!t.given[constant_at(k)]) {
      defaulted.push_back(constant.name + (" " + number_in_message(defaults.*constant.member)));
    }
  }
  for (int k = 0; k < kChannelSizes; ++k) {
    if (!t.given[alpha_at(k)]) lacking.push_back(kChannelSizeNames[k]);
  }
  const bool area = line.has("-A") || line.has("-L");
  const bool depth = t.given[alpha_at(1)] && area;  // BF_DEPTH estimated
  if (table.empty()) {
    report.add(Finding{Level::kNote,
                       "no coefficient table (-c); netbuild leaves every width and depth blank "
                       "and uses the defaults " +
                           listed(defaulted)});
  } else {
    if (!lacking.empty()) {
      report.add(Finding{Level::kNote, table + ": no alpha and beta for " + listed(lacking) +
                                           "; netbuild leaves these fields blank"});
    }
    if (!defaulted.empty()) {
      report.add(Finding{Level::kNote, table +
                                           ": constants not given, for which netbuild uses "
                                           "its defaults: " +
                                           listed(defaulted)});
    }
    if (!area && lacking.size() < std::size_t(kChannelSizes)) {
      report.add(Finding{Level::kNote,
                         "neither -A nor -L gives a drainage area; netbuild leaves every width "
                         "and depth blank"});
    }
  }
  if (!line.has("-s") && !line.has("-e") && !line.has("-S")) {
    report.add(Finding{Level::kNote,
                       "no -s, -e or -S; netbuild takes each slope from the Z values of the "
                       "lines, and stops when the layer has none"});
  }
  if (!line.has("-D") && !depth) {
    report.add(Finding{Level::kNote,
                       "no -D field, and no estimate of BF_DEPTH for the threshold channel; "
                       "netbuild leaves D50 blank"});
  }
}

}  // namespace

Report check_netbuild(const CommandLine& line) {
  Report report;
  // The settings netbuild reads first, with its own message.
  const std::string fault = read_netbuild_settings(line, nullptr);
  if (!fault.empty()) {
    report.add(
        Finding{Level::kError, fault + "; netbuild refuses the command line and changes no file"});
    return report;
  }
  check_results(kProgram, netbuild_inputs(line), netbuild_results(line), report);
  const std::string path = netbuild_option(line, "-c");
  CoefficientTable table = read_coefficient_rows({});
  if (!path.empty()) {
    const InputTable input{"-c", path, kProgram};
    std::vector<ParameterRecord> rows;
    if (!read_rows(input, rows, report)) return report;
    table = read_coefficient_rows(rows);
    report_faults(input, table, report);
    report_values(input, table, report);
    if (!table.faults.empty()) return report;
  }
  report_estimates(line, path.empty() ? "" : "-c " + path, table, report);
  return report;
}
