#include "spawnrun/life_cycle_batch.h"

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "spawnrun/arc_array.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/rearing.h"
#include "spawnrun/spawning.h"
#include "spawnrun/stage_density.h"

// The passes of LifeCycleModel, each made once for all runs of the batch:
// per-arc values are rows of kBatchRuns doubles (element arc × kBatchRuns +
// run), and a pass does, for every run, the operations that the model does
// for it in the same order, on rows that the compiler can work on several
// lanes at a time. Nothing is reordered: each run's sums are made in the
// model's order, from 0, and every conditional of the model chooses between
// values computed in full (both sides of it are computed for every lane, the
// one the model takes is kept). The model works on two halves at once; its
// sums across the halves are made as one pass makes them, so one pass here
// gives the same results.

namespace {

constexpr std::size_t S = kBatchRuns;

// The habitat of the batch, with what the hand-out and the seasons derive
// from it. W = 1: one habitat for every run, element arc. W = S: each run's
// own, element arc × S + run.
template <std::size_t W>
struct HabitatLanes {
  HabitatLanes(const StreamNetwork& network, const std::array<const HabitatColumns*, S>& habitat) {
    const std::size_t n = network.size();
    const ArcArray<double>& length = network.lengths();
    for (ArcArray<double>* column : {&share, &spawner_kl, &egg_grav, &summer, &winter})
      column->resize(n * W);
    takes_share.resize(n * W);
    ArcArray<double> capacity(n), lane_share;
    ArcArray<std::uint8_t> lane_takes;
    for (std::size_t lane = 0; lane < W; ++lane) {
      const HabitatColumns& h = *habitat[lane];
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = i * W + lane;
        capacity[i] = h.SPAWNER_KL[i] * length[i];
        spawner_kl[e] = h.SPAWNER_KL[i];
        egg_grav[e] = h.EGG_GRAV_R[i];
        summer[e] = h.SUMMER0_KL[i] * length[i];
        winter[e] = h.WINTER0_KL[i] * length[i];
      }
      spawning_shares(network.downstream_offsets(), capacity, lane_share, lane_takes);
      for (std::size_t i = 0; i < n; ++i) {
        share[i * W + lane] = lane_share[i];
        takes_share[i * W + lane] = lane_takes[i];
      }
    }
  }

  // The element of run in arc i.
  static std::size_t at(std::size_t i, std::size_t run) { return W == 1 ? i : i * W + run; }

  ArcArray<double> share;            // as spawning_shares
  ArcArray<std::uint8_t> takes_share;
  ArcArray<double> spawner_kl;       // SPAWNER_KL
  ArcArray<double> egg_grav;         // EGG_GRAV_R
  ArcArray<double> summer;           // SUMMER0_KL × LENGTH
  ArcArray<double> winter;           // WINTER0_KL × LENGTH
};

// One value per run.
struct Lanes {
  double v[S];
  double& operator[](std::size_t run) { return v[run]; }
  double operator[](std::size_t run) const { return v[run]; }
};

Lanes zeros() { return Lanes{}; }

// The constants of one season for every run.
struct SeasonLanes {
  Lanes survival;  // s
  Lanes crowding;  // q, the rule's crowding stock
  ArcArray<double> passage;  // exp(−(LENGTH × k)) of each run in each arc
};

template <std::size_t W>
class Batch {
 public:
  Batch(const StreamNetwork& network, const std::array<const HabitatColumns*, S>& habitat,
        const std::array<const PopulationValues*, S>& values)
      : n_(network.size()),
        offset_(network.downstream_offsets()),
        length_(network.lengths()),
        habitat_(network, habitat),
        values_(values),
        counts_(n_ * S) {
    smolt_passage_.resize(n_ * S);
    for (std::size_t r = 0; r < S; ++r) {
      const PopulationValues& p = *values[r];
      egg_[r] = p.eggs_per_female * p.embryo_survival;
      smolt_survival_[r] = p.smolt_survival;
      season(summer_, r, RearingRule(*p.summer_relation, p.summer_survival, p.summer_critical,
                                     p.summer_L50));
      season(winter_, r, RearingRule(*p.winter_relation, p.winter_survival, p.winter_critical,
                                     p.winter_L50));
      const double smolt_k = -(std::log(0.5) / p.smolt_L50);
      for (std::size_t i = 0; i < n_; ++i) smolt_passage_[i * S + r] = std::exp(-(length_[i] * smolt_k));
    }
  }

  void run(std::vector<CycleTotals>& totals) {
    Lanes spawners;
    for (std::size_t r = 0; r < S; ++r) spawners[r] = LifeCycleModel::kFirstSpawners;
    const SPRelation& summer_form = *values_[0]->summer_relation;
    const SPRelation& winter_form = *values_[0]->winter_relation;
    for (int cycle = 0; cycle < LifeCycleModel::kCycles; ++cycle) {
      Lanes females;
      for (std::size_t r = 0; r < S; ++r) females[r] = spawners[r] * values_[r]->fraction_female;
      hand_out(females);
      Lanes redds = zeros(), fry = zeros(), juveniles = zeros(), smolts = zeros();
      incubate(redds, fry);
      with_form(summer_form, [&](const auto& form) { rear(form, habitat_.summer, summer_); });
      Lanes ones;
      for (std::size_t r = 0; r < S; ++r) ones[r] = 1.0;
      end_season(ones, juveniles);
      with_form(winter_form, [&](const auto& form) { rear(form, habitat_.winter, winter_); });
      end_season(smolt_survival_, smolts);
      const Lanes production = migrate();
      for (std::size_t r = 0; r < totals.size(); ++r) {
        CycleRecord& record = totals[r][std::size_t(cycle)];
        record.CYCLE = cycle;
        record.REDD = redds[r];
        record.FRY = fry[r];
        record.JUVENILE = juveniles[r];
        record.SMOLT = smolts[r];
        record.PRODUCTION = production[r];
        record.SPAWNER = production[r] * values_[r]->ocean_survival;
      }
      for (std::size_t r = 0; r < S; ++r) spawners[r] = production[r] * values_[r]->ocean_survival;
    }
  }

 private:
  void season(SeasonLanes& lanes, std::size_t r, const RearingRule& rule) {
    lanes.survival[r] = rule.background_survival;
    lanes.crowding[r] = rule.crowding_stock();
    lanes.passage.resize(n_ * S);
    for (std::size_t i = 0; i < n_; ++i)
      lanes.passage[i * S + r] = std::exp(-(length_[i] * rule.decay_rate));
  }

  // The redds of each arc, as counts: take_share with the model's division.
  void hand_out(const Lanes& females) {
    Lanes pool = females;
    const double* share = habitat_.share.data();
    const std::uint8_t* takes = habitat_.takes_share.data();
    for (std::size_t i = 0; i < n_; ++i) {
      const std::int32_t d = offset_[i];
      double* source = d != 0 ? &counts_[(i + d) * S] : pool.v;
      double* fish = &counts_[i * S];
      Lanes f, left;
      for (std::size_t r = 0; r < S; ++r) {
        const std::size_t e = habitat_.at(i, r);
        f[r] = takes[e] ? share[e] * source[r] : 0.0;
        left[r] = source[r] - f[r];
      }
      for (std::size_t r = 0; r < S; ++r) source[r] = left[r];
      for (std::size_t r = 0; r < S; ++r) fish[r] = f[r];
    }
  }

  // Redd and fry totals; leaves the fry counts.
  void incubate(Lanes& redds, Lanes& fry) {
    for (std::size_t i = 0; i < n_; ++i) {
      const double length = length_[i];
      double* count = &counts_[i * S];
      Lanes redd, hatched;
      for (std::size_t r = 0; r < S; ++r) {
        redd[r] = density_of(count[r], length);
        redds[r] += length * redd[r];
      }
      for (std::size_t r = 0; r < S; ++r) {
        const std::size_t e = habitat_.at(i, r);
        hatched[r] = fry_density(redd[r], habitat_.spawner_kl[e], habitat_.egg_grav[e] * egg_[r]);
      }
      for (std::size_t r = 0; r < S; ++r) {
        fry[r] += length * hatched[r];
        count[r] = length * hatched[r];
      }
    }
  }

  // rear_arc in every arc, downstream.
  template <class Form>
  void rear(const Form& form, const ArcArray<double>& capacity, const SeasonLanes& season) {
    Lanes lost = zeros();
    const Lanes& s = season.survival;
    const Lanes& q = season.crowding;
    for (std::size_t i = n_; i-- > 0;) {
      const std::int32_t d = offset_[i];
      double* downstream = d != 0 ? &counts_[(i + d) * S] : lost.v;
      double* count = &counts_[i * S];
      const double* passage = &season.passage[i * S];
      Lanes x, down, K;
      for (std::size_t r = 0; r < S; ++r) {
        x[r] = count[r];
        down[r] = downstream[r];
        K[r] = capacity[habitat_.at(i, r)];
      }
      for (std::size_t r = 0; r < S; ++r) {
        const double threshold = q[r] * (K[r] / s[r]);
        const bool leave = x[r] > threshold;
        const double arriving = down[r] + (x[r] - threshold) * passage[r];
        down[r] = leave ? arriving : down[r];
        x[r] = leave ? threshold : x[r];
      }
      for (std::size_t r = 0; r < S; ++r) {
        const double survivors = K[r] * form.production((x[r] * s[r]) / K[r]);
        x[r] = K[r] > 0 ? survivors : 0.0;
      }
      for (std::size_t r = 0; r < S; ++r) downstream[r] = down[r];
      for (std::size_t r = 0; r < S; ++r) count[r] = x[r];
    }
  }

  // The survivors' total; leaves LENGTH × density × next_survival.
  void end_season(const Lanes& next_survival, Lanes& total) {
    for (std::size_t i = 0; i < n_; ++i) {
      const double length = length_[i];
      double* count = &counts_[i * S];
      for (std::size_t r = 0; r < S; ++r) {
        const double density = density_of(count[r], length);
        total[r] += length * density;
        count[r] = length * density * next_survival[r];
      }
    }
  }

  // The smolts that reach the sea, added in the order the pass meets them.
  Lanes migrate() {
    Lanes production = zeros();
    for (std::size_t i = n_; i-- > 0;) {
      const std::int32_t d = offset_[i];
      double* downstream = d != 0 ? &counts_[(i + d) * S] : production.v;
      const double* count = &counts_[i * S];
      const double* passage = &smolt_passage_[i * S];
      Lanes moved;
      for (std::size_t r = 0; r < S; ++r) moved[r] = downstream[r] + count[r] * passage[r];
      for (std::size_t r = 0; r < S; ++r) downstream[r] = moved[r];
    }
    return production;
  }

  const std::size_t n_;
  const ArcArray<std::int32_t>& offset_;
  const ArcArray<double>& length_;
  const HabitatLanes<W> habitat_;
  const std::array<const PopulationValues*, S> values_;
  Lanes egg_, smolt_survival_;
  SeasonLanes summer_, winter_;
  ArcArray<double> smolt_passage_;
  ArcArray<double> counts_;
};

}  // namespace

bool same_forms(const PopulationValues& a, const PopulationValues& b) {
  return typeid(*a.summer_relation) == typeid(*b.summer_relation) &&
         typeid(*a.winter_relation) == typeid(*b.winter_relation);
}

std::vector<CycleTotals> run_batch(const StreamNetwork& network, const std::vector<BatchRun>& runs) {
  // Lanes without a run of their own repeat the first run.
  std::array<const HabitatColumns*, S> habitat;
  std::array<const PopulationValues*, S> values;
  bool shared = true;
  for (std::size_t r = 0; r < S; ++r) {
    const BatchRun& run = runs[r < runs.size() ? r : 0];
    habitat[r] = run.habitat;
    values[r] = run.values;
    shared = shared && run.habitat == runs[0].habitat;
  }
  std::vector<CycleTotals> totals(runs.size());
  if (shared)
    Batch<1>(network, habitat, values).run(totals);
  else
    Batch<S>(network, habitat, values).run(totals);
  return totals;
}
