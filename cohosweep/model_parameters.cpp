/*
 * Collects the parameter names from the models' own tables and answers which list a name belongs
 * to. The lists are filled once, on the first call of model_parameters(), and are read-only for
 * its callers.
 */
#include "cohosweep/model_parameters.h"

#include <algorithm>

#include "reachcap/habitat_parameter_names.h"
#include "spawnrun/population_parameters.h"

namespace {

ModelParameters find_model_parameters() {
  ModelParameters lists;
  for (const HabitatParameterName& name : habitat_parameter_names())
    lists.habitat.push_back(name.name);
  for (int p = 0; p < kPopulationParameters; ++p) {
    lists.population.push_back(kPopulationParameterNames[p]);
    // A form name goes into both lists, so is_population holds for it too.
    if (kPopulationParameterSenses[p] == ParameterSense::kForm)
      lists.forms.push_back(kPopulationParameterNames[p]);
  }
  // Sorted copies serve the binary searches, which need sorted input; the lists themselves keep
  // the models' order.
  lists.sorted_habitat = lists.habitat;
  std::sort(lists.sorted_habitat.begin(), lists.sorted_habitat.end());
  lists.sorted_population = lists.population;
  std::sort(lists.sorted_population.begin(), lists.sorted_population.end());
  return lists;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  // A linear search, because forms is never sorted.
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool ModelParameters::is_habitat(const std::string& name) const {
  return std::binary_search(sorted_habitat.begin(), sorted_habitat.end(), name);
}
bool ModelParameters::is_population(const std::string& name) const {
  return std::binary_search(sorted_population.begin(), sorted_population.end(), name);
}
bool ModelParameters::is_form(const std::string& name) const { return contains(forms, name); }

const ModelParameters& model_parameters() {
  // C++ initialises a local static once, even when several threads arrive together.
  static const ModelParameters lists = find_model_parameters();
  return lists;
}
