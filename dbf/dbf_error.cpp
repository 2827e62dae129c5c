/*
 * Composes the text of the table errors. The base's message() puts the prefix in front of the
 * virtual detail(), so a subclass supplies only its own words, and these begin with a blank
 * because the prefix ends at the colon. Names and paths go in unescaped.
 */
#include "dbf/dbf_error.h"

#include <cstdio>

std::string DBFException::detail() const { return " general error"; }

std::string DBFException::message() const { return "DBF Error:" + detail(); }

std::string missing_field::detail() const { return " Field \"" + name_ + "\" not found"; }

std::string type_mismatch::detail() const {
  return " Type mismatch\n\"" + name_ + "\": expecting '" + expected_ + "', found '" + found_ + "'";
}

// The base is initialized before name_, so the reason still reads name before it is moved from.
// With a table given, ("NAME", 'c', 'N') yields: holds "NAME" as type N, not C (text).
type_mismatch::type_mismatch(std::string name, char expected, char found, std::string table)
    : DBFException(table, table.empty() ? ""
                                        : "holds \"" + name + "\" as type " +
                                              std::string(1, found) + ", not " +
                                              (expected == 'c' ? "C (text)" : "N or F (a number)")),
      name_(std::move(name)),
      expected_(expected),
      found_(found) {}

std::string table_creation_error::detail() const {
  return " Unable to open \"" + path_ + "\" in mode " + mode_name(mode_);
}

std::string table_io_error::detail() const {
  return " Unable to " + action_ + " \"" + path_ + "\"";
}

std::string value_too_wide::detail() const {
  char value[32];
  // Seventeen significant digits tell any two doubles apart; the longest result, 24 characters,
  // fits the buffer.
  std::snprintf(value, sizeof value, "%.17g", value_);
  return " Field \"" + name_ + "\" cannot hold " + value + ": it needs more than " +
         std::to_string(max_width_) + " characters";
}

std::string field_does_not_fit::detail() const {
  return " Field \"" + name_ + "\" does not fit in \"" + path_ + "\": " + limit_;
}

std::string unregistered_record::detail() const {
  return " Record type \"" + record_type_ +
         "\" has no registered fields (the file that registers them is not linked into this "
         "program)";
}

std::string cut_short_reason(int64_t held, int64_t count) {
  return "holds " + std::to_string(held) + " of the " + std::to_string(count) +
         " records its header counts (the file was cut short)";
}

std::string mode_name(std::ios_base::openmode mode) {
  // Whole flag sets are compared, so one extra or absent flag gives the unrecognized text, which
  // alone carries no quotes.
  if (mode == read_only) return "\"read_only\"";
  if (mode == read_write) return "\"read_write\"";
  if (mode == create_new) return "\"create_new\"";
  return "(unrecognized)";
}
