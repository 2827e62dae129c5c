#include "spawnrun/life_cycle_batch.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "spawnrun/lanes.h"

#include "spawnrun/arc_array.h"
#include "spawnrun/rearing.h"
#include "spawnrun/spawning.h"
#include "spawnrun/stage_density.h"

// The passes of LifeCycleModel, each made once for all runs of the batch:
// per-arc values are rows of kBatchRuns doubles (element arc × kBatchRuns +
// run), and a pass does, for every run, the operations that the model does
// for it in the same order, on rows that the compiler can work on several
// lanes at a time. Every formula is the model's own kernel (arc_kernels.h)
// called on lanes; this file holds only the walks over the network. Nothing is reordered: each
// run's sums are made in the model's order, from 0, and every conditional of the model chooses
// between values computed in full (both sides of it are computed for every lane, the one the model
// takes is kept). The model works on two halves at once; its sums across the halves are made as one
// pass makes them, so one pass here gives the same results.

namespace {

constexpr std::size_t S = kBatchRuns;
using Vec = Lanes<S>;

// A per-arc value of every run: one double per arc when all runs have the
// same (shared), else a row of S per arc.
struct LaneColumn {
  ArcArray<double> values;
  bool shared = true;

  // The row of arc i.
  Vec at(std::size_t i) const { return shared ? Vec(values[i]) : Vec::load(&values[i * S]); }
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A column of function(run, arc) for every run and arc; shared when
// same(0, run) for every run.
template <class Function, class Same>
LaneColumn lane_column(std::size_t n, Function&& function, Same&& same) {
  LaneColumn column;
  for (std::size_t r = 1; r < S; ++r) column.shared = column.shared && same(r);
  const std::size_t runs = column.shared ? 1 : S;
  column.values.resize(n * runs);
  for (std::size_t r = 0; r < runs; ++r)
    for (std::size_t i = 0; i < n; ++i) column.values[i * runs + r] = function(r, i);
  return column;
}

// The normalised production of u in every lane: the form's own kernel
// lane-wide for the four forms, a relation of any other form lane by lane.
template <class Form>
Vec production(const Form& form, const Vec& u) {
  return form.production_of(u);
}
Vec production(const SPRelation& form, const Vec& u) {
  return Vec::each(u, [&](double v) { return form.production(v); });
}

// The constants of one season for every run.
struct Season {
  Vec survival;          // s
  LaneColumn threshold;  // q × (K / s), the count above which fish leave an arc
  LaneColumn passage;    // exp(−(LENGTH × k)) of each run in each arc
};

class Batch {
 public:
  Batch(const StreamNetwork& network, const std::array<const HabitatColumns*, S>& habitat,
        const std::array<const PopulationValues*, S>& values, bool shared_habitat)
      : n_(network.size()),
        offset_(network.downstream_offsets()),
        length_(network.lengths()),
        values_(values),
        counts_(n_ * S) {
    const ArcArray<double>& length = length_;
    auto same_habitat = [&](std::size_t) { return shared_habitat; };
    auto habitat_column = [&](ArcArray<double> HabitatColumns::*field, bool by_length) {
      return lane_column(
          n_,
          [&](std::size_t r, std::size_t i) {
            const double v = ((*habitat[r]).*field)[i];
            return by_length ? capacity_in_arc(v, length[i]) : v;
          },
          same_habitat);
    };
    spawner_kl_ = habitat_column(&HabitatColumns::SPAWNER_KL, false);
    egg_grav_ = habitat_column(&HabitatColumns::EGG_GRAV_R, false);
    summer_capacity_ = habitat_column(&HabitatColumns::SUMMER0_KL, true);
    winter_capacity_ = habitat_column(&HabitatColumns::WINTER0_KL, true);
    // The hand-out's shares, and where they are taken, as 1 or 0.
    std::array<ArcArray<double>, S> shares;
    std::array<ArcArray<std::uint8_t>, S> takes;
    for (std::size_t r = 0; r < (shared_habitat ? 1 : S); ++r) {
      ArcArray<double> capacity(n_);
      for (std::size_t i = 0; i < n_; ++i)
        capacity[i] = capacity_in_arc((*habitat[r]).SPAWNER_KL[i], length[i]);
      spawning_shares(offset_, std::move(capacity), shares[r], takes[r]);
    }
    share_ = lane_column(
        n_, [&](std::size_t r, std::size_t i) { return shares[r][i]; }, same_habitat);
    takes_share_ = lane_column(
        n_, [&](std::size_t r, std::size_t i) { return takes[r][i] ? 1.0 : 0.0; }, same_habitat);
    Vec smolt_k;
    for (std::size_t r = 0; r < S; ++r) {
      const PopulationValues& p = *values[r];
      egg_[r] = fry_per_redd(p.eggs_per_female, p.embryo_survival);
      fraction_female_[r] = p.fraction_female;
      smolt_survival_[r] = p.smolt_survival;
      ocean_survival_[r] = p.ocean_survival;
      smolt_k[r] = decay_rate_of(p.smolt_L50);
    }
    smolt_passage_ = passage(smolt_k);
    season(summer_, summer_capacity_, [](const PopulationValues& p) {
      return RearingRule(*p.summer_relation, p.summer_survival, p.summer_critical, p.summer_L50);
    });
    season(winter_, winter_capacity_, [](const PopulationValues& p) {
      return RearingRule(*p.winter_relation, p.winter_survival, p.winter_critical, p.winter_L50);
    });
  }

  void run(std::vector<CycleTotals>& totals) {
    Vec spawners(kFirstSpawners);
    const SPRelation& summer_form = *values_[0]->summer_relation;
    const SPRelation& winter_form = *values_[0]->winter_relation;
    for (int cycle = 0; cycle < kLifeCycles; ++cycle) {
      hand_out(females_of(spawners, fraction_female_));
      Vec redds(0.0), fry(0.0), juveniles(0.0), smolts(0.0);
      incubate(redds, fry);
      with_form(summer_form, [&](const auto& form) { rear(form, summer_capacity_, summer_); });
      end_season(Vec(1.0), juveniles);
      with_form(winter_form, [&](const auto& form) { rear(form, winter_capacity_, winter_); });
      end_season(smolt_survival_, smolts);
      const Vec production = migrate();
      spawners = surviving(production, ocean_survival_);
      for (std::size_t r = 0; r < totals.size(); ++r) {
        CycleRecord& record = totals[r][std::size_t(cycle)];
        record.CYCLE = cycle;
        record.REDD = redds[r];
        record.FRY = fry[r];
        record.JUVENILE = juveniles[r];
        record.SMOLT = smolts[r];
        record.PRODUCTION = production[r];
        record.SPAWNER = spawners[r];
      }
    }
  }

 private:
  // exp(−(LENGTH × k)) of every run in every arc.
  LaneColumn passage(const Vec& k) {
    return lane_column(
        n_, [&](std::size_t r, std::size_t i) { return passage_of(length_[i], k[r]); },
        [&](std::size_t r) { return same_bits(k[r], k[0]); });
  }

  // The season's constants; its thresholds, as rear_arc computes them,
  // are the same in every cycle.
  template <class Rule>
  void season(Season& season, const LaneColumn& capacity, Rule&& rule_of) {
    Vec k, q;
    for (std::size_t r = 0; r < S; ++r) {
      const RearingRule rule = rule_of(*values_[r]);
      season.survival[r] = rule.background_survival;
      q[r] = rule.crowding_stock();
      k[r] = rule.decay_rate;
    }
    const Vec& s = season.survival;
    season.threshold = lane_column(
        n_,
        [&](std::size_t r, std::size_t i) {
          return crowding_threshold<double>(q[r], capacity.values[capacity.shared ? i : i * S + r],
                                            s[r]);
        },
        [&](std::size_t r) {
          return capacity.shared && same_bits(q[r], q[0]) && same_bits(s[r], s[0]);
        });
    season.passage = passage(k);
  }

  double* row(std::size_t i) { return &counts_[i * S]; }

  // The redds of each arc, as counts: take_share with the model's division.
  void hand_out(const Vec& females) {
    Vec pool = females;
    for (std::size_t i = 0; i < n_; ++i) {
      const std::int32_t d = offset_[i];
      Vec source = d != 0 ? Vec::load(row(i + d)) : pool;
      const Vec fish = take_divided_share(takes_share_.at(i) != Vec(0.0), share_.at(i), source);
      if (d != 0)
        source.store(row(i + d));
      else
        pool = source;
      fish.store(row(i));
    }
  }

  // Redd and fry totals; leaves the fry counts.
  void incubate(Vec& redds, Vec& fry) {
    for (std::size_t i = 0; i < n_; ++i) {
      const Vec length(length_[i]);
      const Vec redd = density_of(Vec::load(row(i)), length_[i]);
      redds = redds + fish_of(length, redd);
      // fry_density in every lane: 0 where there is no spawning capacity.
      const Vec K = spawner_kl_.at(i);
      const auto has_capacity = K > Vec(0.0);
      Vec hatched(0.0);
      if (any_of(has_capacity)) {
        const Vec egg_factor = egg_factor_of(egg_grav_.at(i), egg_);
        hatched = select(has_capacity, fry_of_redds(redd, K, egg_factor), hatched);
      }
      fry = fry + fish_of(length, hatched);
      fish_of(length, hatched).store(row(i));
    }
  }

  // rear_arc in every arc, downstream.
  template <class Form>
  void rear(const Form& form, const LaneColumn& capacity, const Season& season) {
    Vec lost(0.0);
    const Vec& s = season.survival;
    for (std::size_t i = n_; i-- > 0;) {
      const std::int32_t d = offset_[i];
      Vec x = Vec::load(row(i));
      const Vec K = capacity.at(i);
      const Vec threshold = season.threshold.at(i);
      const auto leave = x > threshold;
      if (any_of(leave)) {
        const Vec down = d != 0 ? Vec::load(row(i + d)) : lost;
        const Vec arriving =
            select(leave, down + emigrants(x, threshold, season.passage.at(i)), down);
        if (d != 0)
          arriving.store(row(i + d));
        else
          lost = arriving;
        x = select(leave, threshold, x);
      }
      const Vec kept = survivors(x, s, K, [&](const Vec& u) { return production(form, u); });
      select(K > Vec(0.0), kept, Vec(0.0)).store(row(i));
    }
  }

  // The survivors' total; leaves LENGTH × density × next_survival.
  void end_season(const Vec& next_survival, Vec& total) {
    for (std::size_t i = 0; i < n_; ++i) {
      const Vec length(length_[i]);
      const Vec density = density_of(Vec::load(row(i)), length_[i]);
      total = total + fish_of(length, density);
      surviving(fish_of(length, density), next_survival).store(row(i));
    }
  }

  // The smolts that reach the sea, added in the order the pass meets them.
  Vec migrate() {
    Vec production(0.0);
    for (std::size_t i = n_; i-- > 0;) {
      const std::int32_t d = offset_[i];
      const Vec moved = surviving(Vec::load(row(i)), smolt_passage_.at(i));
      if (d != 0)
        (Vec::load(row(i + d)) + moved).store(row(i + d));
      else
        production = production + moved;
    }
    return production;
  }

  const std::size_t n_;
  const ArcArray<std::int32_t>& offset_;
  const ArcArray<double>& length_;
  const std::array<const PopulationValues*, S> values_;
  LaneColumn spawner_kl_, egg_grav_, summer_capacity_, winter_capacity_, share_, takes_share_;
  Vec egg_, fraction_female_, smolt_survival_, ocean_survival_;
  Season summer_, winter_;
  LaneColumn smolt_passage_;
  ArcArray<double> counts_;
};

}  // namespace

bool same_forms(const PopulationValues& a, const PopulationValues& b) {
  return typeid(*a.summer_relation) == typeid(*b.summer_relation) &&
         typeid(*a.winter_relation) == typeid(*b.winter_relation);
}

std::vector<CycleTotals> run_batch(const StreamNetwork& network,
                                   const std::vector<BatchRun>& runs) {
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
  Batch(network, habitat, values, shared).run(totals);
  return totals;
}
