// Fuzz target for table files. The input is written to a file and opened as
// a table; a record type with three number fields and a text field is bound
// to it and every record read. Whatever the bytes, the outcome is a table
// error or records read from inside the file: never a crash or a hang.
// A table read without error is then appended to once.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"

namespace {

struct FuzzRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
  std::string NAME;
  double VALUE = 0;
};
const SchemaRegistration<FuzzRecord> kFuzzSchema{
    {"ARC_ID", &FuzzRecord::ARC_ID},
    {"LENGTH", &FuzzRecord::LENGTH},
    {"NAME", &FuzzRecord::NAME},
    {"VALUE", &FuzzRecord::VALUE},
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The input's file under the temp dir: made once, removed after each input
// so that nothing is left when the fuzzer stops between inputs.
const std::string& table_path() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "table_fuzz.XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  return path;
}

// Opens, binds and reads every record; true when all of it succeeded.
bool read_all(const std::string& path, int64_t file_size) {
  try {
    DBFTable table(path, read_only);
    require(table.record_count() >= 0);
    require(table.header_length() >= 32);
    // header length / 32 - 1 descriptors, fewer when the terminator comes first
    require(int64_t(table.fields().size()) <= table.header_length() / 32 - 1);
    int64_t widths = 0;
    for (const DBFFieldDesc& f : table.fields()) {
      // A text field of Clipper and its kin takes its width's high byte from
      // the decimal count.
      require(f.width >= 0 && f.width <= 65535 && f.decimals >= 0 && f.decimals <= 255);
      widths += f.width;
    }
    require(table.record_length() >= 1 + widths);
    // A table without records may end inside its descriptors, after the last
    // decimal count.
    require(table.header_length() <= file_size || table.record_count() == 0);

    TypedTable<FuzzRecord> rows(table);
    FuzzRecord row;
    for (int32_t i = 0; i < rows.size(); ++i) {
      const bool inside = table.record_offset(i + 1) <= file_size;
      try {
        rows.read(i, row);
      } catch (const table_io_error&) {
        require(!inside);  // only a record the file does not hold fails
        throw;
      }
      require(inside);
    }
    return true;
  } catch (const DBFException&) {
    return false;
  }
}

// Appends one record to a table that reads without error: it lands after
// the records the header counts, followed by the end marker.
void append_one(const std::string& path, int64_t file_size) {
  int32_t count = 0;
  int64_t end = 0;
  {
    DBFTable table(path, read_write);
    count = table.record_count();
    TypedTable<FuzzRecord> rows(table);
    rows.append(FuzzRecord{5, 2.5, "fz", -1});
    FuzzRecord back;
    rows.read(count, back);
    require(back.NAME == std::string("fz").substr(0, back.NAME.size()));
    rows.flush();
    end = table.record_offset(count + 1) + 1;
  }
  DBFTable table(path, read_only);
  require(table.record_count() == count + 1);
  require(int64_t(std::filesystem::file_size(path)) == std::max(file_size, end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = table_path();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  if (read_all(path, int64_t(size))) append_one(path, int64_t(size));
  std::remove(path.c_str());
  return 0;
}
