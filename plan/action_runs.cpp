/*
 * Runs the life-cycle model with sets of actions applied and searches for the set with the highest
 * J within a budget. J_of is the centre: it sorts sets into tasks for the batched engine or the
 * run with barriers, and threads edit their own copies of the baseline, run, and put the values
 * back. The searches only build sets and compare the J returned, relying on sets staying in
 * ascending order. The exact search runs each affordable subset, while the greedy one adds and
 * swaps actions; both end with ranked steps.
 */
#include "plan/action_runs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "failure/quoted.h"
#include "spawnrun/life_cycle_batch.h"

ActionRuns::ActionRuns(const StreamNetwork& network, const HabitatColumns& habitat,
                       const HabitatColumns* restored, const ArcArray<double>& passage,
                       const ParameterSet& parameters, Objective objective,
                       std::vector<Action> actions, unsigned threads)
    : network_(network),
      habitat_(habitat),
      restored_(restored),
      passage_(passage),
      parameters_(parameters),
      values_(parameters),
      objective_(objective),
      actions_(std::move(actions)),
      threads_(std::max(1u, threads)) {
  // Must come last, since J_of uses the other members. The empty set is one run, so runs() starts
  // at 1.
  baseline_ = J_of({ActionSet{}})[0];
}

// A PASSAGE edit counts even when it leaves the value unchanged; the set then goes to the run with
// barriers.
bool ActionRuns::changes_passage(const ActionSet& set) const {
  for (const std::size_t a : set) {
    for (const ActionEdit& edit : actions_[a].edits) {
      if (edit.field == ActionField::kPassage) return true;
    }
  }
  return false;
}

double ActionRuns::cost(const ActionSet& set) const {
  double total = 0;
  for (const std::size_t a : set) total += actions_[a].cost;
  return total;
}

void ActionRuns::apply(const ActionSet& set, HabitatColumns& habitat,
                       ArcArray<double>& passage) const {
  habitat = habitat_;
  passage = passage_;
  std::vector<Undo> undo;
  edit(set, habitat, passage, undo);
}

void ActionRuns::edit(const ActionSet& set, HabitatColumns& habitat, ArcArray<double>& passage,
                      std::vector<Undo>& undo) const {
  for (const std::size_t a : set) {
    for (const ActionEdit& edit : actions_[a].edits) {
      const std::size_t i = edit.arc;
      // Logs the address and old value before writing. The address holds only while the column is
      // not resized.
      auto set_value = [&](ArcArray<double>& column, double value) {
        undo.push_back({&column[i], column[i]});
        column[i] = value;
      };
      // An action with such an edit needs restored_ to be non-null.
      if (edit.field == ActionField::kRestored) {
        set_value(habitat.SPAWNER_KL, restored_->SPAWNER_KL[i]);
        set_value(habitat.EGG_GRAV_R, restored_->EGG_GRAV_R[i]);
        set_value(habitat.SUMMER0_KL, restored_->SUMMER0_KL[i]);
        set_value(habitat.WINTER0_KL, restored_->WINTER0_KL[i]);
        continue;
      }
      ArcArray<double>* column = nullptr;
      switch (edit.field) {
        case ActionField::kSpawner:
          column = &habitat.SPAWNER_KL;
          break;
        case ActionField::kEgg:
          column = &habitat.EGG_GRAV_R;
          break;
        case ActionField::kSummer:
          column = &habitat.SUMMER0_KL;
          break;
        case ActionField::kWinter:
          column = &habitat.WINTER0_KL;
          break;
        default:
          // Fills the column before any address in it is logged, so no undo entry points at the
          // old storage.
          if (passage.empty()) passage.assign(network_.size(), 1.0);
          column = &passage;
      }
      const double x = (*column)[i];
      // A factor acts on what earlier edits left: 0.2 with factors 2 and 1.5 becomes 0.4, then
      // 0.6.
      const double value = edit.factor ? x * edit.number : edit.number;
      // Only PASSAGE has an upper limit here: 0.6 with factor 2 gives 1.2 and raises before the
      // value is written.
      if (column == &passage && value > 1)
        throw program_failure{"action " + quoted(actions_[a].name) + " makes the PASSAGE of arc " +
                              number_in_message(network_.arc_ids()[i]) + " " +
                              number_in_message(value) + ", above 1"};
      set_value(*column, value);
    }
  }
}

namespace {

// Puts back what edit changed, last change first.
void undo_edits(std::vector<ActionRuns::Undo>& undo) {
  // Backwards matters when a value was edited twice: for 0.2, 0.4, 0.6 the log holds 0.2 and 0.4,
  // and undoing forwards would leave 0.4.
  for (std::size_t k = undo.size(); k-- > 0;) *undo[k].at = undo[k].was;
  undo.clear();
}

}  // namespace

// Threads claim tasks from a shared counter, and each result goes to its set's own index, so
// neither thread count nor finishing order changes the answer. A failure in any task is raised
// here after all threads have ended.
std::vector<double> ActionRuns::J_of(const std::vector<ActionSet>& sets) {
  // The work: groups of up to kBatchRuns sets for the batched engine, or
  // one set on the run with barriers.
  std::vector<std::vector<std::size_t>> tasks;
  std::vector<std::size_t> batch;
  const bool plain = passage_.empty();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (plain && !changes_passage(sets[s])) {
      batch.push_back(s);
      if (batch.size() == kBatchRuns) tasks.push_back(std::move(batch)), batch.clear();
    } else {
      tasks.push_back({s});
      tasks.back().push_back(std::size_t(-1));  // marks a run with barriers
    }
  }
  if (!batch.empty()) tasks.push_back(std::move(batch));

  std::vector<double> J(sets.size(), 0.0);
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    try {
      // Each thread's copies of the baseline, edited for a set and put back
      // after its run: a run copies no column.
      std::vector<HabitatColumns> habitats;
      ArcArray<double> passage;
      bool passage_made = false;
      std::vector<Undo> undo;
      // The atomic increment hands each task to one thread only.
      for (std::size_t t; (t = next++) < tasks.size();) {
        const std::vector<std::size_t>& task = tasks[t];
        if (habitats.empty()) habitats.push_back(habitat_);
        // A batch of two sets also has length 2, so the mark must be checked as well.
        if (task.size() == 2 && task[1] == std::size_t(-1)) {
          if (!passage_made) passage = passage_, passage_made = true;
          const bool had_passage = !passage.empty();
          edit(sets[task[0]], habitats[0], passage, undo);
          J[task[0]] = objective_mean(
              passage_run(network_, habitats[0], parameters_, &passage, false).cycles, objective_);
          // Undo comes before the clear below, because the log may point into passage. Clearing
          // brings back the empty column that means no barriers for the next task.
          undo_edits(undo);
          if (!had_passage) passage.clear();
          continue;
        }
        while (habitats.size() < task.size()) habitats.push_back(habitat_);
        // habitats has reached its full size for this task by now; growing it later could move the
        // elements whose addresses are taken below.
        std::vector<BatchRun> batch_runs;
        // Stays empty, as sets with PASSAGE edits never enter a batch.
        ArcArray<double> no_passage;
        for (std::size_t k = 0; k < task.size(); ++k) {
          edit(sets[task[k]], habitats[k], no_passage, undo);
          batch_runs.push_back({&habitats[k], &values_});
        }
        const std::vector<CycleTotals> totals = run_batch(network_, batch_runs);
        // One log covers all the habitats of the batch.
        undo_edits(undo);
        for (std::size_t k = 0; k < task.size(); ++k) {
          J[task[k]] = objective_mean(std::vector<CycleRecord>(totals[k].begin(), totals[k].end()),
                                      objective_);
        }
      }
    } catch (...) {
      // An exception leaving a thread would end the program, so the first is kept for the caller.
      // Moving the counter to the end stops further tasks from being claimed; those already
      // running finish.
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      next = tasks.size();
    }
  };
  // The calling thread works too, so the loop starts at 1 and creates one thread fewer than count.
  const unsigned count = unsigned(std::min<std::size_t>(threads_, tasks.size()));
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < count; ++k) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // runs on the threads it has
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  runs_ += sets.size();
  return J;
}

const char* plan_method_name(PlanMethod method) {
  return method == PlanMethod::kExact ? "EXACT" : "GREEDY";
}

namespace {

// Gain per cost, a cost of 0 counting as the most.
double per_cost(double gain, double cost) {
  // At cost 0, a gain of 3 becomes infinity, while a gain of -2 stays -2. The result thus keeps
  // the sign of the gain, which greedy_plan relies on to stop.
  return cost > 0 ? gain / cost : (gain > 0 ? std::numeric_limits<double>::infinity() : gain);
}

// Inserts in order, as binary_search and the order of applying edits require: {1, 4} with 3 gives
// {1, 3, 4}.
ActionSet with(ActionSet set, std::size_t a) {
  set.insert(std::upper_bound(set.begin(), set.end(), a), a);
  return set;
}

// a must be in set; erasing at end() is undefined.
ActionSet without(ActionSet set, std::size_t a) {
  set.erase(std::find(set.begin(), set.end(), a));
  return set;
}

// The steps of set, ranked as Plan::steps says.
std::vector<PlanStep> rank(ActionRuns& runs, const ActionSet& set) {
  // Each round runs the remaining actions on top of those already ranked, so 4 actions take 4 + 3
  // + 2 + 1 = 10 runs. Nothing is dropped: an action that lowers J is still ranked, with a
  // negative gain. On a tie the lower index goes first.
  std::vector<PlanStep> steps;
  ActionSet done, rest = set;
  double J = runs.baseline(), total_cost = 0;
  while (!rest.empty()) {
    std::vector<ActionSet> trials;
    for (const std::size_t a : rest) trials.push_back(with(done, a));
    const std::vector<double> Js = runs.J_of(trials);
    std::size_t best = 0;
    for (std::size_t k = 1; k < rest.size(); ++k) {
      if (per_cost(Js[k] - J, runs.actions()[rest[k]].cost) >
          per_cost(Js[best] - J, runs.actions()[rest[best]].cost))
        best = k;
    }
    const std::size_t a = rest[best];
    total_cost += runs.actions()[a].cost;
    steps.push_back({a, total_cost, Js[best], Js[best] - J});
    J = Js[best];
    // done stays in index order, not rank order, so the last step runs exactly the full set and
    // gives its J.
    done = with(done, a);
    rest.erase(rest.begin() + std::ptrdiff_t(best));
  }
  return steps;
}

// Every subset of the actions of cost at most budget, as bit patterns, and
// their J.
struct Subsets {
  std::vector<std::uint32_t> masks;
  std::vector<double> costs, J;
};

// Bit a stands for action a, so mask 5 is the set {0, 2}. The caller must keep the number of
// actions small enough for a 32-bit shift; both callers stop at 30.
Subsets every_subset(ActionRuns& runs, double budget) {
  const std::size_t m = runs.actions().size();
  Subsets all;
  std::vector<ActionSet> sets;
  // Appends J in the order the masks were kept, so the three vectors line up once the last flush
  // is done.
  auto flush = [&] {
    const std::vector<double> J = runs.J_of(sets);
    all.J.insert(all.J.end(), J.begin(), J.end());
    sets.clear();
  };
  for (std::uint32_t mask = 0; mask < (std::uint32_t{1} << m); ++mask) {
    ActionSet set;
    for (std::size_t a = 0; a < m; ++a) {
      if (mask >> a & 1) set.push_back(a);
    }
    const double cost = runs.cost(set);
    if (!(cost <= budget)) continue;
    all.masks.push_back(mask);
    all.costs.push_back(cost);
    sets.push_back(std::move(set));
    // Running in groups limits how many sets are held in memory at once.
    if (sets.size() == 4096) flush();
  }
  flush();
  return all;
}

// The best of subsets within budget: the highest J, then the cheaper,
// then the first.
std::size_t best_within(const Subsets& subsets, double budget) {
  // Entry 0 is accepted without a budget check: it is the empty set at cost 0, provided the budget
  // given to every_subset was not negative.
  std::size_t best = 0;
  for (std::size_t k = 1; k < subsets.masks.size(); ++k) {
    if (!(subsets.costs[k] <= budget)) continue;
    if (subsets.J[k] > subsets.J[best] ||
        (subsets.J[k] == subsets.J[best] && subsets.costs[k] < subsets.costs[best]))
      best = k;
  }
  return best;
}

ActionSet set_of(std::uint32_t mask, std::size_t m) {
  ActionSet set;
  for (std::size_t a = 0; a < m; ++a) {
    if (mask >> a & 1) set.push_back(a);
  }
  return set;
}

// Ranking makes further model runs, which count in runs().
Plan finished(ActionRuns& runs, PlanMethod method, ActionSet set, double J) {
  Plan plan;
  plan.method = method;
  plan.set = std::move(set);
  plan.J = J;
  plan.steps = rank(runs, plan.set);
  return plan;
}

}  // namespace

Plan greedy_plan(ActionRuns& runs, double budget) {
  const std::size_t m = runs.actions().size();
  ActionSet set;
  double J = runs.baseline();
  // The picks in order while no swap has been made: then they are the
  // ranking itself.
  std::vector<PlanStep> picks;
  bool swapped = false;
  auto add_while_gaining = [&] {
    for (;;) {
      const double left = budget - runs.cost(set);
      std::vector<std::size_t> candidates;
      std::vector<ActionSet> trials;
      for (std::size_t a = 0; a < m; ++a) {
        if (std::binary_search(set.begin(), set.end(), a)) continue;
        // Checks both the new sum and the money left, which can round differently.
        if (!(runs.cost(with(set, a)) <= budget) || runs.actions()[a].cost > left) continue;
        candidates.push_back(a);
        trials.push_back(with(set, a));
      }
      if (candidates.empty()) return;
      const std::vector<double> Js = runs.J_of(trials);
      std::size_t best = 0;
      for (std::size_t k = 1; k < candidates.size(); ++k) {
        if (per_cost(Js[k] - J, runs.actions()[candidates[k]].cost) >
            per_cost(Js[best] - J, runs.actions()[candidates[best]].cost))
          best = k;
      }
      // If the action with the best ratio does not gain, none does, since per_cost has the sign of
      // the gain.
      if (!(Js[best] > J)) return;
      set = trials[best];
      const double cost = runs.actions()[candidates[best]].cost;
      picks.push_back({candidates[best], (picks.empty() ? 0 : picks.back().total_cost) + cost,
                       Js[best], Js[best] - J});
      J = Js[best];
    }
  };
  add_while_gaining();
  for (;;) {
    std::vector<ActionSet> trials;
    // Tries each member against each outsider that fits the budget: 2 chosen of 5 actions give at
    // most 2 × 3 = 6 trials.
    for (const std::size_t out : set) {
      const ActionSet rest = without(set, out);
      for (std::size_t in = 0; in < m; ++in) {
        if (in == out || std::binary_search(set.begin(), set.end(), in)) continue;
        ActionSet trial = with(rest, in);
        if (runs.cost(trial) <= budget) trials.push_back(std::move(trial));
      }
    }
    if (trials.empty()) break;
    const std::vector<double> Js = runs.J_of(trials);
    const std::size_t best = std::size_t(std::max_element(Js.begin(), Js.end()) - Js.begin());
    // J must rise strictly, so no set can come back and the loop ends.
    if (!(Js[best] > J)) break;
    set = trials[best];
    J = Js[best];
    swapped = true;
    // A swap for a cheaper action may leave room for another one.
    add_while_gaining();
  }
  // After a swap the picks no longer describe the set, so the steps are ranked afresh.
  if (swapped) return finished(runs, PlanMethod::kGreedy, set, J);
  Plan plan;
  plan.method = PlanMethod::kGreedy;
  plan.set = set;
  plan.J = J;
  plan.steps = std::move(picks);
  return plan;
}

Plan best_plan(ActionRuns& runs, double budget, std::size_t exact_limit) {
  const std::size_t m = runs.actions().size();
  // The limit of 30 holds whatever exact_limit is, to keep the subsets within 32-bit masks.
  if (m > exact_limit || m > 30) return greedy_plan(runs, budget);
  const Subsets subsets = every_subset(runs, budget);
  const std::size_t best = best_within(subsets, budget);
  return finished(runs, PlanMethod::kExact, set_of(subsets.masks[best], m), subsets.J[best]);
}

std::vector<FrontierPoint> frontier(ActionRuns& runs, int steps, PlanMethod* method,
                                    std::size_t exact_limit) {
  const std::size_t m = runs.actions().size();
  ActionSet all(m);
  for (std::size_t a = 0; a < m; ++a) all[a] = a;
  const double total = runs.cost(all);
  std::vector<FrontierPoint> points;
  const bool exact = m <= exact_limit && m <= 30;
  *method = exact ? PlanMethod::kExact : PlanMethod::kGreedy;
  Subsets subsets;
  // Runs the subsets once at the full cost; each budget below then only filters them.
  if (exact) subsets = every_subset(runs, total);
  for (int k = 0; k < steps; ++k) {
    // Steps of 5 and a total of 20 give 0, 5, 10, 15 and 20. The last budget is total itself, so
    // rounding cannot shut out the full set.
    const double budget = k == steps - 1 ? total : total * k / (steps - 1);
    FrontierPoint point;
    point.budget = budget;
    if (exact) {
      const std::size_t best = best_within(subsets, budget);
      point.J = subsets.J[best];
      point.cost = subsets.costs[best];
      point.actions = std::size_t(__builtin_popcount(subsets.masks[best]));
    } else {
      // Each budget gets its own search from the empty set, so runs are repeated between points.
      const Plan plan = greedy_plan(runs, budget);
      point.J = plan.J;
      point.cost = runs.cost(plan.set);
      point.actions = plan.set.size();
    }
    points.push_back(point);
  }
  return points;
}
