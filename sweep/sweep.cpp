#include "sweep/sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "failure/program_failure.h"
#include "spawnrun/life_cycle_batch.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/sp_relation.h"
#include "sweep/model_parameters.h"

namespace {

using Capacities = HabitatColumns;

// The fewest runs that go side by side: at 8 a batch, 1 to 3 runs cost less
// one at a time (CPU time on a 1,000,000-arc basin).
constexpr size_t kSmallestBatch = 4;

// The scenarios that share one set of habitat overrides, and their
// capacities, made by the first of them to run and dropped after the last.
struct HabitatGroup {
  std::vector<ParameterRecord> overrides;  // the habitat ones only
  std::mutex mutex;
  bool made = false;
  std::shared_ptr<const Capacities> capacities;
  std::string failure;
  size_t remaining = 0;
};

// The habitat overrides that take effect (the first of each name), sorted
// by name: two scenarios with the same key get the same capacities.
std::vector<ParameterRecord> effective_habitat_overrides(const Scenario& scenario,
                                                         const ModelParameters& names) {
  std::map<std::string, double> first;
  for (const ParameterRecord& o : scenario.overrides)
    if (names.is_habitat(o.NAME)) first.emplace(o.NAME, o.VALUE);
  std::vector<ParameterRecord> overrides;
  for (const auto& [name, value] : first) overrides.push_back(ParameterRecord{name, value});
  return overrides;
}

std::string key_of(const std::vector<ParameterRecord>& overrides) {
  std::string key;
  for (const ParameterRecord& o : overrides) {
    key += o.NAME;
    key += '\0';
    char bits[sizeof(double)];
    std::memcpy(bits, &o.VALUE, sizeof bits);  // exact, NaN and -0 included
    key.append(bits, sizeof bits);
  }
  return key;
}

class Sweep {
 public:
  Sweep(const Basin& basin, const std::vector<Scenario>& scenarios, size_t first)
      : basin_(basin),
        scenarios_(scenarios),
        first_(first),
        outcomes_(scenarios.size()),
        group_of_(scenarios.size()),
        values_(scenarios.size()),
        value_failures_(scenarios.size()) {
    const size_t count = scenarios.size();
    const ModelParameters& names = model_parameters();
    std::map<std::string, size_t> group_by_key;
    std::vector<std::vector<size_t>> members;
    for (size_t k = 0; k < count; ++k) {
      std::vector<ParameterRecord> overrides = effective_habitat_overrides(scenarios[k], names);
      auto [it, added] = group_by_key.emplace(key_of(overrides), groups_.size());
      if (added) {
        groups_.push_back(std::make_unique<HabitatGroup>());
        groups_.back()->overrides = std::move(overrides);
        members.emplace_back();
      }
      group_of_[k] = it->second;
      ++groups_[it->second]->remaining;
      members[it->second].push_back(k);
      read_values(k);
    }
    // The scenarios of a group go into batches one after the other, so that
    // few sets of capacities are alive at a time. A batch takes scenarios of
    // one pair of stock-production forms, each pair filling its own; one
    // whose parameters cannot be read goes alone.
    std::vector<std::vector<size_t>> open;  // one per pair of forms
    for (const std::vector<size_t>& m : members) {
      for (const size_t k : m) {
        if (!values_[k]) {
          batches_.push_back({k});
          continue;
        }
        size_t pair = 0;
        while (pair < open.size() && !same_forms(*values_[open[pair][0]], *values_[k])) ++pair;
        if (pair == open.size()) open.emplace_back();
        open[pair].push_back(k);
        if (open[pair].size() == kBatchRuns) {
          batches_.push_back(std::move(open[pair]));
          open.erase(open.begin() + std::ptrdiff_t(pair));
        }
      }
    }
    for (std::vector<size_t>& batch : open) batches_.push_back(std::move(batch));
  }

  std::vector<Outcome> run(unsigned threads, const ProgressReport& progress) {
    std::vector<std::thread> workers;
    try {
      for (unsigned t = 0; t < std::max(threads, 1u); ++t) workers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system starts no more threads (a process limit): the sweep runs
      // on those started, or on this one.
      if (workers.empty()) work();
    }
    {
      std::unique_lock<std::mutex> lock(done_mutex_);
      while (done_ < outcomes_.size()) {
        done_changed_.wait_for(lock, std::chrono::milliseconds(250));
        if (progress && done_ < outcomes_.size()) progress(done_, outcomes_.size());
      }
    }
    // The last count, also when the sweep ended before the first report.
    if (progress) progress(outcomes_.size(), outcomes_.size());
    for (std::thread& w : workers) w.join();
    return std::move(outcomes_);
  }

 private:
  void work() {
    for (;;) {
      const size_t b = next_.fetch_add(1);
      if (b >= batches_.size()) return;
      run_batch_of(batches_[b]);
      std::lock_guard<std::mutex> lock(done_mutex_);
      done_ += batches_[b].size();
      if (done_ == outcomes_.size()) done_changed_.notify_all();
    }
  }

  // Reads scenario k's population parameters, or why they cannot be read.
  void read_values(size_t k) {
    try {
      values_[k] = std::make_unique<const PopulationValues>(
          basin_.population_parameters(scenarios_[k].overrides));
    } catch (const missing_parameter_exception& e) {
      value_failures_[k] = e.message();
    } catch (const bad_parameter_exception& e) {
      value_failures_[k] = e.message();
    }
  }

  // Runs the scenarios of a batch that pass their checks: side by side, or,
  // when fewer than kSmallestBatch pass, one at a time as spawnrun runs them.
  void run_batch_of(const std::vector<size_t>& batch) {
    std::vector<size_t> ready;
    std::vector<std::shared_ptr<const Capacities>> held;
    std::vector<BatchRun> runs;
    for (const size_t k : batch) {
      try {
        std::shared_ptr<const Capacities> capacities = prepare(k);
        runs.push_back(BatchRun{capacities.get(), values_[k].get()});
        held.push_back(std::move(capacities));
        ready.push_back(k);
      } catch (const program_failure& e) {
        outcomes_[k].failure = e.message();
      }
    }
    // Each run of a batch costs about as much as a full batch's, so a few
    // runs cost less one at a time.
    if (runs.size() < kSmallestBatch) {
      for (size_t j = 0; j < ready.size(); ++j) {
        guarded({ready[j]}, [&] {
          const LifeCycleModel model(basin_.network(), *held[j],
                                     basin_.population_parameters(scenarios_[ready[j]].overrides));
          finish(ready[j], model.cycles());
        });
      }
    } else {
      guarded(ready, [&] {
        const std::vector<CycleTotals> totals = run_batch(basin_.network(), runs);
        for (size_t j = 0; j < ready.size(); ++j)
          finish(ready[j], std::vector<CycleRecord>(totals[j].begin(), totals[j].end()));
      });
    }
    held.clear();
    for (const size_t k : batch) {
      outcomes_[k].row.SCENARIO = scenarios_[k].name;
      outcomes_[k].row.NUMBER = double(first_ + k);
      HabitatGroup& group = *groups_[group_of_[k]];
      std::lock_guard<std::mutex> lock(group.mutex);
      if (--group.remaining == 0) group.capacities.reset();
    }
  }

  // Calls run, which runs the scenarios, and fails each of them with the
  // reason when it raises: an exception that left a worker thread would end
  // the process.
  template <class Run>
  void guarded(const std::vector<size_t>& scenarios, Run&& run) {
    try {
      run();
    } catch (const std::bad_alloc&) {
      for (const size_t k : scenarios) {
        outcomes_[k].ok = false;
        outcomes_[k].failure = "out of memory";
      }
    } catch (const std::exception& e) {
      for (const size_t k : scenarios) {
        outcomes_[k].ok = false;
        outcomes_[k].failure = e.what();
      }
    }
  }

  // The capacities scenario k runs with, once its overrides, its capacities
  // and its population parameters have passed, in that order; raises
  // program_failure with the first failure.
  std::shared_ptr<const Capacities> prepare(size_t k) {
    const ModelParameters& names = model_parameters();
    for (const ParameterRecord& o : scenarios_[k].overrides)
      if (!names.is_habitat(o.NAME) && !names.is_population(o.NAME))
        throw program_failure{"\"" + o.NAME + "\" is a parameter of neither model" +
                              names.did_you_mean(o.NAME)};
    HabitatGroup& group = *groups_[group_of_[k]];
    const std::shared_ptr<const Capacities> capacities = capacities_of(group);
    if (!capacities) throw program_failure{group.failure};
    if (!values_[k]) throw program_failure{value_failures_[k]};
    return capacities;
  }

  // Scenario k's summary row from its cycle totals, or why it has none.
  void finish(size_t k, const std::vector<CycleRecord>& cycles) {
    try {
      outcomes_[k].row = summarise(cycles);
      outcomes_[k].SPAWNER_18 = spawner_before_last(cycles);
      outcomes_[k].ok = true;
    } catch (const program_failure& e) {
      outcomes_[k].failure = e.message();
    }
  }

  // The group's capacities, made on first use; null when they cannot be
  // made (group.failure then says why).
  std::shared_ptr<const Capacities> capacities_of(HabitatGroup& group) {
    std::lock_guard<std::mutex> lock(group.mutex);
    if (!group.made) {
      group.made = true;
      try {
        group.capacities = std::make_shared<const Capacities>(
            basin_.capacities(basin_.habitat_parameters(group.overrides)));
      } catch (const missing_parameter_exception& e) {
        group.failure = e.message();
      } catch (const std::bad_alloc&) {
        group.failure = "out of memory";
      }
    }
    return group.capacities;
  }

  const Basin& basin_;
  const std::vector<Scenario>& scenarios_;
  const size_t first_;
  std::vector<Outcome> outcomes_;
  std::vector<size_t> group_of_;
  std::vector<std::unique_ptr<HabitatGroup>> groups_;
  // Each scenario's population parameters, or why they cannot be read.
  std::vector<std::unique_ptr<const PopulationValues>> values_;
  std::vector<std::string> value_failures_;
  std::vector<std::vector<size_t>> batches_;  // of scenarios run together
  std::atomic<size_t> next_{0};
  std::mutex done_mutex_;
  std::condition_variable done_changed_;
  size_t done_ = 0;
};

}  // namespace

std::vector<Outcome> run_scenarios(const Basin& basin, const std::vector<Scenario>& scenarios,
                                   size_t first, unsigned threads, const ProgressReport& progress) {
  Sweep sweep(basin, scenarios, first);
  return sweep.run(threads, progress);
}
