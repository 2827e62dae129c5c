// dbfconcat: joins tables with identical fields into one, the records of each
// input in turn, so that the parts of a split run become one table.
//
//   dbfconcat -o <out dbf> <in dbf> [...]
//
// The inputs must have the same fields in the same order: name, type,
// width and decimals alike. Records are copied byte for byte, deletion flag
// included, so nothing is reformatted or lost. Every input is checked before
// the result is written, so a mismatch leaves no result behind.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_table.h"
#include "dbf/result_paths.h"
#include "dbf/staged_table.h"
#include "program/program.h"

// The text --help prints, made from man/dbfconcat.1 when building.
extern const char kDbfconcatHelp[];

namespace {

// The result is named by -o, like every other program's: the inputs
// alone, with the result's name forgotten, would replace the first input.
const char kUsage[] = "\n\t-o <out dbf> <in dbf> [...]";

std::string describe(const DBFFieldDesc& f) {
  return f.name + " " + f.type + " " + std::to_string(f.width) + " " + std::to_string(f.decimals);
}

bool same_fields(const std::vector<DBFFieldDesc>& a, const std::vector<DBFFieldDesc>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].width != b[i].width ||
        a[i].decimals != b[i].decimals)
      return false;
  return true;
}

// Why fields differ from expected, naming the first field that differs.
std::string difference(const std::vector<DBFFieldDesc>& expected,
                       const std::vector<DBFFieldDesc>& fields) {
  for (size_t i = 0; i < expected.size() || i < fields.size(); ++i) {
    const std::string want = i < expected.size() ? describe(expected[i]) : "no field";
    const std::string have = i < fields.size() ? describe(fields[i]) : "no field";
    if (want != have) return "field " + std::to_string(i + 1) + " is " + have + ", not " + want;
  }
  return "";
}

void join(const std::string& out, const std::vector<std::string>& inputs) {
  std::vector<std::unique_ptr<DBFTable>> tables;
  int64_t total = 0;
  for (const std::string& path : inputs) {
    if (same_file(path, out))
      throw program_failure{"the result \"" + out + "\" is also the input \"" + path + "\""};
    tables.push_back(std::make_unique<DBFTable>(path, read_only));
    const DBFTable& t = *tables.back();
    if (!same_fields(tables.front()->fields(), t.fields()))
      throw program_failure{"\"" + path + "\" has other fields than \"" + inputs.front() +
                            "\": " + difference(tables.front()->fields(), t.fields())};
    total += t.record_count();
  }
  if (total > INT32_MAX)
    throw program_failure{"the inputs hold " + std::to_string(total) +
                          " records, more than one table can count"};

  // Read every input through to the end before anything is written, so
  // that a table cut short is found while the result is untouched.
  for (const auto& t : tables) {
    DBFCursor cursor(*t, 0);
    if (t->record_count() > 0) {
      cursor.seek(t->record_count() - 1);
      cursor.record();
    }
  }

  StagedTable staged(out);
  DBFTable& result = staged.table();
  for (const DBFFieldDesc& field : tables.front()->fields()) result.add_field(field);
  const size_t length = result.record_length();
  DBFCursor writer(result, 0);
  for (const auto& t : tables) {
    DBFCursor reader(*t, 0);
    for (int32_t i = 0; i < t->record_count(); ++i) {
      reader.seek(i);
      const char* record = reader.record();
      writer.append();
      std::memcpy(writer.record_for_update(), record, length);
      writer.next();
    }
  }
  writer.flush();
  staged.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"dbfconcat", kUsage, kDbfconcatHelp, true};
  return run_program(argc, argv, info, [](const CommandLine& command_line) {
    const std::vector<std::string>& paths = command_line.values("-o");
    join(paths.front(), std::vector<std::string>(paths.begin() + 1, paths.end()));
    return 0;
  });
}
