// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// The derivatives of the stock-production forms (spawnrun/sp_relation.h),
// beside their productions: what the reverse sweep of a season needs of a
// form.
#ifndef PLAN_PRODUCTION_SLOPES_H_
#define PLAN_PRODUCTION_SLOPES_H_

#include <cmath>

#include "spawnrun/sp_relation.h"

// slope(u): d production / du at the normalised stock u, of the branch that
// production takes there (the hockey stick's corner, u = 1, is on the flat
// branch). empty_capacity: the limit, as the capacity K of an arc holding
// fish grows from 0, of d(K × production(x × s / K)) / dK, which is
// production(u) − u × slope(u) as u grows without bound: what a reach
// without that habitat would gain from the first unit of it.
struct LinearSlope {
  static double slope(double) { return 1.0; }
  static constexpr double empty_capacity = 0.0;
};
struct HockeySlope {
  static double slope(double u) { return u < 1.0 ? 1.0 : 0.0; }
  static constexpr double empty_capacity = 1.0;
};
struct BevHoltSlope {
  static double slope(double u) { return 1.0 / ((1.0 + u) * (1.0 + u)); }
  static constexpr double empty_capacity = 1.0;
};
struct SuperSlope {
  static double slope(double u) { return std::exp(-u); }
  static constexpr double empty_capacity = 1.0;
};

// Calls f(form, slopes) with relation as its concrete form and that form's
// slopes. REQUIRES: relation is one of the four forms (make_sp_relation
// makes no other).
template <class F>
void with_form_and_slopes(const SPRelation& relation, F&& f) {
  if (auto* form = dynamic_cast<const SPBevHolt*>(&relation)) return f(*form, BevHoltSlope{});
  if (auto* form = dynamic_cast<const SPHockey*>(&relation)) return f(*form, HockeySlope{});
  if (auto* form = dynamic_cast<const SPSuper*>(&relation)) return f(*form, SuperSlope{});
  return f(dynamic_cast<const SPLinear&>(relation), LinearSlope{});
}

#endif  // PLAN_PRODUCTION_SLOPES_H_
