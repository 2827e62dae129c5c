// Part of spawnrun/, the subsystem of the stream network and the life-cycle model (spawnrun).
// The fourteen population parameters of spawnrun as the tests give them: the
// names in the order the run reads them, written here once and apart from the
// model's own list, with the two fixed sets of values the tests run. For the
// model's unit tests and the end-to-end tests (tests/) alike.
#ifndef SPAWNRUN_TEST_PARAMETERS_H_
#define SPAWNRUN_TEST_PARAMETERS_H_

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Fractions are shares from 0 to 1, eggs_per_female eggs per female, the
// forms codes 0 to 3, the three L50s in units of LENGTH (metres).
struct TestPopulationParameter {
  const char* name;
  // The end-to-end tests' three-arc basin, as a modeller types the values:
  // 400 eggs a female, a power summer and a hockey-stick winter, L50s of a
  // few hundred metres.
  const char* three_arc;
  // A coho run at the scale of a real basin: 2,500 eggs a female, power
  // forms in both seasons, L50s of kilometres.
  double coho;
};

constexpr std::size_t kTestPopulationParameters = 14;
constexpr std::array<TestPopulationParameter, kTestPopulationParameters> kTestPopulation = {{
    {"fraction_female", "0.5", 0.5},
    {"eggs_per_female", "400", 2500},
    {"embryo_background_survival", "0.3", 0.35},
    {"summer_sp_form", "2", 2},
    {"summer_background_survival", "0.8", 0.7},
    {"summer_critical_survival", "0.4", 0.3},
    {"summer_migration_L50", "200", 5000},
    {"winter_sp_form", "1", 2},
    {"winter_background_survival", "0.7", 0.6},
    {"winter_critical_survival", "0.3", 0.25},
    {"winter_migration_L50", "100", 5000},
    {"smolt_background_survival", "0.9", 0.8},
    {"smolt_migration_L50", "500", 50000},
    {"ocean_survival", "0.05", 0.03},
}};

// The three-arc set: name and value text, in reading order.
inline std::vector<std::pair<std::string, std::string>> three_arc_population_texts() {
  std::vector<std::pair<std::string, std::string>> parameters;
  for (const TestPopulationParameter& p : kTestPopulation)
    parameters.emplace_back(p.name, p.three_arc);
  return parameters;
}

// The coho set: name and value, in reading order.
inline std::vector<std::pair<std::string, double>> coho_population_values() {
  std::vector<std::pair<std::string, double>> parameters;
  for (const TestPopulationParameter& p : kTestPopulation) parameters.emplace_back(p.name, p.coho);
  return parameters;
}

// The names paired with values, values[i] for parameter i in reading order.
inline std::vector<std::pair<std::string, double>> population_values_of(
    const std::array<double, kTestPopulationParameters>& values) {
  std::vector<std::pair<std::string, double>> parameters;
  for (std::size_t i = 0; i < kTestPopulationParameters; ++i)
    parameters.emplace_back(kTestPopulation[i].name, values[i]);
  return parameters;
}

#endif  // SPAWNRUN_TEST_PARAMETERS_H_
