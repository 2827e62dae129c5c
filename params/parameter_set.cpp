/*
 * Fills the parameter map from table rows and looks values up by name; load reads a table row by
 * row and hands each record to insert.
 */
#include "params/parameter_set.h"

#include "dbf/typed_table.h"

std::string missing_parameter_exception::message() const {
  return "missing parameter: \"" + name + "\"";
}

bool ParameterSet::insert(const ParameterRecord& record) {
  // emplace leaves a present name's value alone: x as 1, then x as 2, keeps 1 and returns false.
  return values_.emplace(record.NAME, record.VALUE).second;
}

double ParameterSet::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw missing_parameter_exception{name};
  return it->second;
}

namespace {
const SchemaRegistration<ParameterRecord> kParameterRecord{
    {"NAME", &ParameterRecord::NAME},
    {"VALUE", &ParameterRecord::VALUE},
};
}  // namespace

void ParameterSet::load(const std::string& path) {
  DBFTable table(path, read_only);
  TypedTable<ParameterRecord> rows(table);
  ParameterRecord record;
  // If a read raises part way, the rows inserted before it stay in the map.
  for (int32_t i = 0; i < rows.size(); ++i) {
    rows.read(i, record);
    insert(record);
  }
}
