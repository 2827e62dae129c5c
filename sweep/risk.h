// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The risk of a population on its network under good and bad years
// (cohorisk): the life cycle of spawnrun, cycle by cycle, with some
// population parameters drawn anew each cycle, over many replicates of each
// scenario; and what is made of the replicates: the probability that the
// spawners fell below a threshold by each cycle, and their spread.
//
// A drawn parameter's value in the tables (or a scenario's override) is its
// median m; in cycle t its value is inverse_link(link(m) + e_t), with the
// logit link for a fraction and the log link for a parameter above 0, and
// e_t a stationary AR(1) series: e_0 = SIGMA z_0, e_t = RHO e_(t-1) +
// SIGMA sqrt(1 - RHO^2) z_t, z standard normal. Where e_t is 0 the value is
// m itself, so that a SIGMA of 0 runs the tables' values exactly. A
// parameter with an observed series (-S) takes in each replicate the
// series' rows from a random one on, wrapping around. Every value is used
// as the draws table writes it (as_written, scenario.h), so that a replicate
// rerun from that table gives the same spawners.
#ifndef SWEEP_RISK_H_
#define SWEEP_RISK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "params/parameter_set.h"
#include "spawnrun/arc_array.h"
#include "spawnrun/habitat_columns.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/stream_network.h"
#include "sweep/records.h"
#include "sweep/scenario.h"

// One row of an environment table: a parameter drawn every cycle, the
// standard deviation and lag-one correlation of its deviations on the link
// scale.
struct EnvironmentRecord {
  std::string NAME;
  double SIGMA = 0;
  double RHO = 0;
};

// One row of a series table: an observed value of a parameter, rows of one
// NAME in time order.
struct SeriesRecord {
  std::string NAME;
  double VALUE = 0;
};

// RiskRecord, a row of the risk table, is in sweep/records.h (cohoreport reads it).

// One row of the draws table: a drawn value, or (NAME kSpawnerName) the
// spawners a cycle returns.
struct DrawRecord {
  std::string SCENARIO;
  double REPLICATE = 0;  // from 1
  double CYCLE = 0;      // from 0
  std::string NAME;
  double VALUE = 0;
};

inline constexpr char kSpawnerName[] = "SPAWNER";

// How a drawn value deviates from its median.
enum class Link { kLogit, kLog };

struct DrawnParameter {
  std::string name;
  PopulationParameter which = kFractionFemale;
  Link link = Link::kLog;
  double sigma = 0, rho = 0;
  std::vector<double> series;  // the observed values with -S, else empty
};

// link(value), and its inverse.
double link_of(Link link, double value);
double inverse_link(Link link, double x);

// The drawn parameters of the environment table at environment and of the
// series table at series ("" for none), in table order, the environment's
// first. Raises the table errors, and program_failure for a name that is no
// population parameter (with "did you mean"), a stock-production form, a
// name given twice, a SIGMA below 0 or not a number, a RHO outside (-1, 1),
// a series value beyond its parameter's sense, a blank NAME.
std::vector<DrawnParameter> read_drawn_parameters(const std::string& environment,
                                                  const std::string& series);

// What a risk run asks for.
struct RiskSettings {
  uint64_t replicates = 1;   // -n, at least 1
  uint64_t seed = 0;         // -s
  double threshold = 0;      // -q, spawners; quasi-extinct below it
  bool has_initial = false;  // -N given
  double initial = 0;        // -N, the spawners entering cycle 0
  int cycles = 20;           // -C, at least 1
  bool demographic = false;  // -D
  bool keep_draws = false;   // -w: keep every drawn value
  unsigned threads = 1;      // -j
  // When set, called now and then from the calling thread with the
  // replicates done over all scenarios and their total, and at the end of
  // each scenario.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// What one scenario shares across its replicates: its capacities and its
// parameters (overrides first). Both may raise the failures of the models.
struct RiskInputs {
  const StreamNetwork* network = nullptr;
  std::function<HabitatColumns(const Scenario&)> capacities;
  std::function<ParameterSet(const Scenario&)> parameters;
  // The barriers to the adults climbing to spawn, the same for every
  // scenario: per arc in network order the passage (0 to 1) of the adults
  // arriving at its downstream end, as plan/'s barrier table gives it
  // (read_barriers, plan_tables.h), and the spawning pass hands them out as
  // plan/'s run with barriers does (passage_run, habitat_values.h), with the
  // same operations in the same order. Null or empty for none; with none, or
  // every passage 1, the replicates are those of the run without barriers
  // bit for bit. The settled spawners that start a run without -N are then
  // those of passage_run's cycle 19.
  const ArcArray<double>* passage = nullptr;
};

// The replicates of one scenario: spawners[r × cycles + t] the spawners
// cycle t of replicate r returns (after the demographic draw), and with
// keep_draws the drawn values, draws[(r × cycles + t) × drawn + j] of
// parameter j.
struct ScenarioReplicates {
  std::string name;
  std::vector<double> spawners;
  std::vector<double> draws;
};

// Runs every replicate of scenarios (number first + k for scenarios[k], the
// baseline 0, so that a part of a split run draws as the whole does) with
// threads threads; the result is the same whatever the number of threads.
// Raises program_failure for a scenario whose parameters cannot be read or
// whose value of a drawn parameter (the median) is beyond its sense.
std::vector<ScenarioReplicates> run_replicates(const RiskInputs& inputs,
                                               const std::vector<Scenario>& scenarios,
                                               std::size_t first,
                                               const std::vector<DrawnParameter>& drawn,
                                               const RiskSettings& settings);

// The 95 % Wilson interval of k successes in n trials (n > 0), from
// exactly 0 when k is 0 and to exactly 1 when k is n.
void wilson_interval(uint64_t k, uint64_t n, double& low, double& high);

// The risk rows of one scenario's replicates, cycles 0 to cycles − 1. A
// replicate is quasi-extinct from the first cycle whose spawners fall below
// threshold on (NaN spawners count as fallen).
std::vector<RiskRecord> risk_rows(const ScenarioReplicates& replicates, int cycles,
                                  double threshold);

// The fields of the risk and draws tables, the SCENARIO field name_width
// wide; draws_fields' NAME as wide as the longest drawn name.
std::vector<DBFFieldDesc> risk_fields(std::size_t name_width);
std::vector<DBFFieldDesc> draws_fields(std::size_t name_width,
                                       const std::vector<DrawnParameter>& drawn);

// Appends rows to a table with risk_fields; raises program_failure for a
// value that does not fit its field.
void write_risk(DBFTable& table, const std::vector<RiskRecord>& rows);

// Appends the draws of replicates to a table with draws_fields: per
// replicate and cycle, every drawn parameter then SPAWNER.
void write_draws(DBFTable& table, const ScenarioReplicates& replicates, int cycles,
                 const std::vector<DrawnParameter>& drawn);

template <>
RecordSchema& RecordSchema::of<DrawRecord>();

#endif  // SWEEP_RISK_H_
