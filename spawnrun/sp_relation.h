// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// Stock-production relations: how many fish an arc produces from the fish it
// holds, both in units of the arc's capacity, in four forms, and how a form
// is chosen from a parameter.
#ifndef SPAWNRUN_SP_RELATION_H_
#define SPAWNRUN_SP_RELATION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "params/parameter_set.h"
#include "spawnrun/arc_kernels.h"

// Raised when a parameter's value cannot be used, e.g. a form code that
// selects no form.
struct bad_parameter_exception {
  std::string name;
  // "bad parameter: \"<name>\" (a stock-production form must be 0 linear,
  // 1 hockey stick, 2 Beverton-Holt or 3 saturating exponential)".
  std::string message() const;
};

// A stock-production relation normalised by capacity. Stateless. For every
// form production(u) / u starts at 1 and does not rise with u. Each of the
// four forms below writes its production once, as production_of, a
// template that one run calls on a double and the batched run on lanes
// (arc_kernels.h); inlined always, like the kernels, as lanes built for a
// wider target (life_cycle_model.cpp) must not pass to a function built
// for another.
class SPRelation {
 public:
  virtual ~SPRelation() = default;
  // Normalised production of the normalised stock u.
  virtual double production(double u) const = 0;
  // The normalised stock that yields normalised production p; +∞ when none.
  virtual double inverse_production(double p) const = 0;
  // The largest stock u at which production(u) / u is still at least r:
  // 0 when r exceeds the ratio everywhere, +∞ when the ratio never falls to r.
  virtual double stock_at_rate(double r) const = 0;
};

// production(u) = u.
class SPLinear final : public SPRelation {
 public:
  template <class T>
  SPAWNRUN_KERNEL static T production_of(const T& u) {
    return u;
  }
  double production(double u) const override { return production_of(u); }
  double inverse_production(double p) const override { return p; }
  double stock_at_rate(double r) const override;
};

// production(u) = min(u, 1); NaN gives 1.
class SPHockey final : public SPRelation {
 public:
  template <class T>
  SPAWNRUN_KERNEL static T production_of(const T& u) {
    return choose(u < T(1.0), u, T(1.0));
  }
  double production(double u) const override { return production_of(u); }
  double inverse_production(double p) const override;
  double stock_at_rate(double r) const override;
};

// Beverton-Holt: production(u) = u / (1 + u).
class SPBevHolt final : public SPRelation {
 public:
  template <class T>
  SPAWNRUN_KERNEL static T production_of(const T& u) {
    return u / (T(1.0) + u);
  }
  double production(double u) const override { return production_of(u); }
  double inverse_production(double p) const override;
  double stock_at_rate(double r) const override;
};

// Saturating exponential: production(u) = 1 − exp(−u); stock_at_rate solves
// by at most 20 Newton steps, stopping once the ratio is within 1e-5 of r.
class SPSuper final : public SPRelation {
 public:
  template <class T>
  SPAWNRUN_KERNEL static T production_of(const T& u) {
    return T(1.0) - exp_of(-u);
  }
  double production(double u) const override;
  double inverse_production(double p) const override;
  double stock_at_rate(double r) const override;
};

// A new relation of form code 0 linear, 1 hockey stick, 2 Beverton-Holt or
// 3 saturating exponential; nullptr for any other code.
std::unique_ptr<SPRelation> make_sp_relation(std::uint32_t code);

// The relation whose form code is parameter name rounded half up (value +
// 0.5 truncated toward zero). Raises missing_parameter_exception when name is
// absent, bad_parameter_exception when the code selects no form.
std::unique_ptr<SPRelation> read_sp_relation(const ParameterSet& parameters,
                                             const std::string& name);

// Calls f(form) with relation as its concrete form, so that a loop inside f
// calls the form's operations directly rather than through the virtual
// table; any other relation is passed as SPRelation. Returns what f returns.
template <class F>
decltype(auto) with_form(const SPRelation& relation, F&& f) {
  if (auto* form = dynamic_cast<const SPBevHolt*>(&relation)) return f(*form);
  if (auto* form = dynamic_cast<const SPHockey*>(&relation)) return f(*form);
  if (auto* form = dynamic_cast<const SPSuper*>(&relation)) return f(*form);
  if (auto* form = dynamic_cast<const SPLinear*>(&relation)) return f(*form);
  return f(relation);
}

#endif  // SPAWNRUN_SP_RELATION_H_
