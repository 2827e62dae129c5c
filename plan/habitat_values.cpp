#include "plan/habitat_values.h"

#include <algorithm>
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
  Run(const StreamNetwork& network, const HabitatColumns& habitat, const ParameterSet& parameters,
      const ArcArray<double>* passage)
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
        winter_q(winter.crowding_stock()),
        passage(passage && !passage->empty() ? passage->data() : nullptr) {
    ArcArray<double> capacity(n);  // SPAWNER_KL × LENGTH
    smolt_passage.resize(n);
    const double smolt_k = decay_rate_of(p.smolt_L50);
    total_capacity = 0;
    for (std::size_t i = 0; i < n; ++i) {
      capacity[i] = capacity_in_arc(habitat.SPAWNER_KL[i], length[i]);
      total_capacity += capacity[i];
      smolt_passage[i] = passage_of(length[i], smolt_k);
    }
    if (this->passage) passage_constants(capacity);
    spawning_shares(network.downstream_offsets(), std::move(capacity), share, takes_share);
  }

  // What the reverse sweep of spawning with passage needs: each arc's
  // capacity with all upstream G, the part of it that keeps what arrives
  // H = C + Σ over the arcs draining into it of (1 − p) × their G, and the
  // product of the passages from the sea up to it.
  void passage_constants(const ArcArray<double>& capacity) {
    gathered = capacity;
    kept_capacity = capacity;
    path_passage.resize(n);
    gathered_total = 0;
    for (std::size_t i = n; i-- > 0;) {
      const std::int32_t d = offset[i];
      if (d != 0) {
        gathered[i + d] += gathered[i];
        kept_capacity[i + d] += (1 - passage[i]) * gathered[i];
      } else {
        gathered_total += gathered[i];
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t d = offset[i];
      path_passage[i] = passage[i] * (d != 0 ? path_passage[i + d] : 1.0);
    }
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
  // The fraction of the adults arriving at each arc's downstream end that
  // pass into it; nullptr when all pass.
  const double* passage;
  ArcArray<double> gathered, kept_capacity, path_passage;  // with passage only
  double gathered_total = 0;
};

// The running means of the four stage densities over the averaged cycles.
struct MeanFolds {
  ArcArray<double> redd, fry, summer, winter;
  std::uint32_t averaged = 0;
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
double end_season(const Run& r, ArcArray<double>& counts, double next_survival, double* mean,
                  double w) {
  double total = 0;
  for (std::size_t i = 0; i < r.n; ++i) {
    const double length = r.length[i];
    const double density = density_of(counts[i], length);
    total += fish_of(length, density);
    if (mean) mean[i] = running_mean(mean[i], density, w);
    counts[i] = surviving(fish_of(length, density), next_survival);
  }
  return total;
}

// The spawning pass: each arc's share of the females, as the life-cycle run
// hands them out; with passage, p × share goes up into the arc and the rest
// stays with the arc below it (or is lost at an outlet), joining what that
// arc keeps once every arc has had its share. held is a working array.
void hand_out(std::size_t n, const std::int32_t* offset, const ArcArray<double>& shares,
              const ArcArray<std::uint8_t>& takes_share, const double* passage, double females,
              ArcArray<double>& counts, ArcArray<double>& held) {
  double pool = females;
  if (!passage) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t d = offset[i];
      double& source = d != 0 ? counts[i + d] : pool;
      counts[i] = take_divided_share(takes_share[i] != 0, shares[i], source);
    }
    return;
  }
  held.assign(n, 0.0);
  double lost = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t d = offset[i];
    double& source = d != 0 ? counts[i + d] : pool;
    const double share = take_divided_share(takes_share[i] != 0, shares[i], source);
    const double p = passage[i];
    counts[i] = p * share;
    if (p != 1) (d != 0 ? held[i + d] : lost) += (1 - p) * share;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (held[i] != 0) counts[i] += held[i];
  }
}
void hand_out(const Run& r, double females, ArcArray<double>& counts, ArcArray<double>& held) {
  hand_out(r.n, r.offset, r.share, r.takes_share, r.passage, females, counts, held);
}

// One cycle from spawners; counts and held are its working arrays.
// summer_x and winter_x, when given, receive the counts each arc's rearing
// tests, and redd_counts the redds of each arc; means, when given, takes
// the cycle's densities.
CycleRecord run_cycle(const Run& r, int index, double spawners, ArcArray<double>& counts,
                      ArcArray<double>& held, double* summer_x, double* winter_x,
                      double* redd_counts, MeanFolds* means) {
  CycleRecord record;
  record.CYCLE = index;
  const double w = mean_weight(means ? means->averaged : 0);
  auto fold = [&](ArcArray<double>& mean) { return means ? mean.data() : nullptr; };
  hand_out(r, females_of(spawners, r.p.fraction_female), counts, held);
  if (redd_counts) std::copy(counts.begin(), counts.end(), redd_counts);
  double redds = 0, fry = 0;
  double* redd_mean = means ? fold(means->redd) : nullptr;
  double* fry_mean = means ? fold(means->fry) : nullptr;
  for (std::size_t i = 0; i < r.n; ++i) {
    const double length = r.length[i];
    const double redd = density_of(counts[i], length);
    redds += fish_of(length, redd);
    if (redd_mean) redd_mean[i] = running_mean(redd_mean[i], redd, w);
    const double hatched =
        fry_density(redd, r.habitat.SPAWNER_KL[i], egg_factor_of(r.habitat.EGG_GRAV_R[i], r.e));
    fry += fish_of(length, hatched);
    if (fry_mean) fry_mean[i] = running_mean(fry_mean[i], hatched, w);
    counts[i] = fish_of(length, hatched);
  }
  record.REDD = redds;
  record.FRY = fry;
  with_form(*r.summer.relation, [&](const auto& form) {
    rear_season(form, r.summer, r.summer_q, r, r.habitat.SUMMER0_KL, counts, summer_x);
  });
  record.JUVENILE = end_season(r, counts, 1.0, means ? fold(means->summer) : nullptr, w);
  with_form(*r.winter.relation, [&](const auto& form) {
    rear_season(form, r.winter, r.winter_q, r, r.habitat.WINTER0_KL, counts, winter_x);
  });
  record.SMOLT =
      end_season(r, counts, r.p.smolt_survival, means ? fold(means->winter) : nullptr, w);
  double production = 0;
  for (std::size_t i = r.n; i-- > 0;) {
    const std::int32_t d = r.offset[i];
    (d != 0 ? counts[i + d] : production) += surviving(counts[i], r.smolt_passage[i]);
  }
  record.PRODUCTION = production;
  record.SPAWNER = surviving(production, r.p.ocean_survival);
  if (means) ++means->averaged;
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

// The spawning pass with passage backwards. With F females, G the capacity
// of an arc and all upstream, G_total that of every outlet's, and r the
// females per unit of capacity that reach an arc (r = p × r of the arc
// below, F / G_total below an outlet), an arc keeps R = r × H redds (H as in
// Run::passage_constants). redd_back holds each arc's adjoint of R (and is
// overwritten); adds the derivatives by SPAWNER_KL and PASSAGE, and the
// adjoint of F to back.
void spawning_back(const Run& r, double females, ArcArray<double>& redd_back, HabitatValues& values,
                   Back& back) {
  const std::size_t n = r.n;
  const double pool_ratio = females / r.gathered_total;
  ArcArray<double> ratio_back(n, 0.0), gathered_back(n, 0.0);
  double pool_back = 0;
  for (std::size_t i = n; i-- > 0;) {
    const std::int32_t d = r.offset[i];
    const double ratio = pool_ratio * r.path_passage[i];
    const double below = d != 0 ? pool_ratio * r.path_passage[i + d] : pool_ratio;
    const double p = r.passage[i];
    // R = r × H: H holds C, and (1 − p) × G of each arc draining in.
    ratio_back[i] += redd_back[i] * r.kept_capacity[i];
    values.d_spawner[i] += redd_back[i] * ratio * r.length[i];
    double passage_back = 0;
    if (d != 0) {
      const double kept_back = redd_back[i + d] * below;  // of the arc below's H
      gathered_back[i] += kept_back * (1 - p);
      passage_back -= kept_back * r.gathered[i];
    }
    // r = p × r below.
    passage_back += ratio_back[i] * below;
    (d != 0 ? ratio_back[i + d] : pool_back) += ratio_back[i] * p;
    values.d_passage[i] += passage_back;
  }
  back.females += pool_back / r.gathered_total;
  const double total_back = -pool_back * pool_ratio / r.gathered_total;
  // G = C + Σ G of the arcs draining in; G_total = Σ G of the outlets.
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t d = r.offset[i];
    gathered_back[i] += d != 0 ? gathered_back[i + d] : total_back;
    values.d_spawner[i] += gathered_back[i] * r.length[i];
  }
}

// One cycle backwards, after run_cycle kept its tested counts in summer_x
// and winter_x: each becomes the adjoints of those counts, smolt that of the
// smolts in each arc; adds the cycle's share of the four derivatives to
// values, all but that of SPAWNER_KL through C_total.
template <class SummerForm, class SummerSlope, class WinterForm, class WinterSlope>
Back cycle_back(const Run& r, const Seeds& seeds, ArcArray<double>& smolt,
                ArcArray<double>& summer_x, ArcArray<double>& winter_x,
                ArcArray<double>& redd_counts, HabitatValues& values) {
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
    if (!spreads || !counted) {
      if (r.passage) redd_counts[i] = 0;
      continue;
    }
    const double C = capacity_in_arc(h.SPAWNER_KL[i], length);
    if (r.passage) {
      // Incubation alone: fry e × EGG_GRAV_R × C × (1 − exp(−R / C)) of the
      // arc's R redds; spawning_back takes the adjoint of R further.
      double R_back = seeds.redd, C_back = 0;
      if (h.SPAWNER_KL[i] >= 0) {
        const double fry_back = summer_in + seeds.fry;
        const double egg = egg_factor_of(h.EGG_GRAV_R[i], r.e);
        const double R = redd_counts[i];
        if (C > 0) {
          const double z_arc = R / C;
          const double arc_exp = std::exp(-z_arc);
          values.d_egg[i] += fry_back * r.e * C * (1 - arc_exp);
          C_back += fry_back * egg * (1 - arc_exp - z_arc * arc_exp);
          R_back += fry_back * egg * arc_exp;
        } else if (r.kept_capacity[i] == 0 || seeds.females == 0) {
          // Neither capacity nor females held back below a barrier above
          // it (what the pass leaves there is rounding): the first unit of
          // capacity would take redds at the ratio of the females reaching
          // the arc; more redds alone would hatch nothing.
          const double z_arc = seeds.females / C_total * r.path_passage[i];
          C_back += fry_back * egg * (1 - std::exp(-z_arc));
        } else {
          C_back += fry_back * egg;  // redds without capacity: all would hatch
        }
      }
      redd_counts[i] = R_back;
      values.d_spawner[i] += C_back * length;
      continue;
    }
    // Spawning and incubation: redds females × C / C_total, fry
    // e × EGG_GRAV_R × C × hatch.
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
  if (r.passage && spreads) spawning_back(r, seeds.females, redd_counts, values, back);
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

ArcArray<double> spawned_females(const StreamNetwork& network, const ArcArray<double>& spawner_kl,
                                 const ArcArray<double>* passage, double females) {
  const std::size_t n = network.size();
  ArcArray<double> capacity(n), share, counts(n), held;
  ArcArray<std::uint8_t> takes_share;
  for (std::size_t i = 0; i < n; ++i)
    capacity[i] = capacity_in_arc(spawner_kl[i], network.lengths()[i]);
  spawning_shares(network.downstream_offsets(), std::move(capacity), share, takes_share);
  hand_out(n, network.downstream_offsets().data(), share, takes_share,
           passage && !passage->empty() ? passage->data() : nullptr, females, counts, held);
  return counts;
}

double objective_mean(const std::vector<CycleRecord>& cycles, Objective objective) {
  double sum = 0;
  for (int cycle = kFirstAveragedCycle; cycle < kLifeCycles; ++cycle)
    sum += objective_of(cycles[cycle], objective);
  return sum / (kLifeCycles - kFirstAveragedCycle);
}

PassageRun passage_run(const StreamNetwork& network, const HabitatColumns& habitat,
                       const ParameterSet& parameters, const ArcArray<double>* passage,
                       bool means) {
  const Run r(network, habitat, parameters, passage);
  PassageRun run;
  MeanFolds folds;
  if (means) {
    for (ArcArray<double>* mean : {&folds.redd, &folds.fry, &folds.summer, &folds.winter})
      mean->assign(r.n, 0.0);
  }
  ArcArray<double> counts(r.n), held;
  double spawner = kFirstSpawners;
  run.cycles.reserve(kLifeCycles);
  for (int cycle = 0; cycle < kLifeCycles; ++cycle) {
    MeanFolds* fold = means && cycle >= kFirstAveragedCycle ? &folds : nullptr;
    run.cycles.push_back(
        run_cycle(r, cycle, spawner, counts, held, nullptr, nullptr, nullptr, fold));
    spawner = run.cycles.back().SPAWNER;
  }
  if (means) {
    run.redd_mean = std::move(folds.redd);
    run.fry_mean = std::move(folds.fry);
    run.summer_mean = std::move(folds.summer);
    run.winter_mean = std::move(folds.winter);
  }
  return run;
}

HabitatValues habitat_values(const StreamNetwork& network, const HabitatColumns& habitat,
                             const ParameterSet& parameters, Objective objective,
                             const ArcArray<double>* passage) {
  const Run r(network, habitat, parameters, passage);
  HabitatValues values;
  const std::size_t n = r.n;

  // Forward: the cycles and the spawners each starts from.
  ArcArray<double> counts(n), held;
  double spawners[kLifeCycles];
  double spawner = kFirstSpawners;
  values.cycles.reserve(kLifeCycles);
  for (int cycle = 0; cycle < kLifeCycles; ++cycle) {
    spawners[cycle] = spawner;
    values.cycles.push_back(
        run_cycle(r, cycle, spawner, counts, held, nullptr, nullptr, nullptr, nullptr));
    spawner = values.cycles.back().SPAWNER;
  }
  values.J = objective_mean(values.cycles, objective);

  // Backward, cycle 19 first.
  for (ArcArray<double>* d : {&values.d_spawner, &values.d_egg, &values.d_summer, &values.d_winter})
    d->assign(n, 0.0);
  if (r.passage) values.d_passage.assign(n, 0.0);
  ArcArray<double> summer_x(n), winter_x(n), redd_counts(r.passage ? n : 0);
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
            r, seeds, counts, summer_x, winter_x, redd_counts, values);
      });
    });
    return back;
  };
  for (int cycle = kLifeCycles; cycle-- > 0;) {
    run_cycle(r, cycle, spawners[cycle], counts, held, summer_x.data(), winter_x.data(),
              r.passage ? redd_counts.data() : nullptr, nullptr);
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
