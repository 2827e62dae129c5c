#include "spawnrun/sp_relation.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

std::string bad_parameter_exception::message() const {
  return "bad parameter: \"" + name +
         "\" (a stock-production form must be 0 linear, 1 hockey stick, 2 Beverton-Holt or 3 "
         "saturating exponential)";
}

double SPLinear::stock_at_rate(double r) const { return r > 1 || r != r ? 0.0 : kInfinity; }

double SPHockey::inverse_production(double p) const { return p <= 1 ? p : kInfinity; }

// NaN falls through every test and stays NaN.
double SPHockey::stock_at_rate(double r) const {
  if (r > 1) return 0.0;
  if (r > 0) return 1 / r;
  if (r <= 0) return kInfinity;
  return r;
}

double SPBevHolt::inverse_production(double p) const { return p < 1 ? p / (1 - p) : kInfinity; }

double SPBevHolt::stock_at_rate(double r) const {
  if (r >= 1) return 0.0;
  if (r > 0) return (1 - r) / r;
  if (r <= 0) return kInfinity;
  return r;
}

double SPSuper::production(double u) const { return production_of(u); }

double SPSuper::inverse_production(double p) const { return p < 1 ? -std::log(1 - p) : kInfinity; }

// Newton's method on 1 − exp(−t) − r × t from t = 1 / r. The stopping test
// compares the production ratio with r; the last step is returned untested.
double SPSuper::stock_at_rate(double r) const {
  if (r > 1) return 0.0;
  if (r <= 0) return kInfinity;
  if (r != r) return r;
  double t = 1 / r;
  for (int step = 1;; ++step) {
    const double e = std::exp(-t);
    if (std::fabs((1 - e) / t - r) < 1e-5) return t;
    t = (1 - e * (1 + t)) / (r - e);
    if (step == 20) return t;
  }
}

std::unique_ptr<SPRelation> make_sp_relation(std::uint32_t code) {
  switch (code) {
    case 0:
      return std::make_unique<SPLinear>();
    case 1:
      return std::make_unique<SPHockey>();
    case 2:
      return std::make_unique<SPBevHolt>();
    case 3:
      return std::make_unique<SPSuper>();
    default:
      return nullptr;
  }
}

std::unique_ptr<SPRelation> read_sp_relation(const ParameterSet& parameters,
                                             const std::string& name) {
  const double rounded = parameters.get(name) + 0.5;
  std::unique_ptr<SPRelation> relation;
  // Only values that truncate into the 32-bit range give a code; NaN does not.
  if (rounded > -2147483649.0 && rounded < 2147483648.0) {
    const auto code = static_cast<std::int32_t>(rounded);
    relation = make_sp_relation(static_cast<std::uint32_t>(code));
  }
  if (!relation) throw bad_parameter_exception{name};
  return relation;
}
