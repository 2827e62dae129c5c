#include "plan/habitat_values.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "plan/production_slopes.h"
#include "spawnrun/arc_kernels.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/rearing.h"
#include "spawnrun/spawning.h"

// The forward cycle is the life-cycle run's, pass for pass, with its kernels
// (arc_kernels.h, spawning.h, rearing.h) in the same order on one thread, so
// its totals are the run's bit for bit: the run's two halves add their terms
// in network order too.
//
// The reverse sweep. The only state one cycle hands the next is the number of
// spawners, so the forward run keeps the twenty numbers of spawners; the
// sweep then goes back from cycle 19 to 0, runs each cycle again from its
// spawners, keeping the counts each arc's rearing tests in summer and in
// winter, and carries the adjoints of that cycle back in one pass over the
// arcs in upstream order (every arc after the arc it drains into), which is
// the reverse of every downstream pass of the cycle:
// - smolts: the adjoint of an arc's smolts is its passage × that of its
//   downstream arc (of production at an outlet);
// - a season: with x the count tested, K the capacity in fish, T the
//   threshold and P the production, an arc where x > T keeps K × P(q)
//   and sends (x − T) × passage down; elsewhere it keeps K × P(x s / K);
// - spawning and incubation: each arc takes females × C / C_total redds
//   (C = SPAWNER_KL × LENGTH), and since r / K is then females / C_total in
//   every arc, its fry are e × EGG_GRAV_R × C × (1 − exp(−females /
//   C_total)); the adjoint of C_total is the same for every arc and added
//   once at the end.
// The adjoint of the cycle's spawners is then the seed of the cycle before.

namespace {

constexpr double kAveragedWeight = 1.0 / (kLifeCycles - kFirstAveragedCycle);

// The constants of the run and what the cycles need of each arc.
struct Run {
  Run(const StreamNetwork& network, const HabitatColumns& habitat, const ParameterSet& parameters)
      : network(network),
        habitat(habitat),
        p(parameters),
        summer(*p.summer_relation, p.summer_survival, p.summer_critical, p.summer_L50),
        winter(*p.winter_relation, p.winter_survival, p.winter_critical, p.winter_L50),
        n(network.size()),
        offset(network.downstream_offsets().data()),
        length(network.lengths().data()),
        e(fry_per_redd(p.eggs_per_female, p.embryo_survival)),
        summer_q(summer.crowding_stock()),
        winter_q(winter.crowding_stock()) {
    ArcArray<double> capacity(n);  // SPAWNER_KL × LENGTH
    smolt_passage.resize(n);
    const double smolt_k = decay_rate_of(p.smolt_L50);
    total_capacity = 0;
    for (std::size_t i = 0; i < n; ++i) {
      capacity[i] = capacity_in_arc(habitat.SPAWNER_KL[i], length[i]);
      total_capacity += capacity[i];
      smolt_passage[i] = passage_of(length[i], smolt_k);
    }
    spawning_shares(network.downstream_offsets(), std::move(capacity), share, takes_share);
  }

  const StreamNetwork& network;
  const HabitatColumns& habitat;
  const PopulationValues p;
  const RearingRule summer, winter;
  const std::size_t n;
  const std::int32_t* offset;
  const double* length;
  const double e;  // fry per redd per unit of EGG_GRAV_R
  const double summer_q, winter_q;
  double total_capacity;  // C_total, the sum of SPAWNER_KL × LENGTH
  ArcArray<double> share;
  ArcArray<std::uint8_t> takes_share;
  ArcArray<double> smolt_passage;
};

// A season's emigration and survival, visiting arcs downstream, as the run
// does; tested, when given, receives the count each arc tests.
template <class Form>
void rear_season(const Form& form, const RearingRule& rule, double q, const Run& r,
                 const ArcArray<double>& field, ArcArray<double>& counts, double* tested) {
  double lost = 0;
  for (std::size_t i = r.n; i-- > 0;) {
    const std::int32_t d = r.offset[i];
    const double length = r.length[i];
    if (tested) tested[i] = counts[i];
    counts[i] = rear_arc(form, rule, q, counts[i], capacity_in_arc(field[i], length), length,
                         d != 0 ? counts[i + d] : lost);
  }
}

// The end of a season: its total; leaves the counts of the next stage.
double end_season(const Run& r, ArcArray<double>& counts, double next_survival) {
  double total = 0;
  for (std::size_t i = 0; i < r.n; ++i) {
    const double length = r.length[i];
    const double density = density_of(counts[i], length);
    total += fish_of(length, density);
    counts[i] = surviving(fish_of(length, density), next_survival);
  }
  return total;
}

// One cycle from spawners; counts is its working array. summer_x and
// winter_x, when given, receive the counts each arc's rearing tests.
CycleRecord run_cycle(const Run& r, int index, double spawners, ArcArray<double>& counts,
                      double* summer_x, double* winter_x) {
  CycleRecord record;
  record.CYCLE = index;
  double pool = females_of(spawners, r.p.fraction_female);
  for (std::size_t i = 0; i < r.n; ++i) {
    const std::int32_t d = r.offset[i];
    double& source = d != 0 ? counts[i + d] : pool;
    counts[i] = take_divided_share(r.takes_share[i] != 0, r.share[i], source);
  }
  double redds = 0, fry = 0;
  for (std::size_t i = 0; i < r.n; ++i) {
    const double length = r.length[i];
    const double redd = density_of(counts[i], length);
    redds += fish_of(length, redd);
    const double hatched =
        fry_density(redd, r.habitat.SPAWNER_KL[i], egg_factor_of(r.habitat.EGG_GRAV_R[i], r.e));
    fry += fish_of(length, hatched);
    counts[i] = fish_of(length, hatched);
  }
  record.REDD = redds;
  record.FRY = fry;
  with_form(*r.summer.relation, [&](const auto& form) {
    rear_season(form, r.summer, r.summer_q, r, r.habitat.SUMMER0_KL, counts, summer_x);
  });
  record.JUVENILE = end_season(r, counts, 1.0);
  with_form(*r.winter.relation, [&](const auto& form) {
    rear_season(form, r.winter, r.winter_q, r, r.habitat.WINTER0_KL, counts, winter_x);
  });
  record.SMOLT = end_season(r, counts, r.p.smolt_survival);
  double production = 0;
  for (std::size_t i = r.n; i-- > 0;) {
    const std::int32_t d = r.offset[i];
    (d != 0 ? counts[i + d] : production) += surviving(counts[i], r.smolt_passage[i]);
  }
  record.PRODUCTION = production;
  record.SPAWNER = surviving(production, r.p.ocean_survival);
  return record;
}

// What the reverse sweep of one cycle starts from: the adjoints of its
// production and of its totals (the weight J gives each), and its females.
struct Seeds {
  double production;
  double redd, fry, juvenile, smolt;
  double females;
};

// What it gives back: the adjoints of the cycle's females and of C_total.
struct Back {
  double females = 0;
  double total_capacity = 0;
};

// The constants of one season's reverse sweep.
struct SeasonBack {
  SeasonBack(const RearingRule& rule, double q)
      : s(rule.background_survival),
        decay(rule.decay_rate),
        q(q),
        kept_at_threshold(std::isfinite(q) ? rule.relation->production(q) : 0.0),
        threshold_slope(q / rule.background_survival) {}
  double s, decay, q;
  double kept_at_threshold;  // P(q): the survivors per unit of K of an arc that sheds fish
  double threshold_slope;    // dT/dK = q / s
};

// One arc's season backwards: x the count it tested, K its capacity in
// fish, kept the adjoint of its survivors and sent that of its downstream
// arc's tested count (0 at an outlet, whose emigrants are lost). Returns the
// adjoint of x and adds that of K to capacity. An arc without capacity and
// without fish (x = T = 0) is taken as shedding fish: the first fish that
// more habitat anywhere upstream brings it would leave it at once; more
// capacity there alone changes nothing.
template <class Form, class Slope>
inline double season_back(const SeasonBack& b, double x, double K, double length, double kept,
                          double sent, double& capacity) {
  const double threshold = crowding_threshold(b.q, K, b.s);
  if (x == 0 && threshold == 0) return sent * passage_of(length, b.decay);
  if (x > threshold) {
    const double passage = passage_of(length, b.decay);
    // Survivors K × P(q) (none where K < 0); emigrants (x − q K / s) × passage.
    capacity += (K >= 0 ? kept * b.kept_at_threshold : 0.0) - sent * passage * b.threshold_slope;
    return sent * passage;
  }
  if (K > 0) {
    // Survivors K × P(u), u = x s / K.
    const double u = (x * b.s) / K;
    const double slope = Slope::slope(u);
    capacity += kept * (Form::production_of(u) - u * slope);
    return kept * b.s * slope;
  }
  // No capacity and no emigration: the fish die; the first unit of capacity
  // would keep some.
  if (K == 0 && x > 0) capacity += kept * Slope::empty_capacity;
  return 0.0;
}

// One cycle backwards, after run_cycle kept its tested counts in summer_x
// and winter_x: each becomes the adjoints of those counts, smolt that of the
// smolts in each arc; adds the cycle's share of the four derivatives to
// values, all but that of SPAWNER_KL through C_total.
template <class SummerForm, class SummerSlope, class WinterForm, class WinterSlope>
Back cycle_back(const Run& r, const Seeds& seeds, ArcArray<double>& smolt,
                ArcArray<double>& summer_x, ArcArray<double>& winter_x, HabitatValues& values) {
  const SeasonBack summer(r.summer, r.summer_q), winter(r.winter, r.winter_q);
  const double smolt_survival = r.p.smolt_survival;
  const double C_total = r.total_capacity;
  const bool spreads = C_total > 0 && std::isfinite(C_total);
  // Every arc's redds per unit of its capacity: females / C_total, and the
  // share of them that hatch, P = 1 − exp(−z).
  const double z = spreads ? seeds.females / C_total : 0.0;
  const double hatch_exp = std::exp(-z);
  const double hatch = 1.0 - hatch_exp;
  Back back;
  const HabitatColumns& h = r.habitat;
  for (std::size_t i = 0; i < r.n; ++i) {
    const std::int32_t d = r.offset[i];
    const double length = r.length[i];
    const bool counted = length > 0;  // densities of other arcs are 0
    // Smolts.
    const double smolt_back =
        surviving(d != 0 ? smolt[i + d] : seeds.production, r.smolt_passage[i]);
    smolt[i] = smolt_back;
    const double winter_kept = counted ? smolt_survival * smolt_back + seeds.smolt : 0.0;
    // Winter.
    double capacity_back = 0;
    const double winter_in = season_back<WinterForm, WinterSlope>(
        winter, winter_x[i], capacity_in_arc(h.WINTER0_KL[i], length), length, winter_kept,
        d != 0 ? winter_x[i + d] : 0.0, capacity_back);
    winter_x[i] = winter_in;
    values.d_winter[i] += capacity_back * length;
    // Summer.
    const double summer_kept = counted ? winter_in + seeds.juvenile : 0.0;
    capacity_back = 0;
    const double summer_in = season_back<SummerForm, SummerSlope>(
        summer, summer_x[i], capacity_in_arc(h.SUMMER0_KL[i], length), length, summer_kept,
        d != 0 ? summer_x[i + d] : 0.0, capacity_back);
    summer_x[i] = summer_in;
    values.d_summer[i] += capacity_back * length;
    // Spawning and incubation: redds females × C / C_total, fry
    // e × EGG_GRAV_R × C × hatch.
    if (!spreads || !counted) continue;
    const double C = capacity_in_arc(h.SPAWNER_KL[i], length);
    double C_back = 0;
    if (h.SPAWNER_KL[i] >= 0) {
      const double fry_back = summer_in + seeds.fry;
      const double egg = egg_factor_of(h.EGG_GRAV_R[i], r.e);
      values.d_egg[i] += fry_back * r.e * C * hatch;
      C_back += fry_back * egg * hatch;
      // d hatch / d females = exp(−z) / C_total; / d C_total = −exp(−z) z / C_total.
      const double fry_slope = fry_back * egg * C * hatch_exp / C_total;
      back.females += fry_slope;
      back.total_capacity -= fry_slope * z;
    }
    if (seeds.redd != 0) {
      back.females += seeds.redd * (C / C_total);
      C_back += seeds.redd * z;
      back.total_capacity -= seeds.redd * z * (C / C_total);
    }
    values.d_spawner[i] += C_back * length;
  }
  return back;
}

}  // namespace

bool objective_named(const std::string& name, Objective* objective) {
  static const Objective all[] = {Objective::kRedd,  Objective::kFry,        Objective::kJuvenile,
                                  Objective::kSmolt, Objective::kProduction, Objective::kSpawner};
  for (const Objective o : all) {
    if (name == objective_name(o)) {
      *objective = o;
      return true;
    }
  }
  return false;
}

const char* objective_name(Objective objective) {
  switch (objective) {
    case Objective::kRedd:
      return "REDD";
    case Objective::kFry:
      return "FRY";
    case Objective::kJuvenile:
      return "JUVENILE";
    case Objective::kSmolt:
      return "SMOLT";
    case Objective::kProduction:
      return "PRODUCTION";
    case Objective::kSpawner:
      break;
  }
  return "SPAWNER";
}

double objective_of(const CycleRecord& cycle, Objective objective) {
  switch (objective) {
    case Objective::kRedd:
      return cycle.REDD;
    case Objective::kFry:
      return cycle.FRY;
    case Objective::kJuvenile:
      return cycle.JUVENILE;
    case Objective::kSmolt:
      return cycle.SMOLT;
    case Objective::kProduction:
      return cycle.PRODUCTION;
    case Objective::kSpawner:
      break;
  }
  return cycle.SPAWNER;
}

HabitatValues habitat_values(const StreamNetwork& network, const HabitatColumns& habitat,
                             const ParameterSet& parameters, Objective objective) {
  const Run r(network, habitat, parameters);
  HabitatValues values;
  const std::size_t n = r.n;

  // Forward: the cycles and the spawners each starts from.
  ArcArray<double> counts(n);
  double spawners[kLifeCycles];
  double spawner = kFirstSpawners;
  values.cycles.reserve(kLifeCycles);
  for (int cycle = 0; cycle < kLifeCycles; ++cycle) {
    spawners[cycle] = spawner;
    values.cycles.push_back(run_cycle(r, cycle, spawner, counts, nullptr, nullptr));
    spawner = values.cycles.back().SPAWNER;
  }
  double sum = 0;
  for (int cycle = kFirstAveragedCycle; cycle < kLifeCycles; ++cycle)
    sum += objective_of(values.cycles[cycle], objective);
  values.J = sum / (kLifeCycles - kFirstAveragedCycle);

  // Backward, cycle 19 first.
  for (ArcArray<double>* d : {&values.d_spawner, &values.d_egg, &values.d_summer, &values.d_winter})
    d->assign(n, 0.0);
  ArcArray<double> summer_x(n), winter_x(n);
  double spawners_back = 0;  // the adjoint of the next cycle's spawners
  double total_capacity_back = 0;
  auto back_of = [&](const Seeds& seeds) {
    Back back;
    with_form_and_slopes(*r.summer.relation, [&](const auto& summer_form, auto summer_slope) {
      using SummerForm = std::decay_t<decltype(summer_form)>;
      using SummerSlope = decltype(summer_slope);
      with_form_and_slopes(*r.winter.relation, [&](const auto& winter_form, auto winter_slope) {
        using WinterForm = std::decay_t<decltype(winter_form)>;
        using WinterSlope = decltype(winter_slope);
        back = cycle_back<SummerForm, SummerSlope, WinterForm, WinterSlope>(
            r, seeds, counts, summer_x, winter_x, values);
      });
    });
    return back;
  };
  for (int cycle = kLifeCycles; cycle-- > 0;) {
    run_cycle(r, cycle, spawners[cycle], counts, summer_x.data(), winter_x.data());
    const double w = cycle >= kFirstAveragedCycle ? kAveragedWeight : 0.0;
    auto weight = [&](Objective o) { return o == objective ? w : 0.0; };
    Seeds seeds;
    seeds.production = surviving(spawners_back + weight(Objective::kSpawner), r.p.ocean_survival) +
                       weight(Objective::kProduction);
    seeds.redd = weight(Objective::kRedd);
    seeds.fry = weight(Objective::kFry);
    seeds.juvenile = weight(Objective::kJuvenile);
    seeds.smolt = weight(Objective::kSmolt);
    seeds.females = females_of(spawners[cycle], r.p.fraction_female);
    const Back back = back_of(seeds);
    spawners_back = back.females * r.p.fraction_female;
    total_capacity_back += back.total_capacity;
  }
  // C_total is the sum of every arc's SPAWNER_KL × LENGTH.
  if (total_capacity_back != 0) {
    for (std::size_t i = 0; i < n; ++i) values.d_spawner[i] += total_capacity_back * r.length[i];
  }
  return values;
}
