// Part of params/, the subsystem of the NAME/VALUE parameter tables both models read.
// The parameters that steer both models: NAME/VALUE tables loaded into one
// map, looked up by exact name.
#ifndef PARAMS_PARAMETER_SET_H_
#define PARAMS_PARAMETER_SET_H_

#include <map>
#include <string>

// One row of a parameter table.
struct ParameterRecord {
  std::string NAME;
  // In the unit that the model reading NAME gives it
  // (reachcap/habitat_parameters.h, spawnrun/population_parameters.h); the
  // table carries no unit and nothing converts one.
  double VALUE = 0;
};

// Raised by ParameterSet::get for a name that no loaded table defines.
struct missing_parameter_exception {
  std::string name;
  // "missing parameter: \"<name>\"".
  std::string message() const;
};

// Map from parameter name to value; names compare bytewise, case included.
// The first definition of a name wins.
class ParameterSet {
 public:
  ParameterSet() = default;

  // Adds NAME -> VALUE unless NAME is present; returns whether it was added.
  bool insert(const ParameterRecord& record);

  // Inserts every record of the table at path, first to last. Raises the
  // table errors (table_creation_error, missing_field, type_mismatch and the
  // read errors of the table library).
  void load(const std::string& path);

  // The value stored under name. Raises missing_parameter_exception.
  double get(const std::string& name) const;

  std::size_t size() const { return values_.size(); }

 private:
  std::map<std::string, double> values_;
};

#endif  // PARAMS_PARAMETER_SET_H_
