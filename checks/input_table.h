// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// Reading one input table the way the checked program will, and saying in
// plain words what stands in the way: a file the table library cannot open,
// fields missing or of the wrong type, records marked deleted, number texts
// read as 0 or in part.
#ifndef CHECKS_INPUT_TABLE_H_
#define CHECKS_INPUT_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checks/flags.h"
#include "checks/number_texts.h"
#include "checks/report.h"
#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/record_schema.h"

// One input table of the checked command line.
struct InputTable {
  std::string option;   // "-t"
  std::string path;     // as given
  std::string program;  // "spawnrun"
  // "-t topology.dbf", as findings name the table.
  std::string name() const { return option + " " + path; }
};

// Opens the table as the program will and reads its last record; on
// failure adds an error finding with the table library's reason and returns
// null.
std::unique_ptr<DBFTable> open_input(const InputTable& input, Report& report);

// Checks table's fields against schema: every missing field at once (with a
// field of the same name in other case), every field of the wrong type. Adds
// one error per kind; returns whether the program can bind the table. A
// table that the schema wants FNODE_ and TNODE_ of and that lacks either
// is said to be no topology table, with netbuild as the way to make one.
bool check_fields(const InputTable& input, const DBFTable& table, const RecordSchema& schema,
                  Report& report);

// On a terminal only: "<table>: 40%" on standard error, rewritten in place;
// end_progress clears it.
void show_progress(const std::string& table, int64_t done, int64_t total);
void end_progress();

// Reads the records of an open table bound to Record as the program will,
// tallying deleted records and problem number texts for the report.
// REQUIRES: check_fields passed; the table outlives the reader.
template <class Record>
class RecordReader {
 public:
  RecordReader(const InputTable& input, DBFTable& table)
      : input_(input),
        binding_(RecordBinding::bind(RecordSchema::of<Record>(), table)),
        texts_(RecordSchema::of<Record>(), binding_),
        scans_(texts_.size()),
        cursor_(table, 0),
        size_(table.record_count()) {}
  // A pass over the table ends its progress line.
  ~RecordReader() { end_progress(); }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  int32_t size() const { return size_; }

  // Reads record index into record; returns kFlagDeleted for a record
  // marked deleted, kFlagText for one holding a problem text, else 0.
  // label(index, record, field) names the record in examples (field is
  // empty for the record as a whole).
  template <class Label>
  std::uint32_t read(int32_t index, Record& record, Label&& label) {
    if ((index & 0xFFFF) == 0) show_progress(input_.name(), index, size_);
    cursor_.seek(index);
    const char* bytes = cursor_.record();
    // Each number text read once: for the record and for the tally.
    binding_.read_record(bytes, &record, scans_.data());
    std::uint32_t flags = 0;
    if (texts_.check(bytes, scans_.data(),
                     [&](const std::string& field) { return label(index, record, field); })) {
      flags |= kFlagText;
    }
    if (bytes[0] == '*') {
      flags |= kFlagDeleted;
      deleted_.add([&] { return label(index, record, std::string()); });
    }
    return flags;
  }

  // The findings on the records read.
  void report(Report& report) const {
    end_progress();
    report.add(Level::kWarning,
               input_.name() + ": records marked deleted; " + input_.program +
                   " reads them like any other, while GIS tools hide them",
               deleted_, "records");
    texts_.report(input_.name(), input_.program, report);
  }

 private:
  const InputTable& input_;
  RecordBinding binding_;
  NumberTextTally texts_;
  std::vector<NumberScan> scans_;  // one per number field of the binding
  DBFCursor cursor_;
  int32_t size_;
  Examples deleted_;
};

// "record 12": a record counted from 1, as findings name records.
std::string record_label(int32_t index);

#endif  // CHECKS_INPUT_TABLE_H_
