#include "spawnrun/life_cycle_model.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "spawnrun/lanes.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/rearing.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/spawning.h"
#include "spawnrun/stage_density.h"

// The cycle is the stage steps of spawning.h, rearing.h and smolt_migration.h
// fused into seven passes over lean per-arc arrays, with the same per-arc
// arithmetic (their inline kernels) in the same order, so the results are
// bit for bit those of calling the steps one after the other. Each pass works
// on two halves of the network at once (where the process may use two
// processors); the sums that cross from one half to the other are made in
// network order, as one pass would make them.
//
// The work of an arc that does not wait for another arc (densities, fry,
// means, the survival after emigration) is done for several arcs at once, in
// lanes (lanes.h): the same IEEE operations on each arc as one arc at a time,
// every conditional computed on both sides and chosen per lane. What does
// depend on other arcs stays in network order, arc by arc: the hand-out of
// spawners, the emigrants added downstream, the smolts carried down and every
// sum (its terms come from lanes and are added one by one, from 0, in
// network order). The lane passes are built once per lane width, each for
// the processor target that carries its lanes, and the widest the processor
// has is used (LifeCycleModel::lane_widths).

// The wider lanes need x86-64 with GCC or Clang (target attributes and a
// run-time check of the processor).
#if SPAWNRUN_VECTOR_LANES && defined(__x86_64__)
#define SPAWNRUN_WIDE_LANES 1
#endif

#if defined(__GNUC__)
#define SPAWNRUN_LAMBDA_INLINE __attribute__((always_inline))
#else
#define SPAWNRUN_LAMBDA_INLINE
#endif

namespace {

// What the cycles need of each arc, in network order. These values are the
// same in every cycle, so they are computed once, with the operations the
// stage steps use; and lean arrays stream much faster than records. The
// habitat columns become the model's own in place.
struct ArcColumns {
  ArcColumns(const StreamNetwork& network, HabitatColumns& habitat, const PopulationValues& p)
      : size(network.size()),
        offset(network.downstream_offsets()),
        length(network.lengths()),
        spawner_kl(std::move(habitat.SPAWNER_KL)),
        egg_factor(std::move(habitat.EGG_GRAV_R)),
        summer_capacity(std::move(habitat.SUMMER0_KL)),
        winter_capacity(std::move(habitat.WINTER0_KL)) {
    ArcArray<double> capacity(size);  // SPAWNER_KL × LENGTH
    smolt_passage.resize(size);
    const double e = fry_per_redd(p.eggs_per_female, p.embryo_survival);
    const double smolt_k = decay_rate_of(p.smolt_L50);
    for (std::size_t i = 0; i < size; ++i) {
      const double arc_length = length[i];
      capacity[i] = capacity_in_arc(spawner_kl[i], arc_length);
      egg_factor[i] = egg_factor_of(egg_factor[i], e);
      summer_capacity[i] = capacity_in_arc(summer_capacity[i], arc_length);
      winter_capacity[i] = capacity_in_arc(winter_capacity[i], arc_length);
      smolt_passage[i] = passage_of(arc_length, smolt_k);
    }
    spawning_shares(offset, std::move(capacity), share, takes_share);
  }

  std::size_t size;
  const ArcArray<std::int32_t>& offset;  // the network's downstream offsets
  const ArcArray<double>& length;        // the network's LENGTH
  ArcArray<double> share;                // of the fish at the source, where takes_share
  ArcArray<std::uint8_t> takes_share;    // else the arc's share is 0
  ArcArray<double> spawner_kl;
  ArcArray<double> egg_factor;       // EGG_GRAV_R × eggs × embryo survival
  ArcArray<double> summer_capacity;  // SUMMER0_KL × LENGTH
  ArcArray<double> winter_capacity;  // WINTER0_KL × LENGTH
  ArcArray<double> smolt_passage;    // share of smolts that survive leaving the arc
};

// N arcs side by side: lanes in the registers of the target each pass is
// built for.
#if SPAWNRUN_VECTOR_LANES
template <std::size_t N>
using ArcLanes = VectorLanes<N>;
#else
template <std::size_t N>
using ArcLanes = Lanes<N>;
#endif

// One value per arc for the arcs from a position: a double for one arc,
// ArcLanes<N> for N arcs side by side.
template <class T>
constexpr std::size_t kArcsIn = sizeof(T) / sizeof(double);
template <class T>
SPAWNRUN_KERNEL T load_arcs(const double* p) {
  return T::load(p);
}
template <>
SPAWNRUN_KERNEL double load_arcs<double>(const double* p) {
  return *p;
}
SPAWNRUN_KERNEL void store_arcs(double v, double* p) { *p = v; }
template <std::size_t N>
SPAWNRUN_KERNEL void store_arcs(const ArcLanes<N>& v, double* p) {
  v.store(p);
}

// Folds a stage's densities into a running mean as a pass computes them; a
// fold without a mean does nothing (cycles that are not averaged).
struct MeanFold {
  double* mean;
  double w;  // 1 / (n + 1)

  // density: the arcs' from i.
  template <class T>
  SPAWNRUN_KERNEL void operator()(std::size_t i, const T& density) const {
    if (mean) store_arcs(running_mean(load_arcs<T>(mean + i), density, T(w)), mean + i);
  }
};

// The arcs [begin, end) in network order: a run of whole river systems, so
// that no arc of it drains into an arc outside it and two parts can be
// worked on at the same time.
struct Part {
  std::size_t begin, end;
};

// The network cut in two parts of about equal size at a place that no arc
// drains across; second is empty when there is no such place. Totals are
// sums in network order, so the second part keeps its terms for the first
// to add after its own (terms, one per arc of the second part).
struct Split {
  // With halves false the network stays whole (second empty): on a single
  // processor the halves would take turns and their sums cost a pass more.
  Split(const ArcArray<std::int32_t>& offset, bool halves) {
    const std::size_t n = offset.size();
    std::size_t cut = n;
    // Walking up from the last arc: the lowest position that an arc from
    // here on drains into; a cut may come at i when that is i itself.
    std::size_t lowest = n;
    for (std::size_t i = halves ? n : 0; i-- > 1;) {
      lowest = std::min(lowest, i + offset[i]);
      if (lowest == i && (cut == n || distance(i, n) < distance(cut, n))) cut = i;
    }
    first = {0, cut};
    second = {cut, n};
    for (std::size_t i = 0; i < cut; ++i) {
      if (offset[i] == 0) first_outlets.push_back(static_cast<std::int32_t>(i));
    }
  }

  // How far a cut at i lies from the middle.
  static std::size_t distance(std::size_t i, std::size_t n) {
    return i > n - i ? 2 * i - n : n - 2 * i;
  }

  Part first, second;
  // The arcs of the first part without a downstream arc: where the outlet
  // pool meets it and smolts leave it.
  std::vector<std::int32_t> first_outlets;
};

// A total summed in network order over one part: at once from 0 in the
// first part; kept term by term in the second, for add_kept.
class PartSum {
 public:
  PartSum(const Part& part, double* kept) : begin_(part.begin), kept_(kept) {}

  void add(std::size_t i, double term) {
    if (kept_)
      kept_[i - begin_] = term;
    else
      sum_ += term;
  }

  // add for the arcs from i, one after the other.
  template <class T>
  SPAWNRUN_KERNEL void add_arcs(std::size_t i, const T& terms) {
    double term[kArcsIn<T>];
    store_arcs(terms, term);
    for (std::size_t j = 0; j < kArcsIn<T>; ++j) add(i + j, term[j]);
  }

  // The total: this part's sum followed by the kept terms of the next part.
  double add_kept(const Part& next, const double* kept) const {
    double total = sum_;
    for (std::size_t i = 0; i < next.end - next.begin; ++i) total += kept[i];
    return total;
  }

 private:
  std::size_t begin_;
  double* kept_;
  double sum_ = 0;
};

// Spawning: each arc's redds, left in counts, with pool the fish at the
// outlets when the part begins. take_share's kernel, with the division made
// once for all cycles.
void hand_out_females(const ArcColumns& c, const Part& part, double pool,
                      ArcArray<double>& counts) {
  for (std::size_t i = part.begin; i < part.end; ++i) {
    const std::int32_t d = c.offset[i];
    double& source = d != 0 ? counts[i + d] : pool;
    counts[i] = take_divided_share(c.takes_share[i] != 0, c.share[i], source);
  }
}

// The outlet pool when the second part begins: what the first part's outlets
// leave of females, as hand_out_females takes it.
double pool_after(const ArcColumns& c, const Split& split, double females) {
  double pool = females;
  for (const std::int32_t i : split.first_outlets)
    take_divided_share(c.takes_share[i] != 0, c.share[i], pool);
  return pool;
}

// Redd and fry densities with their totals and means for the kArcs arcs
// from i, T (a double or lanes) at a time; leaves the fry counts. The
// exponentials come between the lane work, one arc after the other, only
// for the arcs with spawning capacity, as fry_density (spawning.h) has them.
template <class T, std::size_t kArcs>
SPAWNRUN_KERNEL void incubate_arcs(const ArcColumns& c, std::size_t i, double* counts,
                                   MeanFold redd_mean, MeanFold fry_mean, PartSum& redds,
                                   PartSum& fry) {
  constexpr std::size_t L = kArcsIn<T>;
  double redd[kArcs], hatching[kArcs];
  for (std::size_t j = 0; j < kArcs; j += L) {
    const T r = density_of(load_arcs<T>(counts + i + j), load_arcs<T>(&c.length[i + j]));
    store_arcs(r, redd + j);
    store_arcs(hatch_exponent(r, load_arcs<T>(&c.spawner_kl[i + j])), hatching + j);
  }
  std::uint32_t spawning[kArcs];
  std::size_t n = 0;
  for (std::uint32_t j = 0; j < kArcs; ++j) {
    spawning[n] = j;
    n += c.spawner_kl[i + j] > 0;
  }
  for (std::size_t k = 0; k < n; ++k) hatching[spawning[k]] = exp_of(hatching[spawning[k]]);
  for (std::size_t j = 0; j < kArcs; j += L) {
    const T length = load_arcs<T>(&c.length[i + j]);
    const T r = load_arcs<T>(redd + j);
    redds.add_arcs(i + j, fish_of(length, r));
    redd_mean(i + j, r);
    const T K = load_arcs<T>(&c.spawner_kl[i + j]);
    const T fry_of =
        fry_of_hatching(K, load_arcs<T>(&c.egg_factor[i + j]), load_arcs<T>(hatching + j));
    const T hatched = choose(K > T(0.0), fry_of, T(0.0));
    fry.add_arcs(i + j, fish_of(length, hatched));
    fry_mean(i + j, hatched);
    store_arcs(fish_of(length, hatched), counts + i + j);
  }
}

template <std::size_t N>
SPAWNRUN_KERNEL void incubate_redds(const ArcColumns& c, const Part& part, ArcArray<double>& counts,
                                    MeanFold redd_mean, MeanFold fry_mean, PartSum& part_redds,
                                    PartSum& part_fry) {
  // The sums in registers, not in memory that every store may change.
  PartSum redds = part_redds, fry = part_fry;
  constexpr std::size_t kChunk = 64;
  std::size_t i = part.begin;
  for (; i + kChunk <= part.end; i += kChunk)
    incubate_arcs<ArcLanes<N>, kChunk>(c, i, counts.data(), redd_mean, fry_mean, redds, fry);
  for (; i + N <= part.end; i += N)
    incubate_arcs<ArcLanes<N>, N>(c, i, counts.data(), redd_mean, fry_mean, redds, fry);
  for (; i < part.end; ++i)
    incubate_arcs<double, 1>(c, i, counts.data(), redd_mean, fry_mean, redds, fry);
  part_redds = redds;
  part_fry = fry;
}

// A season's emigration and survival for the arcs from i (T a double or
// lanes), after the arcs above them: rear_arc (rearing.h), with the
// emigrants sent arc by arc downstream and the rest for all the arcs at
// once.
template <class T, class Form>
SPAWNRUN_KERNEL void rear_arcs(const Form& form, const RearingRule& rule, double q,
                               const ArcColumns& c, const ArcArray<double>& capacity, std::size_t i,
                               double* counts, double& lost) {
  const T s(rule.background_survival);
  const T K = load_arcs<T>(&capacity[i]);
  const T threshold = crowding_threshold(T(q), K, s);
  double arc_threshold[kArcsIn<T>];
  store_arcs(threshold, arc_threshold);
  // An arc's count is final when its turn comes: only the arcs above it,
  // whose turns come first, add to it.
  for (std::size_t j = kArcsIn<T>; j-- > 0;) {
    const std::size_t a = i + j;
    const std::int32_t d = c.offset[a];
    send_emigrants(counts[a], arc_threshold[j], c.length[a], rule.decay_rate,
                   d != 0 ? counts[a + d] : lost);
  }
  const T x = staying(load_arcs<T>(counts + i), threshold);
  const T kept =
      survivors(x, s, K, [&](const T& u) SPAWNRUN_LAMBDA_INLINE { return production_at(form, u); });
  store_arcs(choose(K > T(0.0), kept, T(0.0)), counts + i);
}

template <std::size_t N, class Form>
SPAWNRUN_KERNEL void rear_season(const Form& form, const RearingRule& rule, const ArcColumns& c,
                                 const ArcArray<double>& capacity, const Part& part,
                                 ArcArray<double>& counts) {
  const double q = rule.crowding_stock();
  double lost = 0;
  std::size_t i = part.end;
  for (; i - part.begin >= N; i -= N)
    rear_arcs<ArcLanes<N>>(form, rule, q, c, capacity, i - N, counts.data(), lost);
  while (i-- > part.begin) rear_arcs<double>(form, rule, q, c, capacity, i, counts.data(), lost);
}

// The end of a season for the arcs from i (T a double or lanes): the
// survivors' densities, total and mean; leaves the counts of the next stage,
// LENGTH × density × next_survival. After summer next_survival is 1 (an
// exact product); after winter it is the smolts'.
template <class T>
SPAWNRUN_KERNEL void end_season_arcs(const ArcColumns& c, std::size_t i, double* counts,
                                     MeanFold mean, double next_survival, PartSum& total) {
  const T length = load_arcs<T>(&c.length[i]);
  const T density = density_of(load_arcs<T>(counts + i), length);
  total.add_arcs(i, fish_of(length, density));
  mean(i, density);
  store_arcs(surviving(fish_of(length, density), T(next_survival)), counts + i);
}

template <std::size_t N>
SPAWNRUN_KERNEL void end_season(const ArcColumns& c, const Part& part, ArcArray<double>& counts,
                                MeanFold mean, double next_survival, PartSum& part_total) {
  PartSum total = part_total;  // in registers, as in incubate_redds
  std::size_t i = part.begin;
  for (; i + N <= part.end; i += N)
    end_season_arcs<ArcLanes<N>>(c, i, counts.data(), mean, next_survival, total);
  for (; i < part.end; ++i)
    end_season_arcs<double>(c, i, counts.data(), mean, next_survival, total);
  part_total = total;
}

// The lane passes at N arcs at once, each built for the processor target
// (attribute) whose registers hold N doubles; the kernels are inlined into
// them and built for that target with them. Whatever they call without
// inlining is built for the baseline, as everywhere else, and so must not
// take or give lanes (a wider target passes them in other registers): every
// function on lanes is inlined always (SPAWNRUN_KERNEL, SPAWNRUN_LANES_INLINE,
// SPAWNRUN_LAMBDA_INLINE), which the compiler refuses to build otherwise.
#define SPAWNRUN_LANE_PASSES(Name, N, attribute)                                               \
  struct Name {                                                                                \
    attribute static void incubate(const ArcColumns& c, const Part& part,                      \
                                   ArcArray<double>& counts, MeanFold redd_mean,               \
                                   MeanFold fry_mean, PartSum& redds, PartSum& fry) {          \
      incubate_redds<N>(c, part, counts, redd_mean, fry_mean, redds, fry);                     \
    }                                                                                          \
    template <class Form>                                                                      \
    attribute static void rear(const Form& form, const RearingRule& rule, const ArcColumns& c, \
                               const ArcArray<double>& capacity, const Part& part,             \
                               ArcArray<double>& counts) {                                     \
      rear_season<N>(form, rule, c, capacity, part, counts);                                   \
    }                                                                                          \
    attribute static void end(const ArcColumns& c, const Part& part, ArcArray<double>& counts, \
                              MeanFold mean, double next_survival, PartSum& total) {           \
      end_season<N>(c, part, counts, mean, next_survival, total);                              \
    }                                                                                          \
  };

SPAWNRUN_LANE_PASSES(PairPasses, 2, )
#if SPAWNRUN_WIDE_LANES
SPAWNRUN_LANE_PASSES(Avx2Passes, 4, __attribute__((target("avx2"))))
SPAWNRUN_LANE_PASSES(Avx512Passes, 8, __attribute__((target("avx512f"))))
#endif
#undef SPAWNRUN_LANE_PASSES

// Smolts carried down to the outlets; returns how many leave the part's
// outlets, added from 0 in the order the pass meets them (last arc first).
double migrate(const ArcColumns& c, const Part& part, ArcArray<double>& counts) {
  double production = 0;
  for (std::size_t i = part.end; i-- > part.begin;) {
    const std::int32_t d = c.offset[i];
    (d != 0 ? counts[i + d] : production) += surviving(counts[i], c.smolt_passage[i]);
  }
  return production;
}

// The smolts that reach the sea: those of the second part (met first by the
// pass), then those leaving the first part's outlets, last outlet first.
// An outlet's count is final once the pass has left it.
double production_after(const ArcColumns& c, const Split& split, const ArcArray<double>& counts,
                        double second_production) {
  double production = second_production;
  for (std::size_t k = split.first_outlets.size(); k-- > 0;) {
    const std::int32_t i = split.first_outlets[k];
    production += surviving(counts[i], c.smolt_passage[i]);
  }
  return production;
}

// Whether a thread beside this one can run at the same time: the process
// may run on more than one processor.
bool second_processor() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
#endif
  return std::thread::hardware_concurrency() != 1;
}

// Calls work(part, is_second) for both parts of split at once, the second on
// a thread of its own when one can be had, and returns when both are done.
template <class Work>
void on_both_parts(const Split& split, Work&& work) {
  if (split.second.begin == split.second.end) return work(split.first, false);
  std::future<void> second =
      std::async(std::launch::async | std::launch::deferred, [&] { work(split.second, true); });
  work(split.first, false);
  second.get();
}

// The cycles on network with the passes of Passes; appends the totals of
// each cycle to cycles and leaves the per-arc means in means (redds, fry,
// summer, winter).
template <class Passes>
void run_cycles(const StreamNetwork& network, HabitatColumns& habitat, const PopulationValues& p,
                std::vector<CycleRecord>& cycles, ArcArray<double>* const (&means)[4]) {
  const RearingRule summer_rule(*p.summer_relation, p.summer_survival, p.summer_critical,
                                p.summer_L50);
  const RearingRule winter_rule(*p.winter_relation, p.winter_survival, p.winter_critical,
                                p.winter_L50);

  const std::size_t n = network.size();
  std::uint32_t averaged = 0;
  cycles.reserve(kLifeCycles);
  ArcArray<double>&redd_mean = *means[0], &fry_mean = *means[1], &summer_mean = *means[2],
  &winter_mean = *means[3];
  {
    const ArcColumns columns(network, habitat, p);
    // Made after the temporary capacities are gone, to keep the peak low.
    for (ArcArray<double>* mean : means) mean->assign(n, 0.0);
    // Made once and overwritten by every cycle instead of per stage.
    ArcArray<double> counts(n);
    const Split split(columns.offset, second_processor());
    const std::size_t second_size = split.second.end - split.second.begin;
    // The second part's terms of a total. Its fry terms are the counts that
    // incubate_redds leaves, kept there.
    ArcArray<double> kept(second_size);
    double* const kept_fry = counts.data() + split.second.begin;
    auto sums = [&](const Part& part, bool second) {
      return std::make_pair(PartSum(part, second ? kept.data() : nullptr),
                            PartSum(part, second ? kept_fry : nullptr));
    };

    double spawners = kFirstSpawners;
    for (int cycle = 0; cycle < kLifeCycles; ++cycle) {
      const bool average = cycle >= kFirstAveragedCycle;
      const double w = mean_weight(averaged);
      auto fold = [&](ArcArray<double>& mean) {
        return MeanFold{average ? mean.data() : nullptr, w};
      };

      CycleRecord record;
      record.CYCLE = cycle;
      const double females = females_of(spawners, p.fraction_female);
      const double second_pool = pool_after(columns, split, females);
      on_both_parts(split, [&](const Part& part, bool second) {
        hand_out_females(columns, part, second ? second_pool : females, counts);
      });
      // Each pass with a total gives the first part's sum and the second
      // part's terms, added after it.
      PartSum redds(split.first, nullptr), fry(split.first, nullptr);
      on_both_parts(split, [&](const Part& part, bool second) {
        auto [part_redds, part_fry] = sums(part, second);
        Passes::incubate(columns, part, counts, fold(redd_mean), fold(fry_mean), part_redds,
                         part_fry);
        if (!second) redds = part_redds, fry = part_fry;
      });
      record.REDD = redds.add_kept(split.second, kept.data());
      record.FRY = fry.add_kept(split.second, kept_fry);
      auto season = [&](const RearingRule& rule, const ArcArray<double>& capacity, MeanFold mean,
                        double next_survival) {
        PartSum total(split.first, nullptr);
        on_both_parts(split, [&](const Part& part, bool second) {
          with_form(*rule.relation, [&](const auto& form) {
            Passes::rear(form, rule, columns, capacity, part, counts);
          });
          PartSum part_total = sums(part, second).first;
          Passes::end(columns, part, counts, mean, next_survival, part_total);
          if (!second) total = part_total;
        });
        return total.add_kept(split.second, kept.data());
      };
      record.JUVENILE = season(summer_rule, columns.summer_capacity, fold(summer_mean), 1.0);
      record.SMOLT =
          season(winter_rule, columns.winter_capacity, fold(winter_mean), p.smolt_survival);
      double second_production = 0;
      on_both_parts(split, [&](const Part& part, bool second) {
        const double part_production = migrate(columns, part, counts);
        if (second) second_production = part_production;
      });
      record.PRODUCTION = production_after(columns, split, counts, second_production);
      record.SPAWNER = surviving(record.PRODUCTION, p.ocean_survival);
      spawners = record.SPAWNER;
      cycles.push_back(record);
      if (average) ++averaged;
    }
  }
}

}  // namespace

std::vector<int> LifeCycleModel::lane_widths() {
  std::vector<int> widths = {2};
#if SPAWNRUN_WIDE_LANES
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) widths.push_back(4);
  if (__builtin_cpu_supports("avx512f")) widths.push_back(8);
#endif
  return widths;
}

LifeCycleModel::LifeCycleModel(const StreamNetwork& network, HabitatColumns habitat,
                               const ParameterSet& parameters)
    : LifeCycleModel(network, std::move(habitat), parameters, lane_widths().back()) {}

LifeCycleModel::LifeCycleModel(const StreamNetwork& network, HabitatColumns habitat,
                               const ParameterSet& parameters, int lanes)
    : network_(&network) {
  const PopulationValues p(parameters);
  ArcArray<double>* const means[4] = {&redd_mean_, &fry_mean_, &summer_mean_, &winter_mean_};
#if SPAWNRUN_WIDE_LANES
  // A width the processor lacks would stop the run at its first instruction.
  const std::vector<int> widths = lane_widths();
  if (std::find(widths.begin(), widths.end(), lanes) == widths.end()) lanes = 2;
  if (lanes == 8) {
    run_cycles<Avx512Passes>(network, habitat, p, cycles_, means);
    return;
  }
  if (lanes == 4) {
    run_cycles<Avx2Passes>(network, habitat, p, cycles_, means);
    return;
  }
#endif
  (void)lanes;
  run_cycles<PairPasses>(network, habitat, p, cycles_, means);
}
