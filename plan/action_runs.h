// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// Runs of the life-cycle model with sets of actions applied, and the plan
// of actions that gives the most for a budget.
#ifndef PLAN_ACTION_RUNS_H_
#define PLAN_ACTION_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "params/parameter_set.h"
#include "plan/habitat_values.h"
#include "plan/plan_tables.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/stream_network.h"

// A set of actions: indices into the actions, ascending.
using ActionSet = std::vector<std::size_t>;

// The baseline and the actions, and runs with sets of them applied. A set
// is applied to the baseline's habitat and passage action by action in the
// order of the actions, row by row: VALUE sets the field, FACTOR multiplies
// its present value, RESTORED takes the arc's four capacities from the
// restored table. J is as cohoplan value counts it (objective_mean).
//
// A set that changes capacities alone, on a baseline without barriers, runs
// on the batched engine (run_batch, eight runs in one walk of the network);
// any other on the run with barriers (passage_run). Both give the cycles of
// the life-cycle run on the edited tables bit for bit. The runs of one call
// are shared among threads; the results do not depend on their number.
class ActionRuns {
 public:
  // The referenced inputs must outlive the object. restored may be null;
  // passage empty when all pass. Raises the parameter failures of the
  // life-cycle run.
  ActionRuns(const StreamNetwork& network, const HabitatColumns& habitat,
             const HabitatColumns* restored, const ArcArray<double>& passage,
             const ParameterSet& parameters, Objective objective, std::vector<Action> actions,
             unsigned threads);

  const std::vector<Action>& actions() const { return actions_; }

  // J of the baseline.
  double baseline() const { return baseline_; }

  // J with each set applied, in the order of sets.
  std::vector<double> J_of(const std::vector<ActionSet>& sets);

  // The baseline's habitat and passage with set applied (passage filled
  // with 1 where the baseline has none and the set has PASSAGE rows).
  void apply(const ActionSet& set, HabitatColumns& habitat, ArcArray<double>& passage) const;

  // The cost of a set: its actions' costs summed in index order.
  double cost(const ActionSet& set) const;

  // The runs made so far, baseline included.
  std::uint64_t runs() const { return runs_; }

  // A value an edit replaced, for putting it back.
  struct Undo {
    double* at;
    double was;
  };

 private:
  bool changes_passage(const ActionSet& set) const;
  // Applies set to habitat and passage in place, logging what it replaces.
  void edit(const ActionSet& set, HabitatColumns& habitat, ArcArray<double>& passage,
            std::vector<Undo>& undo) const;

  const StreamNetwork& network_;
  const HabitatColumns& habitat_;
  const HabitatColumns* restored_;
  const ArcArray<double> passage_;  // a copy: empty when all pass
  const ParameterSet& parameters_;
  const PopulationValues values_;
  const Objective objective_;
  const std::vector<Action> actions_;
  const unsigned threads_;
  double baseline_ = 0;
  std::uint64_t runs_ = 0;
};

// How a plan was found: every set within the budget run (exact), or greedy
// picks by gain per cost with swaps of one action for another while J rises
// (greedy: not shown to be the best).
enum class PlanMethod { kExact, kGreedy };
const char* plan_method_name(PlanMethod method);  // "EXACT", "GREEDY"

// One action of a plan: J with it and the ones ranked before it, and its
// gain over those alone.
struct PlanStep {
  std::size_t action = 0;
  double total_cost = 0;
  double J = 0;
  double gain = 0;
};

struct Plan {
  PlanMethod method = PlanMethod::kExact;
  ActionSet set;
  double J = 0;
  // The actions of set ranked: each next the one of the rest that gains
  // the most per cost given those before it (the order of the picks for a
  // greedy plan without swaps).
  std::vector<PlanStep> steps;
};

// The most actions for which plan searches exactly.
constexpr std::size_t kExactActions = 20;

// The set of total cost at most budget with the highest J (ties: the
// cheaper, then the first in the order of the subsets' bit patterns),
// exactly when there are at most exact_limit actions, else greedy.
Plan best_plan(ActionRuns& runs, double budget, std::size_t exact_limit = kExactActions);

// The greedy search alone: from no action, adds the action of the highest
// gain per cost (every remaining affordable action run with the set so far;
// a cost of 0 first), while one gains; then swaps one action of the set for
// one outside it, the swap that raises J the most, and adds again, while J
// rises.
Plan greedy_plan(ActionRuns& runs, double budget);

// The frontier: for steps budgets (at least 2) evenly from 0 to the total
// cost of all actions, the best J within each, by best_plan's method.
struct FrontierPoint {
  double budget = 0;
  double J = 0;
  double cost = 0;  // of the set giving J
  std::size_t actions = 0;
};
std::vector<FrontierPoint> frontier(ActionRuns& runs, int steps, PlanMethod* method,
                                    std::size_t exact_limit = kExactActions);

#endif  // PLAN_ACTION_RUNS_H_
