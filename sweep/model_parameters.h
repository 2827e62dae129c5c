// Part of sweep/, a library the tools share: scenario sweeps of both models (cohosweep).
// The parameter names each model reads, from the lists the models read their
// values by (habitat_parameter_names(), kPopulationParameterNames), with the
// stock-production forms that their senses mark.
#ifndef SWEEP_MODEL_PARAMETERS_H_
#define SWEEP_MODEL_PARAMETERS_H_

#include <string>
#include <vector>

#include "params/parameter_sense.h"

struct ModelParameters {
  // The 273 habitat names, in the order reachcap reads them.
  std::vector<std::string> habitat;
  // The population names, in the order spawnrun reads them.
  std::vector<std::string> population;
  // Those population names whose value selects a stock-production form
  // rather than measuring anything.
  std::vector<std::string> forms;

  bool is_habitat(const std::string& name) const;
  bool is_population(const std::string& name) const;
  bool is_form(const std::string& name) const;

  // What the named parameter's value means, as the model that reads it says
  // (ParameterSense::kAny for a name neither reads).
  ParameterSense sense(const std::string& name) const;

  // "; did you mean \"x\"?" with the closest name of either model, or "".
  std::string did_you_mean(const std::string& name) const;

  // habitat and population, sorted, for the look-ups above.
  std::vector<std::string> sorted_habitat, sorted_population;
};

// The lists, made once on first use and shared. Thread-safe.
const ModelParameters& model_parameters();

#endif  // SWEEP_MODEL_PARAMETERS_H_
