// The parameter names each model reads, learnt from the models themselves:
// reachcap's habitat description and spawnrun's life cycle are built on
// probing sets until they ask for nothing more, so the lists can never drift
// from the names the models look up.
#ifndef COHOSWEEP_MODEL_PARAMETERS_H_
#define COHOSWEEP_MODEL_PARAMETERS_H_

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

// The lists, found once on first use (a few milliseconds) and shared.
// Thread-safe.
const ModelParameters& model_parameters();

#endif  // COHOSWEEP_MODEL_PARAMETERS_H_
