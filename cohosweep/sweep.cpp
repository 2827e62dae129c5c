#include "cohosweep/sweep.h"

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

#include "cohosweep/model_parameters.h"
#include "program/program.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/sp_relation.h"

namespace {

using Capacities = HabitatColumns;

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
      : basin_(basin), scenarios_(scenarios), first_(first), outcomes_(scenarios.size()),
        group_of_(scenarios.size()) {
    const size_t count = scenarios.size();
    const ModelParameters& names = model_parameters();
    std::map<std::string, size_t> group_by_key;
    std::vector<std::vector<size_t>> members;
    for (size_t k = 0; k < count; ++k) {
      std::vector<ParameterRecord> overrides =
          effective_habitat_overrides(scenarios[k], names);
      auto [it, added] = group_by_key.emplace(key_of(overrides), groups_.size());
      if (added) {
        groups_.push_back(std::make_unique<HabitatGroup>());
        groups_.back()->overrides = std::move(overrides);
        members.emplace_back();
      }
      group_of_[k] = it->second;
      ++groups_[it->second]->remaining;
      members[it->second].push_back(k);
    }
    // The scenarios of a group run one after the other, so that few sets of
    // capacities are alive at a time.
    for (const std::vector<size_t>& m : members) order_.insert(order_.end(), m.begin(), m.end());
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
      const size_t k = next_.fetch_add(1);
      if (k >= order_.size()) return;
      run_one(order_[k]);
      std::lock_guard<std::mutex> lock(done_mutex_);
      ++done_;
      if (done_ == outcomes_.size()) done_changed_.notify_all();
    }
  }

  void run_one(size_t k) {
    const Scenario& scenario = scenarios_[k];
    Outcome& outcome = outcomes_[k];
    HabitatGroup& group = *groups_[group_of_[k]];
    try {
      const ModelParameters& names = model_parameters();
      for (const ParameterRecord& o : scenario.overrides)
        if (!names.is_habitat(o.NAME) && !names.is_population(o.NAME))
          throw program_failure{"\"" + o.NAME + "\" is a parameter of neither model" +
                                names.did_you_mean(o.NAME)};
      const std::shared_ptr<const Capacities> capacities = capacities_of(group);
      if (!capacities) throw program_failure{group.failure};
      const ParameterSet parameters = basin_.population_parameters(scenario.overrides);
      const LifeCycleModel model(basin_.network(), *capacities, parameters);
      outcome.row = summarise(model.cycles());
      outcome.ok = true;
    } catch (const missing_parameter_exception& e) {
      outcome.failure = e.message();
    } catch (const bad_parameter_exception& e) {
      outcome.failure = e.message();
    } catch (const program_failure& e) {
      outcome.failure = e.message();
    } catch (const std::bad_alloc&) {
      outcome.failure = "out of memory";
    } catch (const std::exception& e) {
      // Anything else stops this scenario only: an exception that left a
      // worker thread would end the process.
      outcome.failure = e.what();
    }
    outcome.row.SCENARIO = scenario.name;
    outcome.row.NUMBER = double(first_ + k);
    std::lock_guard<std::mutex> lock(group.mutex);
    if (--group.remaining == 0) group.capacities.reset();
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
  std::vector<size_t> order_;
  std::atomic<size_t> next_{0};
  std::mutex done_mutex_;
  std::condition_variable done_changed_;
  size_t done_ = 0;
};

}  // namespace

std::vector<Outcome> run_scenarios(const Basin& basin, const std::vector<Scenario>& scenarios,
                                   size_t first, unsigned threads,
                                   const ProgressReport& progress) {
  Sweep sweep(basin, scenarios, first);
  return sweep.run(threads, progress);
}
