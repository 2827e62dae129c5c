/*
 * Gathers the parameter names of both models once and answers questions about a name from those
 * lists. The first call of model_parameters() builds the lists, and later calls share the same
 * constant object.
 */
#include "sweep/model_parameters.h"

#include <algorithm>

#include "params/name_suggestion.h"
#include "reachcap/habitat_parameter_names.h"
#include "spawnrun/population_parameters.h"

namespace {

ModelParameters find_model_parameters() {
  ModelParameters lists;
  for (const HabitatParameterName& name : habitat_parameter_names())
    lists.habitat.push_back(name.name);
  for (int p = 0; p < kPopulationParameters; ++p) {
    lists.population.push_back(kPopulationParameterNames[p]);
    if (population_parameter_sense(PopulationParameter(p)) == ParameterSense::kForm)
      lists.forms.push_back(kPopulationParameterNames[p]);
  }
  // Sorted copies serve the binary searches; the lists themselves keep the models' order, in which
  // one_at_a_time walks them.
  lists.sorted_habitat = lists.habitat;
  std::sort(lists.sorted_habitat.begin(), lists.sorted_habitat.end());
  lists.sorted_population = lists.population;
  std::sort(lists.sorted_population.begin(), lists.sorted_population.end());
  return lists;
}

// A linear search, because forms is in the models' order and not sorted.
bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool ModelParameters::is_habitat(const std::string& name) const {
  return std::binary_search(sorted_habitat.begin(), sorted_habitat.end(), name);
}
bool ModelParameters::is_population(const std::string& name) const {
  return std::binary_search(sorted_population.begin(), sorted_population.end(), name);
}
// The population names are tried first, so they would decide for a name in both models. An unknown
// name gives kAny rather than an error.
ParameterSense ModelParameters::sense(const std::string& name) const {
  for (int p = 0; p < kPopulationParameters; ++p)
    if (name == kPopulationParameterNames[p])
      return population_parameter_sense(PopulationParameter(p));
  for (const HabitatParameterName& p : habitat_parameter_names())
    if (name == p.name) return habitat_parameter_sense(p.kind);
  return ParameterSense::kAny;
}

std::string ModelParameters::did_you_mean(const std::string& name) const {
  std::vector<std::string> names = habitat;
  names.insert(names.end(), population.begin(), population.end());
  // The leading :: is needed: inside the class the plain name finds this method, which takes one
  // argument.
  return ::did_you_mean(name, names);
}

bool ModelParameters::is_form(const std::string& name) const { return contains(forms, name); }

const ModelParameters& model_parameters() {
  // Built once, even if threads call together, and the reference stays valid while the program
  // runs.
  static const ModelParameters lists = find_model_parameters();
  return lists;
}
