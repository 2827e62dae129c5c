#include "params/parameter_set.h"

std::string missing_parameter_exception::message() const {
  return "missing parameter: \"" + name + "\"";
}

bool ParameterSet::insert(const ParameterRecord& record) {
  return values_.emplace(record.NAME, record.VALUE).second;
}

double ParameterSet::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw missing_parameter_exception{name};
  return it->second;
}
