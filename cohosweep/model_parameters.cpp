#include "cohosweep/model_parameters.h"

#include <algorithm>
#include <map>

#include "params/name_suggestion.h"
#include "params/parameter_set.h"
#include "reachcap/habitat_parameter_names.h"
#include "reachcap/habitat_parameters.h"
#include "spawnrun/arc_vector.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/population_parameters.h"
#include "spawnrun/sp_relation.h"
#include "spawnrun/stream_network.h"

namespace {

ParameterSet set_of(const std::map<std::string, double>& values) {
  ParameterSet set;
  for (const auto& [name, value] : values) set.insert(ParameterRecord{name, value});
  return set;
}

// Builds the model on sets that grow by the name it asked for last, until it
// asks for none. Every value is 0, which every model accepts (form 0 is the
// linear relation).
template <class Build>
std::vector<std::string> names_read_by(Build build) {
  std::vector<std::string> names;
  std::map<std::string, double> values;
  for (;;) {
    try {
      build(set_of(values));
      return names;
    } catch (const missing_parameter_exception& e) {
      names.push_back(e.name);
      values[e.name] = 0;
    }
  }
}

void build_habitat(const ParameterSet& set) { HabitatParameters parameters(set); }

void build_life_cycle(const ParameterSet& set) {
  static const StreamNetwork no_arcs;
  LifeCycleModel model(no_arcs, HabitatColumns(), set);
}

ModelParameters find_model_parameters() {
  ModelParameters lists;
  lists.habitat = names_read_by(build_habitat);
  lists.population = names_read_by(build_life_cycle);
  // A form parameter is one that a code no form has makes the run refuse.
  for (const std::string& name : lists.population) {
    std::map<std::string, double> values;
    for (const std::string& other : lists.population) values[other] = 0;
    values[name] = 1e6;
    try {
      build_life_cycle(set_of(values));
    } catch (const bad_parameter_exception& e) {
      if (e.name == name) lists.forms.push_back(name);
    }
  }
  lists.sorted_habitat = lists.habitat;
  std::sort(lists.sorted_habitat.begin(), lists.sorted_habitat.end());
  lists.sorted_population = lists.population;
  std::sort(lists.sorted_population.begin(), lists.sorted_population.end());
  return lists;
}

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
  return ::did_you_mean(name, names);
}

bool ModelParameters::is_form(const std::string& name) const { return contains(forms, name); }

const ModelParameters& model_parameters() {
  static const ModelParameters lists = find_model_parameters();
  return lists;
}
