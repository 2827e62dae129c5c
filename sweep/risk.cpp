/*
 * Runs random replicates of the population model for a list of scenarios and reduces them to
 * quasi-extinction shares, means and percentiles per cycle. read_drawn_parameters comes first: the
 * order of its list fixes both the random streams and the layout of the kept draws. run_replicates
 * then builds one ScenarioRun of shared constants per scenario, and threads take batches of S
 * replicates, which run_lanes carries through ReplicateBatch side by side. Seeds depend on the
 * settings' seed, scenario number, replicate and stream, not on the thread. risk_rows, write_risk
 * and write_draws work on the finished replicates, with the same number of cycles.
 */
#include "sweep/risk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>

#include "dbf/number_text.h"
#include "dbf/record_schema.h"
#include "dbf/typed_table.h"
#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "plan/habitat_values.h"
#include "random/splitmix64.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/arc_kernels.h"
#include "spawnrun/lanes.h"
#include "spawnrun/life_cycle_batch.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/rearing.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/spawning.h"
#include "sweep/model_parameters.h"
#include "sweep/spread.h"

namespace {

const SchemaRegistration<EnvironmentRecord> kEnvironmentRecord{
    {"NAME", &EnvironmentRecord::NAME},
    {"SIGMA", &EnvironmentRecord::SIGMA},
    {"RHO", &EnvironmentRecord::RHO},
};
const SchemaRegistration<SeriesRecord> kSeriesRecord{
    {"NAME", &SeriesRecord::NAME},
    {"VALUE", &SeriesRecord::VALUE},
};
const SchemaRegistration<DrawRecord> kDrawRecord{
    {"SCENARIO", &DrawRecord::SCENARIO}, {"REPLICATE", &DrawRecord::REPLICATE},
    {"CYCLE", &DrawRecord::CYCLE},       {"NAME", &DrawRecord::NAME},
    {"VALUE", &DrawRecord::VALUE},
};

// The draws' VALUE: the scenario table's, 14 significant digits in exponent
// form, whose text gives back as_written(v) exactly for every value v; the
// runs use each drawn value as_written, so that a replicate reruns from the
// table.
const DBFFieldDesc kDrawValueField{"VALUE", 'F', 20, 13};
// The width includes the point and a sign: with 2 decimals, 17 characters are left for the whole
// part. write_risk tests the spawner figures against it before it appends a row.
constexpr int32_t kNumberWidth = 20;
constexpr int32_t kShareDecimals = 6;
constexpr int32_t kSpawnerDecimals = 2;

// Keeps the rows in table order, which the callers build on: index i becomes "row i + 1" in their
// messages, and the rows of a series follow one another as its cycles do.
template <class Record>
std::vector<Record> read_rows(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<Record> rows(table);
  std::vector<Record> all;
  for (int32_t i = 0; i < rows.size(); ++i) all.push_back(rows.read(i));
  return all;
}

// The population parameter named name, or program_failure naming where.
PopulationParameter drawn_parameter(const std::string& name, const std::string& where) {
  const ModelParameters& names = model_parameters();
  if (name.empty()) throw program_failure{where + ": NAME is blank"};
  // Tested before the search below, since the form names are population names too and the search
  // would accept them.
  if (names.is_form(name))
    throw program_failure{where + ": \"" + name +
                          "\" selects a stock-production form, which is never drawn"};
  // The index found becomes the enum value, so the name list and PopulationParameter must keep the
  // same order.
  for (int p = 0; p < kPopulationParameters; ++p)
    if (name == kPopulationParameterNames[p]) return PopulationParameter(p);
  if (names.is_habitat(name))
    throw program_failure{where + ": \"" + name +
                          "\" is a habitat parameter; only population parameters are drawn"};
  throw program_failure{where + ": \"" + name + "\" is no population parameter" +
                        names.did_you_mean(name)};
}

// On the logit scale a shifted fraction comes back between 0 and 1; on the log scale a shifted
// value comes back with its sign kept, at 0 or above.
Link link_for(PopulationParameter p) {
  return population_parameter_sense(p) == ParameterSense::kFraction ? Link::kLogit : Link::kLog;
}

// The seed of one stream of random numbers: of the scenario numbered
// number, its replicate and stream, whatever else runs.
uint64_t stream_seed(uint64_t seed, uint64_t number, uint64_t replicate, uint64_t stream) {
  // The numbers are mixed in one after another, not xored together at once: 1 ^ 2 equals 2 ^ 1,
  // which would give scenario 1, replicate 2 the stream of scenario 2, replicate 1.
  uint64_t s = SplitMix64(seed).next();
  s = SplitMix64(s ^ number).next();
  s = SplitMix64(s ^ replicate).next();
  return SplitMix64(s ^ stream).next();
}

// A standard normal number, by Box and Muller's transform of two uniforms.
double normal(SplitMix64& random) {
  // Taking the uniform from 1 moves its open end to 0, so that the logarithm below stays finite.
  const double u1 = 1.0 - random.uniform();  // (0, 1]
  const double u2 = random.uniform();
  // The sine partner of this number is not kept, so a call takes exactly two uniforms and leaves
  // no state outside the generator.
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// A Poisson number of mean lambda: by multiplying uniforms below 10, by
// Hörmann's transformed rejection (PTRS) above. A mean that is no finite
// number is given back as it is, one not above 0 gives 0.
double poisson(SplitMix64& random, double lambda) {
  if (!std::isfinite(lambda)) return lambda;
  if (!(lambda > 0)) return 0;
  if (lambda < 10) {
    // Counts how many uniforms can be multiplied before the product falls to exp(-lambda). For
    // lambda 0.5 the limit is about 0.607: uniforms 0.9 and 0.6 give 0.9, then 0.54, so k is 1.
    const double limit = std::exp(-lambda);
    double product = random.uniform();
    double k = 0;
    while (product > limit) {
      product *= random.uniform();
      ++k;
    }
    return k;
  }
  const double root = std::sqrt(lambda), log_lambda = std::log(lambda);
  // These fitted constants belong to means of 10 and more, so the switch to this method cannot be
  // moved lower by itself.
  const double b = 0.931 + 2.53 * root;
  const double a = -0.059 + 0.02483 * b;
  const double inverse_alpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2);
  for (;;) {
    const double u = random.uniform() - 0.5;
    const double v = random.uniform();
    const double us = 0.5 - std::fabs(u);
    const double k = std::floor((2 * a / us + b) * u + lambda + 0.43);
    // The quick acceptance, which settles most tries without a logarithm.
    if (us >= 0.07 && v <= vr) return k;
    // Also throws back u = -0.5, where us is 0 and k comes out as minus infinity, before lgamma
    // sees it.
    if (k < 0 || (us < 0.013 && v > us)) continue;
    // The exact test against the Poisson probability, in logarithms because lambda to the power k
    // and k! would overflow for large means.
    if (std::log(v) + std::log(inverse_alpha) - std::log(a / (us * us) + b) <=
        -lambda + k * log_lambda - std::lgamma(k + 1))
      return k;
  }
}

constexpr std::size_t S = kBatchRuns;
using Vec = Lanes<S>;

template <class Form>
Vec production(const Form& form, const Vec& u) {
  return form.production_of(u);
}
// For a form passed as the base type, one lane at a time. A derived form passed by its own type
// goes to the template above, the closer match, and so needs production_of.
Vec production(const SPRelation& form, const Vec& u) {
  return Vec::each(u, [&](double v) { return form.production(v); });
}

// What every replicate of one scenario shares: the per-arc constants of the
// run, made with the operations of the model, and the medians.
struct ScenarioRun {
  // Takes habitat by value and empties it into the members. The network and the barrier array must
  // outlive the run, which keeps references and a pointer into them.
  ScenarioRun(const StreamNetwork& network, HabitatColumns habitat, const ParameterSet& set,
              const double* barrier_passage)
      : n(network.size()),
        barrier(barrier_passage),
        offset(network.downstream_offsets()),
        length(network.lengths()),
        values(set),
        spawner_kl(std::move(habitat.SPAWNER_KL)),
        egg_grav(std::move(habitat.EGG_GRAV_R)),
        summer_capacity(std::move(habitat.SUMMER0_KL)),
        winter_capacity(std::move(habitat.WINTER0_KL)) {
    ArcArray<double> capacity(n);
    // From here on summer_capacity and winter_capacity are per arc, no longer per unit of length.
    // spawner_kl keeps its unit, because incubate sets it against a density of redds.
    for (std::size_t i = 0; i < n; ++i) {
      capacity[i] = capacity_in_arc(spawner_kl[i], length[i]);
      summer_capacity[i] = capacity_in_arc(summer_capacity[i], length[i]);
      winter_capacity[i] = capacity_in_arc(winter_capacity[i], length[i]);
    }
    spawning_shares(offset, std::move(capacity), share, takes);
    // The arcs just below a barrier, where the adults it holds back spawn.
    if (barrier) {
      // Flags first, list after: an arc below several barriers then appears once, and the list
      // comes out in arc order.
      std::vector<std::uint8_t> below(n, 0);
      // Offsets are relative, and 0 marks an outlet: arc 5 with offset -2 drains into arc 3. A
      // negative offset cast to size_t wraps around, and the sum still lands on the right index.
      for (std::size_t i = 0; i < n; ++i)
        if (barrier[i] != 1 && offset[i] != 0) below[i + std::size_t(offset[i])] = 1;
      for (std::size_t i = 0; i < n; ++i)
        if (below[i]) held_below.push_back(i);
    }
    const PopulationValues& p = values;
    // An entry not set here stays 0, so a parameter that is to be drawn needs its line here, or
    // its draws would start from a median of 0.
    median[kFractionFemale] = p.fraction_female;
    median[kEggsPerFemale] = p.eggs_per_female;
    median[kEmbryoSurvival] = p.embryo_survival;
    median[kSummerSurvival] = p.summer_survival;
    median[kSummerCritical] = p.summer_critical;
    median[kSummerL50] = p.summer_L50;
    median[kWinterSurvival] = p.winter_survival;
    median[kWinterCritical] = p.winter_critical;
    median[kWinterL50] = p.winter_L50;
    median[kSmoltSurvival] = p.smolt_survival;
    median[kSmoltL50] = p.smolt_L50;
    median[kOceanSurvival] = p.ocean_survival;
    // Worked out once per scenario; rear() reads these arrays in place of its own calculation when
    // the season's survival and critical values are not drawn.
    threshold(summer_threshold, summer_capacity,
              RearingRule(*p.summer_relation, p.summer_survival, p.summer_critical, p.summer_L50));
    threshold(winter_threshold, winter_capacity,
              RearingRule(*p.winter_relation, p.winter_survival, p.winter_critical, p.winter_L50));
    passage(summer_passage, decay_rate_of(p.summer_L50));
    passage(winter_passage, decay_rate_of(p.winter_L50));
    passage(smolt_passage, decay_rate_of(p.smolt_L50));
  }

  // Uses the same crowding_threshold as the lanes in rear(), so that a drawn and an undrawn season
  // follow one definition.
  void threshold(ArcArray<double>& column, const ArcArray<double>& capacity,
                 const RearingRule& rule) {
    const double q = rule.crowding_stock(), s = rule.background_survival;
    column.resize(n);
    for (std::size_t i = 0; i < n; ++i) column[i] = crowding_threshold<double>(q, capacity[i], s);
  }

  void passage(ArcArray<double>& column, double k) {
    column.resize(n);
    for (std::size_t i = 0; i < n; ++i) column[i] = passage_of(length[i], k);
  }

  std::size_t n;
  const double* barrier;                // the passage of adults per arc, or null without barriers
  std::vector<std::size_t> held_below;  // with barriers: the arcs just below one, in order
  const ArcArray<std::int32_t>& offset;
  const ArcArray<double>& length;
  PopulationValues values;
  ArcArray<double> spawner_kl, egg_grav, summer_capacity, winter_capacity;
  // Applied to what the arc below still holds, or to the pool at an outlet, not to the whole run
  // of spawners.
  ArcArray<double> share;
  ArcArray<std::uint8_t> takes;
  // At the medians, for a run that draws none of the values they depend on:
  // the seasons' crowding thresholds and the passages.
  ArcArray<double> summer_threshold, winter_threshold;
  ArcArray<double> summer_passage, winter_passage, smolt_passage;
  // Indexed by PopulationParameter. run_lanes fills the lanes with these values, then overwrites
  // the drawn ones cycle by cycle.
  double median[kPopulationParameters] = {};
  // The spawners that start cycle 0, set by run_replicates after construction and before a thread
  // reads it.
  double initial = 0;
};

// The per-lane values of one cycle.
struct CycleValues {
  // Indexed by PopulationParameter; a parameter that is not drawn holds the scenario's median in
  // all lanes.
  Vec p[kPopulationParameters];
};

// A season's per-lane constants in one cycle.
struct SeasonValues {
  // Background survival, crowding stock and decay rate, filled whether drawn or not. The flags
  // below choose between computing from them and reading the scenario's arrays.
  Vec s, q, k;
  bool k_drawn, threshold_drawn;
  const ArcArray<double>* passage;    // when !k_drawn
  const ArcArray<double>* threshold;  // when !threshold_drawn
};

// Up to S replicates of a scenario on lanes, cycle by cycle: the passes of
// the batched run (life_cycle_batch.cpp) with each lane's values of the cycle.
class ReplicateBatch {
 public:
  // held, a working array, is used with barriers only.
  ReplicateBatch(const ScenarioRun& run, ArcArray<double>& counts, ArcArray<double>& held)
      : c_(run), counts_(counts), held_(held) {}

  // The spawners that the cycle returns from spawners, with values.
  // The drawn values (by PopulationParameter) decide which per-arc constants
  // are computed anew.
  Vec cycle(const Vec& spawners, const CycleValues& v, const bool* is_drawn) {
    // A passage depends on its L50, a threshold on the season's survival and critical value. A run
    // that draws only ocean survival therefore reuses the per-arc arrays throughout.
    const bool summer_k = is_drawn[kSummerL50], winter_k = is_drawn[kWinterL50],
               smolt_k = is_drawn[kSmoltL50];
    const bool summer_q = is_drawn[kSummerSurvival] || is_drawn[kSummerCritical];
    const bool winter_q = is_drawn[kWinterSurvival] || is_drawn[kWinterCritical];
    const PopulationValues& forms = c_.values;
    // The passes share counts_ and turn it in place from spawners to fry to smolts, so their order
    // is fixed. Nothing in it survives from the cycle before: this pass fills a row before it is
    // read, and the spawners alone link one cycle to the next.
    hand_out(females_of(spawners, v.p[kFractionFemale]));
    Vec egg;
    for (std::size_t r = 0; r < S; ++r)
      egg[r] = fry_per_redd(v.p[kEggsPerFemale][r], v.p[kEmbryoSurvival][r]);
    incubate(egg);
    const SeasonValues summer =
        season(*forms.summer_relation, v, kSummerSurvival, kSummerCritical, kSummerL50, summer_k,
               c_.summer_passage, summer_q, c_.summer_threshold);
    with_form(*forms.summer_relation,
              [&](const auto& form) { rear(form, c_.summer_capacity, summer); });
    // Nothing is taken off between summer and winter; after winter the same step applies smolt
    // survival.
    end_season(Vec(1.0));
    const SeasonValues winter =
        season(*forms.winter_relation, v, kWinterSurvival, kWinterCritical, kWinterL50, winter_k,
               c_.winter_passage, winter_q, c_.winter_threshold);
    with_form(*forms.winter_relation,
              [&](const auto& form) { rear(form, c_.winter_capacity, winter); });
    end_season(v.p[kSmoltSurvival]);
    Vec k;
    for (std::size_t r = 0; r < S; ++r) k[r] = decay_rate_of(v.p[kSmoltL50][r]);
    const Vec produced = migrate(k, smolt_k);
    return surviving(produced, v.p[kOceanSurvival]);
  }

 private:
  SeasonValues season(const SPRelation& relation, const CycleValues& v, int s, int c, int L50,
                      bool k_drawn, const ArcArray<double>& passage, bool threshold_drawn,
                      const ArcArray<double>& threshold) {
    SeasonValues season;
    for (std::size_t r = 0; r < S; ++r) {
      // One rule per lane, because a lane's drawn survival shifts its crowding stock as well as
      // its background survival.
      const RearingRule rule(relation, v.p[s][r], v.p[c][r], v.p[L50][r]);
      season.s[r] = rule.background_survival;
      season.q[r] = rule.crowding_stock();
      season.k[r] = rule.decay_rate;
    }
    season.k_drawn = k_drawn;
    season.passage = &passage;
    season.threshold_drawn = threshold_drawn;
    season.threshold = &threshold;
    return season;
  }

  // Arc i owns the S neighbouring values from counts_[i * S], one per replicate. Callers pass i +
  // d with a negative d, which wraps to the right index.
  double* row(std::size_t i) { return &counts_[i * S]; }

  Vec passage_at(std::size_t i, const Vec& k) const {
    Vec p;
    for (std::size_t r = 0; r < S; ++r) p[r] = passage_of(c_.length[i], k[r]);
    return p;
  }

  // The spawning pass; with barriers as plan/'s hand_out (habitat_values.cpp)
  // does it, lane by lane: p × share goes up into the arc, (1 − p) × share
  // is held for the arc below (lost at an outlet) and joins, where it is not
  // 0, what that arc keeps once every arc has had its share. Only the arcs
  // just below a barrier can hold any, and where p is 1, p × share is the
  // share itself.
  void hand_out(const Vec& females) {
    if (c_.barrier) return hand_out_with_passage(females);
    // Works from the outlets upward, so an arc must come after the one it drains into. A row first
    // holds the fish that entered the arc, and the arcs above then draw on it: if one takes 40 out
    // of 100, 60 stay to spawn there.
    Vec pool = females;
    for (std::size_t i = 0; i < c_.n; ++i) {
      const std::int32_t d = c_.offset[i];
      Vec source = d != 0 ? Vec::load(row(i + d)) : pool;
      const Vec fish = take_divided_share(Vec(c_.takes[i] != 0 ? 1.0 : 0.0) != Vec(0.0),
                                          Vec(c_.share[i]), source);
      if (d != 0)
        source.store(row(i + d));
      else
        pool = source;
      fish.store(row(i));
    }
  }

  void hand_out_with_passage(const Vec& females) {
    Vec pool = females;
    // Clears just the rows that can receive held fish. Other rows of held_ may contain leftovers
    // of earlier batches, so both loops below must keep to arcs in held_below.
    for (const std::size_t i : c_.held_below) Vec(0.0).store(&held_[i * S]);
    for (std::size_t i = 0; i < c_.n; ++i) {
      const std::int32_t d = c_.offset[i];
      Vec source = d != 0 ? Vec::load(row(i + d)) : pool;
      const Vec share = take_divided_share(Vec(c_.takes[i] != 0 ? 1.0 : 0.0) != Vec(0.0),
                                           Vec(c_.share[i]), source);
      if (d != 0)
        source.store(row(i + d));
      else
        pool = source;
      // With p 0.25 and 40 fish taken from below, 10 enter this arc and 30 are held for the arc
      // below.
      const double p = c_.barrier[i];
      if (p == 1) {
        share.store(row(i));
        continue;
      }
      (Vec(p) * share).store(row(i));
      if (d != 0) (Vec::load(&held_[(i + d) * S]) + Vec(1 - p) * share).store(&held_[(i + d) * S]);
    }
    // Waiting until here keeps fish turned back at one barrier from being offered to a
    // neighbouring arc that is visited later.
    for (const std::size_t i : c_.held_below) {
      const Vec held = Vec::load(&held_[i * S]);
      const Vec kept = Vec::load(row(i));
      select(held != Vec(0.0), kept + held, kept).store(row(i));
    }
  }

  void incubate(const Vec& egg) {
    for (std::size_t i = 0; i < c_.n; ++i) {
      const Vec length(c_.length[i]);
      const Vec redd = density_of(Vec::load(row(i)), c_.length[i]);
      // An arc without spawning capacity hatches nothing, even if fish held below a barrier were
      // added to it.
      Vec hatched(0.0);
      if (c_.spawner_kl[i] > 0) {
        const Vec K(c_.spawner_kl[i]);
        const Vec egg_factor = egg_factor_of(Vec(c_.egg_grav[i]), egg);
        hatched = fry_of_redds(redd, K, egg_factor);
      }
      fish_of(length, hatched).store(row(i));
    }
  }

  template <class Form>
  void rear(const Form& form, const ArcArray<double>& capacity, const SeasonValues& season) {
    Vec lost(0.0);
    const Vec& s = season.s;
    // Goes from the headwaters down, against the order of hand_out. An arc thus has the arrivals
    // from above before its own crowding is tested, and surplus can travel on through several arcs
    // in one pass. What leaves an outlet is out of the season.
    for (std::size_t i = c_.n; i-- > 0;) {
      const std::int32_t d = c_.offset[i];
      Vec x = Vec::load(row(i));
      const Vec K(capacity[i]);
      const Vec threshold =
          season.threshold_drawn ? crowding_threshold(season.q, K, s) : Vec((*season.threshold)[i]);
      // Decided lane by lane, since the replicates differ. With a threshold of 100, a lane with
      // 120 fish keeps 100 and sends the other 20 off, while a lane with 80 stays as it is.
      const auto leave = x > threshold;
      // When no lane is crowded, the passage, costly if its L50 is drawn, is not worked out.
      if (any_of(leave)) {
        const Vec passage = season.k_drawn ? passage_at(i, season.k) : Vec((*season.passage)[i]);
        const Vec down = d != 0 ? Vec::load(row(i + d)) : lost;
        // The select keeps uncrowded lanes at what the arc below already had; there x - threshold
        // would be negative or 0.
        const Vec arriving = select(leave, down + emigrants(x, threshold, passage), down);
        if (d != 0)
          arriving.store(row(i + d));
        else
          lost = arriving;
        x = select(leave, threshold, x);
      }
      // Comes after the emigration, so fish that left an arc without capacity still count further
      // down; those that remain die.
      if (capacity[i] > 0) {
        survivors(x, s, K, [&](const Vec& u) { return production(form, u); }).store(row(i));
      } else {
        Vec(0.0).store(row(i));
      }
    }
  }

  // Turns the counts into densities and back even when next_survival is 1. The division and
  // multiplication by length can change the last bit, so leaving them out would shift results
  // slightly.
  void end_season(const Vec& next_survival) {
    for (std::size_t i = 0; i < c_.n; ++i) {
      const Vec length(c_.length[i]);
      const Vec density = density_of(Vec::load(row(i)), c_.length[i]);
      surviving(fish_of(length, density), next_survival).store(row(i));
    }
  }

  // Gathers smolts downstream, headwaters first, applying the passage of each arc on the way, the
  // outlet's included. With passages of 0.9 in two arcs, 100 smolts from the upper one leave the
  // network as 81. Returns the sum over the outlets, lane by lane.
  Vec migrate(const Vec& k, bool k_drawn) {
    Vec produced(0.0);
    for (std::size_t i = c_.n; i-- > 0;) {
      const std::int32_t d = c_.offset[i];
      const Vec passage = k_drawn ? passage_at(i, k) : Vec(c_.smolt_passage[i]);
      const Vec moved = surviving(Vec::load(row(i)), passage);
      if (d != 0)
        (Vec::load(row(i + d)) + moved).store(row(i + d));
      else
        produced = produced + moved;
    }
    return produced;
  }

  // Borrowed, not owned: the threads share c_ and read it, while counts_ and held_ belong to one
  // thread.
  const ScenarioRun& c_;
  ArcArray<double>& counts_;
  ArcArray<double>& held_;
};

// One replicate's draws of one parameter, cycle by cycle.
class ParameterDraw {
 public:
  ParameterDraw(const DrawnParameter& drawn, double median, uint64_t seed)
      : drawn_(drawn), median_(median), random_(seed) {
    // Picks the random starting point of a series. Of 5 values and a uniform of 0.62 the start is
    // index 3, and the cycles then read 3, 4, 0, 1, 2. The remainder guards against a product
    // rounded up to the size itself.
    if (!drawn.series.empty())
      start_ = std::size_t(random_.uniform() * double(drawn.series.size())) % drawn.series.size();
  }

  // To be called once per cycle, in order from 0, because e_ carries the deviation of the cycle
  // before.
  double next(int cycle) {
    if (!drawn_.series.empty())
      return drawn_.series[(start_ + std::size_t(cycle)) % drawn_.series.size()];
    const double z = normal(random_);
    // The first deviation has standard deviation sigma, and the root keeps it there in later
    // cycles: with rho 0.6 the factor is 0.8, and 0.36 + 0.64 is 1.
    e_ = cycle == 0 ? drawn_.sigma * z
                    : drawn_.rho * e_ + drawn_.sigma * std::sqrt(1 - drawn_.rho * drawn_.rho) * z;
    // With a sigma of 0 the median is returned untouched; going through the link and back could
    // change its last digits.
    if (e_ == 0) return median_;
    // The deviation is added on the link scale: a fraction with median 0.5 and deviation 1 becomes
    // about 0.731. As the link is increasing, the median of the draws stays the scenario's value.
    return as_written(inverse_link(drawn_.link, link_of(drawn_.link, median_) + e_));
  }

 private:
  const DrawnParameter& drawn_;
  double median_;
  SplitMix64 random_;
  std::size_t start_ = 0;
  double e_ = 0;
};

// Runs replicates [first, first + S) of a scenario (those below count) into
// result.
void run_lanes(const ScenarioRun& run, uint64_t number, uint64_t first, uint64_t count,
               const std::vector<DrawnParameter>& drawn, const RiskSettings& settings,
               ArcArray<double>& counts, ArcArray<double>& held, ScenarioReplicates& result) {
  const std::size_t m = drawn.size();
  const int cycles = settings.cycles;
  bool is_drawn[kPopulationParameters] = {};
  for (const DrawnParameter& d : drawn) is_drawn[d.which] = true;
  std::vector<std::vector<ParameterDraw>> draws(S);
  std::vector<SplitMix64> demographic;
  for (std::size_t r = 0; r < S; ++r) {
    // Lanes past the end of the last batch repeat its first replicate, so that they compute on
    // ordinary values; the loop that stores results skips them. With S of 4 and 10 replicates, the
    // batch from 8 runs 8, 9, 8, 8.
    const uint64_t replicate = first + (first + r < count ? r : 0);
    // Stream j belongs to the j-th drawn parameter. Reordering the list changes the draws.
    for (std::size_t j = 0; j < m; ++j)
      draws[r].emplace_back(drawn[j], run.median[drawn[j].which],
                            stream_seed(settings.seed, number, replicate, j));
    // The stream after those of the parameters, so drawing one more parameter also moves the
    // demographic numbers to another stream.
    demographic.emplace_back(stream_seed(settings.seed, number, replicate, m));
  }
  CycleValues v;
  for (int p = 0; p < kPopulationParameters; ++p) v.p[p] = Vec(run.median[p]);
  ReplicateBatch batch(run, counts, held);
  Vec spawners(run.initial);
  for (int t = 0; t < cycles; ++t) {
    for (std::size_t r = 0; r < S; ++r)
      for (std::size_t j = 0; j < m; ++j) v.p[drawn[j].which][r] = draws[r][j].next(t);
    spawners = batch.cycle(spawners, v, is_drawn);
    // Replaces the expected return by a whole number before it is stored and starts the next
    // cycle.
    if (settings.demographic)
      for (std::size_t r = 0; r < S; ++r) spawners[r] = poisson(demographic[r], spawners[r]);
    for (std::size_t r = 0; r < S && first + r < count; ++r) {
      // Replicate by replicate, cycles within: replicate 2, cycle 3 of 20 lies at 43, and with two
      // drawn parameters its draws lie at 86 and 87. Threads work on different replicates, so they
      // write here without a lock.
      const std::size_t at = std::size_t(first + r) * std::size_t(cycles) + std::size_t(t);
      result.spawners[at] = spawners[r];
      if (settings.keep_draws)
        for (std::size_t j = 0; j < m; ++j) result.draws[at * m + j] = v.p[drawn[j].which][r];
    }
  }
}

// Relies on format_number filling the field with asterisks when the number is too wide; width must
// stay below the 64 characters of text.
bool fits(double value, int32_t width, int32_t decimals) {
  char text[64];
  format_number(value, 'N', width, decimals, text);
  return text[0] != '*';
}

}  // namespace

RECORD_SCHEMA_OF(EnvironmentRecord)
RECORD_SCHEMA_OF(SeriesRecord)
RECORD_SCHEMA_OF(DrawRecord)

double link_of(Link link, double value) {
  // A value at the end of its range stays there: 0 gives minus infinity, which a finite deviation
  // does not move, and inverse_link turns it back into 0.
  return link == Link::kLogit ? std::log(value / (1 - value)) : std::log(value);
}

double inverse_link(Link link, double x) {
  return link == Link::kLogit ? 1 / (1 + std::exp(-x)) : std::exp(x);
}

// Lists the parameters of the environment table first, then those of the series table by first
// appearance. Bad rows end the reading with a message that names table and row.
std::vector<DrawnParameter> read_drawn_parameters(const std::string& environment,
                                                  const std::string& series) {
  std::vector<DrawnParameter> drawn;
  std::map<std::string, std::string> given;  // name -> where
  // The reference returned points into drawn, and the next call can move its elements, so it must
  // not be kept across calls.
  auto add = [&](const std::string& name, const std::string& where) -> DrawnParameter& {
    const PopulationParameter p = drawn_parameter(name, where);
    auto [it, added] = given.emplace(name, where);
    if (!added) throw program_failure{where + ": \"" + name + "\" is drawn already, " + it->second};
    drawn.push_back(DrawnParameter{name, p, link_for(p), 0, 0, {}});
    return drawn.back();
  };
  const std::vector<EnvironmentRecord> rows = read_rows<EnvironmentRecord>(environment);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const EnvironmentRecord& row = rows[i];
    const std::string where =
        "environment table \"" + environment + "\", row " + std::to_string(i + 1);
    DrawnParameter& d = add(row.NAME, where);
    // Written as a negated comparison so that NaN fails too.
    if (!(row.SIGMA >= 0) || !std::isfinite(row.SIGMA))
      throw program_failure{where + ": SIGMA " + number_in_message(row.SIGMA) + " of \"" +
                            row.NAME + "\": give a standard deviation of 0 or more"};
    // At the bounds next() would add no new noise, and beyond them its square root would be NaN.
    if (!(row.RHO > -1 && row.RHO < 1))
      throw program_failure{where + ": RHO " + number_in_message(row.RHO) + " of \"" + row.NAME +
                            "\": give a lag-one correlation above -1 and below 1"};
    d.sigma = row.SIGMA;
    d.rho = row.RHO;
  }
  if (series.empty()) return drawn;
  const std::vector<SeriesRecord> values = read_rows<SeriesRecord>(series);
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const SeriesRecord& row = values[i];
    const std::string where = "series table \"" + series + "\", row " + std::to_string(i + 1);
    // Rows of different names may be mixed, each joining its own series in order. Names from the
    // environment table are not in position, so a parameter given in both tables reaches add() and
    // is refused there.
    auto it = position.find(row.NAME);
    if (it == position.end()) {
      add(row.NAME, where);
      it = position.emplace(row.NAME, drawn.size() - 1).first;
    }
    DrawnParameter& d = drawn[it->second];
    const ParameterSense sense = population_parameter_sense(d.which);
    if (!within_sense(sense, row.VALUE) || !std::isfinite(row.VALUE))
      throw program_failure{where + ": \"" + row.NAME + "\" is " + sense_text(sense) + "; VALUE " +
                            number_in_message(row.VALUE) + " goes beyond it"};
    d.series.push_back(row.VALUE);
  }
  return drawn;
}

std::vector<ScenarioReplicates> run_replicates(const RiskInputs& inputs,
                                               const std::vector<Scenario>& scenarios,
                                               std::size_t first,
                                               const std::vector<DrawnParameter>& drawn,
                                               const RiskSettings& settings) {
  const StreamNetwork& network = *inputs.network;
  const std::size_t cycles = std::size_t(settings.cycles);
  std::vector<ScenarioReplicates> results;
  const unsigned threads = std::max(1u, settings.threads);
  // One working array per thread, kept from scenario to scenario to save allocations; the passes
  // write a row before they read it.
  std::vector<ArcArray<double>> counts(threads), held(threads);
  const ArcArray<double>* barriers =
      inputs.passage && !inputs.passage->empty() ? inputs.passage : nullptr;
  const uint64_t total = settings.replicates * scenarios.size();
  uint64_t before = 0;  // replicates of the scenarios done
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    const Scenario& scenario = scenarios[k];
    // The scenario's place in the whole design, not in this call, so that a design run in parts
    // draws the same numbers as one run at once.
    const uint64_t number = first + k;
    ScenarioReplicates result;
    result.name = scenario.name;
    // Sized in full before the threads start: they write by index, and growing the vector would
    // move it under them.
    result.spawners.assign(std::size_t(settings.replicates) * cycles, 0.0);
    if (settings.keep_draws)
      result.draws.assign(std::size_t(settings.replicates) * cycles * drawn.size(), 0.0);
    std::unique_ptr<ScenarioRun> run;
    try {
      const ParameterSet set = inputs.parameters(scenario);
      HabitatColumns habitat = inputs.capacities(scenario);
      double initial = settings.initial;
      // Without a given start, the replicates begin from the spawners of the last cycle of the
      // scenario's own run without random draws.
      if (!settings.has_initial) {
        if (barriers) {
          initial = passage_run(network, habitat, set, barriers, false).cycles.back().SPAWNER;
        } else {
          const LifeCycleModel settled(network, habitat, set);
          initial = settled.cycles().back().SPAWNER;
        }
      }
      // Must come after the settled run above, since it moves habitat away.
      run = std::make_unique<ScenarioRun>(network, std::move(habitat), set,
                                          barriers ? barriers->data() : nullptr);
      run->initial = initial;
      // A median the link cannot take would make every draw of it NaN.
      for (const DrawnParameter& d : drawn) {
        const double median = run->median[d.which];
        const ParameterSense sense = population_parameter_sense(d.which);
        // Parameters with a series are left out, because their median is not used and their values
        // were checked on reading.
        if (d.series.empty() && !within_sense(sense, median))
          throw program_failure{"scenario \"" + scenario.name + "\": \"" + d.name +
                                "\", drawn every cycle, is " + sense_text(sense) + "; its value " +
                                number_in_message(median) + " goes beyond it"};
      }
    } catch (const missing_parameter_exception& e) {
      throw program_failure{"scenario \"" + scenario.name + "\": " + e.message()};
    } catch (const bad_parameter_exception& e) {
      throw program_failure{"scenario \"" + scenario.name + "\": " + e.message()};
    }
    // Rounds up, so that 10 replicates on 4 lanes make 3 batches.
    const uint64_t batches = (settings.replicates + S - 1) / S;
    std::atomic<uint64_t> next{0}, done{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&](unsigned t) {
      try {
        counts[t].resize(network.size() * S);
        if (barriers) held[t].resize(network.size() * S);
        // The shared counter hands a batch to exactly one thread, and faster threads simply take
        // more of them.
        for (uint64_t b; (b = next++) < batches;) {
          run_lanes(*run, number, b * S, settings.replicates, drawn, settings, counts[t], held[t],
                    result);
          const uint64_t finished = std::min<uint64_t>(S, settings.replicates - b * S);
          const uint64_t now = done += finished;
          // Thread 0 is the calling thread, so the callback runs there and not from two threads at
          // once.
          if (t == 0 && settings.progress) settings.progress(before + now, total);
        }
      } catch (...) {
        // An exception must not leave a thread's function, so the first one is kept for the
        // caller, and moving next to the end stops the others after their current batch.
        std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = batches;
      }
    };
    const unsigned used = unsigned(std::min<uint64_t>(threads, batches));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < used; ++t) {
      try {
        workers.emplace_back(work, t);
      } catch (const std::system_error&) {
        break;  // fewer threads than asked: the rest run on those there are
      }
    }
    work(0);
    // Joined before the rethrow and before run, result and the counters go out of scope, as the
    // threads refer to them.
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
    before += settings.replicates;
    // Only thread 0 reports as it goes; whichever thread ran the last batch,
    // the scenario's end is reported here.
    if (settings.progress) settings.progress(before, total);
    results.push_back(std::move(result));
  }
  return results;
}

void wilson_interval(uint64_t k, uint64_t n, double& low, double& high) {
  const double z = 1.959963984540054;  // the normal's 97.5th percentile
  const double nn = double(n), p = double(k) / nn, z2 = z * z;
  // For 0 quasi-extinct of 100 the centre and the half width are both about 0.0185, giving an
  // interval from 0 to 0.037. Needs n above 0.
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double half = z / (1 + z2 / nn) * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn));
  // At 0 and at n the bounds are 0 and 1 exactly, which rounding would miss.
  low = k == 0 ? 0.0 : std::max(0.0, centre - half);
  high = k == n ? 1.0 : std::min(1.0, centre + half);
}

std::vector<RiskRecord> risk_rows(const ScenarioReplicates& replicates, int cycles,
                                  double threshold) {
  const std::size_t c = std::size_t(cycles);
  const std::size_t n = replicates.spawners.size() / c;
  // Once set, a flag stays: with a threshold of 50, spawners of 60, 40 and 70 count as 0, 1 and 1.
  // P_QE therefore cannot fall from one cycle to the next.
  std::vector<char> fallen(n, 0);
  std::vector<RiskRecord> rows;
  std::vector<double> values(n);
  for (std::size_t t = 0; t < c; ++t) {
    uint64_t quasi_extinct = 0;
    double sum = 0;
    for (std::size_t r = 0; r < n; ++r) {
      const double s = replicates.spawners[r * c + t];
      // Negated so that a NaN counts as fallen.
      if (!(s >= threshold)) fallen[r] = 1;
      quasi_extinct += fallen[r];
      sum += s;
      values[r] = s;
    }
    // NaN last, so that the order stays strict (a NaN fails the writing).
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    RiskRecord row;
    row.SCENARIO = replicates.name;
    row.CYCLE = double(t);
    row.P_QE = double(quasi_extinct) / double(n);
    wilson_interval(quasi_extinct, n, row.P_QE_LO, row.P_QE_HI);
    row.MEAN = sum / double(n);
    // The percentiles are taken from the sorted copy; the replicates themselves keep their order.
    row.P05 = percentile(values, 0.05);
    row.P25 = percentile(values, 0.25);
    row.P50 = percentile(values, 0.5);
    row.P75 = percentile(values, 0.75);
    row.P95 = percentile(values, 0.95);
    rows.push_back(row);
  }
  return rows;
}

std::vector<DBFFieldDesc> risk_fields(std::size_t name_width) {
  std::vector<DBFFieldDesc> fields = {{"SCENARIO", 'C', int32_t(name_width), 0},
                                      {"CYCLE", 'N', 9, 0}};
  for (const char* name : {"P_QE", "P_QE_LO", "P_QE_HI"})
    fields.push_back({name, 'N', kNumberWidth, kShareDecimals});
  for (const char* name : {"MEAN", "P05", "P25", "P50", "P75", "P95"})
    fields.push_back({name, 'N', kNumberWidth, kSpawnerDecimals});
  return fields;
}

std::vector<DBFFieldDesc> draws_fields(std::size_t name_width,
                                       const std::vector<DrawnParameter>& drawn) {
  // The spawner rows share the NAME column with the parameters, so their label sets its least
  // width.
  std::size_t longest = std::strlen(kSpawnerName);
  for (const DrawnParameter& d : drawn) longest = std::max(longest, d.name.size());
  return {{"SCENARIO", 'C', int32_t(name_width), 0},
          {"REPLICATE", 'N', 10, 0},
          {"CYCLE", 'N', 9, 0},
          {"NAME", 'C', int32_t(longest), 0},
          kDrawValueField};
}

void write_risk(DBFTable& table, const std::vector<RiskRecord>& rows) {
  TypedTable<RiskRecord> risk(table);
  for (const RiskRecord& row : rows) {
    const std::pair<const char*, double> spawners[] = {{"MEAN", row.MEAN}, {"P05", row.P05},
                                                       {"P25", row.P25},   {"P50", row.P50},
                                                       {"P75", row.P75},   {"P95", row.P95}};
    // Tested before the append, so that a number too wide stops the writing instead of ending up
    // as asterisks. The shares need no test, lying between 0 and 1.
    for (const auto& [name, value] : spawners)
      if (!fits(value, kNumberWidth, kSpawnerDecimals))
        throw program_failure{
            "scenario \"" + row.SCENARIO + "\", cycle " + std::to_string(int64_t(row.CYCLE)) +
            ": " + name + " " + number_in_message(value) + " does not fit the risk table (N " +
            std::to_string(kNumberWidth) + " " + std::to_string(kSpawnerDecimals) + ")"};
    risk.append(row);
  }
  risk.flush();
}

// Needs replicates run with keep_draws. For each replicate and cycle it writes the drawn values in
// list order, then the spawners that the cycle returned: 100 replicates of 20 cycles with 3
// parameters make 8000 rows.
void write_draws(DBFTable& table, const ScenarioReplicates& replicates, int cycles,
                 const std::vector<DrawnParameter>& drawn) {
  TypedTable<DrawRecord> rows(table);
  const std::size_t c = std::size_t(cycles), m = drawn.size();
  const std::size_t n = replicates.spawners.size() / c;
  DrawRecord row;
  row.SCENARIO = replicates.name;
  for (std::size_t r = 0; r < n; ++r) {
    // Counted from 1 in the table, whereas cycles, and the replicate number that enters the seed,
    // count from 0.
    row.REPLICATE = double(r + 1);
    for (std::size_t t = 0; t < c; ++t) {
      row.CYCLE = double(t);
      const std::size_t at = r * c + t;
      for (std::size_t j = 0; j < m; ++j) {
        row.NAME = drawn[j].name;
        row.VALUE = replicates.draws[at * m + j];
        rows.append(row);
      }
      row.NAME = kSpawnerName;
      row.VALUE = replicates.spawners[at];
      rows.append(row);
    }
  }
  rows.flush();
}
