#include "spawnrun/life_cycle_model.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "spawnrun/population_parameters.h"
#include "spawnrun/rearing.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/spawning.h"
#include "spawnrun/stage_density.h"

// The cycle is the stage steps of spawning.h, rearing.h and smolt_migration.h
// fused into seven passes over lean per-arc arrays, with the same per-arc
// arithmetic (their inline kernels) in the same order, so the results are
// bit for bit those of calling the steps one after the other.

namespace {

// The fourteen population parameters.
struct Parameters {
  explicit Parameters(const ParameterSet& set) {
    // This order decides which parameter a failure names.
    auto get = [&](PopulationParameter p) { return set.get(kPopulationParameterNames[p]); };
    fraction_female = get(kFractionFemale);
    eggs_per_female = get(kEggsPerFemale);
    embryo_survival = get(kEmbryoSurvival);
    summer_relation = read_sp_relation(set, kPopulationParameterNames[kSummerSpForm]);
    summer_survival = get(kSummerSurvival);
    summer_critical = get(kSummerCritical);
    summer_L50 = get(kSummerL50);
    winter_relation = read_sp_relation(set, kPopulationParameterNames[kWinterSpForm]);
    winter_survival = get(kWinterSurvival);
    winter_critical = get(kWinterCritical);
    winter_L50 = get(kWinterL50);
    smolt_survival = get(kSmoltSurvival);
    smolt_L50 = get(kSmoltL50);
    ocean_survival = get(kOceanSurvival);
  }

  double fraction_female, eggs_per_female, embryo_survival;
  std::unique_ptr<SPRelation> summer_relation;
  double summer_survival, summer_critical, summer_L50;
  std::unique_ptr<SPRelation> winter_relation;
  double winter_survival, winter_critical, winter_L50;
  double smolt_survival, smolt_L50, ocean_survival;
};

// What the cycles need of each arc, in network order. These values are the
// same in every cycle, so they are computed once, with the operations the
// stage steps use; and lean arrays stream much faster than 40-byte arcs and
// 48-byte habitat rows.
struct ArcColumns {
  ArcColumns(const ArcVector<CapacityRecord>& habitat, const Parameters& p) {
    const std::vector<Arc>& arcs = habitat.network().arcs();
    size = arcs.size();
    offset.resize(size);
    length.resize(size);
    spawning_capacity.resize(size);
    spawner_kl.resize(size);
    egg_factor.resize(size);
    summer_capacity.resize(size);
    winter_capacity.resize(size);
    smolt_passage.resize(size);
    const double e = p.eggs_per_female * p.embryo_survival;
    const double smolt_k = -(std::log(0.5) / p.smolt_L50);
    for (std::size_t i = 0; i < size; ++i) {
      const CapacityRecord& row = habitat[i];
      offset[i] = arcs[i].downstream_offset;
      length[i] = arcs[i].LENGTH;
      spawning_capacity[i] = row.SPAWNER_KL * length[i];
      spawner_kl[i] = row.SPAWNER_KL;
      egg_factor[i] = row.EGG_GRAV_R * e;
      summer_capacity[i] = row.SUMMER0_KL * length[i];
      winter_capacity[i] = row.WINTER0_KL * length[i];
      smolt_passage[i] = std::exp(-(length[i] * smolt_k));
    }
    for (std::size_t i = size; i-- > 0;) {
      const std::int32_t d = offset[i];
      (d != 0 ? spawning_capacity[i + d] : network_spawning_capacity) += spawning_capacity[i];
    }
  }

  std::size_t size;
  std::vector<std::int32_t> offset;       // downstream_offset
  std::vector<double> length;
  std::vector<double> spawning_capacity;  // SPAWNER_KL × LENGTH, arc and all upstream
  double network_spawning_capacity = 0;   // as the outlet pool gathers it
  std::vector<double> spawner_kl;
  std::vector<double> egg_factor;         // EGG_GRAV_R × eggs × embryo survival
  std::vector<double> summer_capacity;    // SUMMER0_KL × LENGTH
  std::vector<double> winter_capacity;    // WINTER0_KL × LENGTH
  std::vector<double> smolt_passage;      // share of smolts that survive leaving the arc
};

// Folds a stage's densities into a running mean as a pass computes them; a
// fold without a mean does nothing (cycles that are not averaged).
struct MeanFold {
  double* mean;
  double w;  // 1 / (n + 1)

  void operator()(std::size_t i, double density) const {
    if (mean) mean[i] = mean[i] * (1 - w) + density * w;
  }
};

// Spawning: each arc's redds, left in counts.
void hand_out_females(const ArcColumns& c, double females, std::vector<double>& remainder,
                      std::vector<double>& counts) {
  double pool_capacity = c.network_spawning_capacity;
  double pool_fish = females;
  for (std::size_t i = 0; i < c.size; ++i) {
    const double capacity = c.spawning_capacity[i];
    remainder[i] = capacity;
    const std::int32_t d = c.offset[i];
    counts[i] = d != 0 ? take_share(capacity, remainder[i + d], counts[i + d])
                       : take_share(capacity, pool_capacity, pool_fish);
  }
}

// Redd and fry densities with their totals and means; leaves the fry counts.
void incubate_redds(const ArcColumns& c, std::vector<double>& counts, MeanFold redd_mean,
                    MeanFold fry_mean, double& redd_total, double& fry_total) {
  double redds = 0, fry = 0;
  for (std::size_t i = 0; i < c.size; ++i) {
    const double length = c.length[i];
    const double redd = density_of(counts[i], length);
    redds += length * redd;
    redd_mean(i, redd);
    const double hatched = fry_density(redd, c.spawner_kl[i], c.egg_factor[i]);
    fry += length * hatched;
    fry_mean(i, hatched);
    counts[i] = length * hatched;
  }
  redd_total = redds;
  fry_total = fry;
}

// A season's emigration and survival, visiting arcs downstream.
template <class Form>
void rear_season(const Form& form, const RearingRule& rule, const ArcColumns& c,
                 const std::vector<double>& capacity, std::vector<double>& counts) {
  const double q = rule.crowding_stock();
  double lost = 0;
  for (std::size_t i = c.size; i-- > 0;) {
    const std::int32_t d = c.offset[i];
    counts[i] = rear_arc(form, rule, q, counts[i], capacity[i], c.length[i],
                         d != 0 ? counts[i + d] : lost);
  }
}

// The end of a season: the survivors' densities, total and mean; leaves the
// counts of the next stage, LENGTH × density × next_survival. After summer
// next_survival is 1 (an exact product); after winter it is the smolts'.
double end_season(const ArcColumns& c, std::vector<double>& counts, MeanFold mean,
                  double next_survival) {
  double total = 0;
  for (std::size_t i = 0; i < c.size; ++i) {
    const double length = c.length[i];
    const double density = density_of(counts[i], length);
    total += length * density;
    mean(i, density);
    counts[i] = length * density * next_survival;
  }
  return total;
}

// Smolts carried to the sea; returns how many arrive.
double migrate(const ArcColumns& c, std::vector<double>& counts) {
  double production = 0;
  for (std::size_t i = c.size; i-- > 0;) {
    const std::int32_t d = c.offset[i];
    (d != 0 ? counts[i + d] : production) += counts[i] * c.smolt_passage[i];
  }
  return production;
}

}  // namespace

LifeCycleModel::LifeCycleModel(const ArcVector<CapacityRecord>& habitat,
                               const ParameterSet& parameters)
    : results_(run(habitat, parameters, cycles_)) {}

ArcVector<PopulationRecord> LifeCycleModel::run(const ArcVector<CapacityRecord>& habitat,
                                                const ParameterSet& parameters,
                                                std::vector<CycleRecord>& cycles) {
  const Parameters p(parameters);
  const RearingRule summer_rule(*p.summer_relation, p.summer_survival, p.summer_critical,
                                p.summer_L50);
  const RearingRule winter_rule(*p.winter_relation, p.winter_survival, p.winter_critical,
                                p.winter_L50);

  const StreamNetwork& network = habitat.network();
  const std::size_t n = network.size();
  std::vector<double> redd_mean(n, 0.0), fry_mean(n, 0.0), summer_mean(n, 0.0),
      winter_mean(n, 0.0);
  std::uint32_t averaged = 0;
  cycles.reserve(kCycles);
  {
    const ArcColumns columns(habitat, p);
    // Made once and overwritten by every cycle instead of per stage.
    std::vector<double> remainder(n), counts(n);

    double spawners = kFirstSpawners;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      const bool average = cycle >= kFirstAveragedCycle;
      const double w = 1.0 / (static_cast<double>(averaged) + 1.0);
      auto fold = [&](std::vector<double>& mean) { return MeanFold{average ? mean.data() : nullptr, w}; };

      CycleRecord record;
      record.CYCLE = cycle;
      hand_out_females(columns, spawners * p.fraction_female, remainder, counts);
      incubate_redds(columns, counts, fold(redd_mean), fold(fry_mean), record.REDD, record.FRY);
      with_form(*summer_rule.relation, [&](const auto& form) {
        rear_season(form, summer_rule, columns, columns.summer_capacity, counts);
      });
      record.JUVENILE = end_season(columns, counts, fold(summer_mean), 1.0);
      with_form(*winter_rule.relation, [&](const auto& form) {
        rear_season(form, winter_rule, columns, columns.winter_capacity, counts);
      });
      record.SMOLT = end_season(columns, counts, fold(winter_mean), p.smolt_survival);
      record.PRODUCTION = migrate(columns, counts);
      record.SPAWNER = record.PRODUCTION * p.ocean_survival;
      spawners = record.SPAWNER;
      cycles.push_back(record);
      if (average) ++averaged;
    }
  }

  // Made only now, after the working arrays are gone, to keep the peak low.
  ArcVector<PopulationRecord> results(network, PopulationRecord{});
  const std::vector<Arc>& arcs = network.arcs();
  for (std::size_t i = 0; i < n; ++i) {
    results[i] = PopulationRecord{arcs[i].ARC_ID, arcs[i].LENGTH, redd_mean[i],
                                  fry_mean[i], summer_mean[i], winter_mean[i]};
  }
  return results;
}
