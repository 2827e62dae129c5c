/*
 * Finds a row of values for each arc, builds the new columns aside, and appends them only after
 * the last check, so that a refused table leaves arcs as it was.
 */
#include "report/values_join.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "failure/program_failure.h"

void join_values(ArcTable& arcs, const ArcTable& values, const std::string& label) {
  std::unordered_map<double, std::size_t> row_of;
  row_of.reserve(values.size());
  // Going backwards writes the lowest row last: for ARC_IDs 1, 2, 3, 1, row 0 replaces row 3.
  for (std::size_t k = values.size(); k-- > 0;) row_of[values.arc_id()[k]] = k;  // first wins
  std::vector<std::size_t> rows(arcs.size());
  std::size_t missing = 0;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    // A NaN ARC_ID equals no key, so its arc counts as missing.
    const auto found = row_of.find(arcs.arc_id()[i]);
    if (found == row_of.end())
      ++missing;
    else
      rows[i] = found->second;
  }
  // An unmatched arc still has row 0 in rows, so rows may be read only past this check.
  if (missing > 0)
    throw program_failure{std::to_string(missing) + " of the " + std::to_string(arcs.size()) +
                          " arcs of the per-arc results have no row in " + label +
                          ": is it of the same run?"};
  std::vector<ArcColumn> joined;
  for (std::size_t c = 0; c < values.columns.size(); ++c) {
    const ArcColumn& column = values.columns[c];
    if (c == values.arc_id_column || column.name == "LENGTH") continue;
    if (arcs.find(column.name))
      throw program_failure{"the field " + column.name + " of " + label +
                            " is also one of the per-arc results"};
    ArcColumn out{column.name, column.type, column.decimals, {}};
    out.values.reserve(arcs.size());
    for (const std::size_t row : rows) out.values.push_back(column.values[row]);
    joined.push_back(std::move(out));
  }
  for (ArcColumn& column : joined) arcs.columns.push_back(std::move(column));
}
