// Table library benchmarks: number texts, and reading and appending a
// million records through TypedTable. Not run by ctest.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/number_text.h"
#include "dbf/scratch_dir.h"
#include "dbf/typed_table.h"

namespace {

constexpr int kRecords = 1000000;

// Ten N fields, like a geomorphology table.
struct TenRecord {
  double ARC_ID, LENGTH, SLOPE, BF_WIDTH, BF_DEPTH, SL_WIDTH, SL_DEPTH, WB_WIDTH, WB_DEPTH, D50;
};
const SchemaRegistration<TenRecord> kTenSchema{
    {"ARC_ID", &TenRecord::ARC_ID},     {"LENGTH", &TenRecord::LENGTH},
    {"SLOPE", &TenRecord::SLOPE},       {"BF_WIDTH", &TenRecord::BF_WIDTH},
    {"BF_DEPTH", &TenRecord::BF_DEPTH}, {"SL_WIDTH", &TenRecord::SL_WIDTH},
    {"SL_DEPTH", &TenRecord::SL_DEPTH}, {"WB_WIDTH", &TenRecord::WB_WIDTH},
    {"WB_DEPTH", &TenRecord::WB_DEPTH}, {"D50", &TenRecord::D50},
};
// The widths leave room for every value BM_ReadMillionRecords appends: the last ARC_ID, 999999,
// takes 6 of 9 bytes, and the last LENGTH, 100 + 999.999 = 1099.99900, takes 10 of 13.
const DBFFieldDesc kTenFields[] = {
    {"ARC_ID", 'N', 9, 0},    {"LENGTH", 'N', 13, 5},   {"SLOPE", 'N', 13, 5},
    {"BF_WIDTH", 'N', 13, 5}, {"BF_DEPTH", 'N', 13, 5}, {"SL_WIDTH", 'N', 13, 5},
    {"SL_DEPTH", 'N', 13, 5}, {"WB_WIDTH", 'N', 13, 5}, {"WB_DEPTH", 'N', 13, 5},
    {"D50", 'N', 13, 5},
};

// Seven N fields, like the per-cycle result table.
struct SevenRecord {
  double CYCLE, REDD, FRY, JUVENILE, SMOLT, PRODUCTION, SPAWNER;
};
const SchemaRegistration<SevenRecord> kSevenSchema{
    {"CYCLE", &SevenRecord::CYCLE},     {"REDD", &SevenRecord::REDD},
    {"FRY", &SevenRecord::FRY},         {"JUVENILE", &SevenRecord::JUVENILE},
    {"SMOLT", &SevenRecord::SMOLT},     {"PRODUCTION", &SevenRecord::PRODUCTION},
    {"SPAWNER", &SevenRecord::SPAWNER},
};
// The largest value appended is FRY in the last record, 40 * 999999 * 1.37 = 54799945.20, which
// takes 11 of the 16 bytes.
const DBFFieldDesc kSevenFields[] = {
    {"CYCLE", 'N', 9, 0},     {"REDD", 'N', 16, 2},  {"FRY", 'N', 16, 2},
    {"JUVENILE", 'N', 16, 2}, {"SMOLT", 'N', 16, 2}, {"PRODUCTION", 'N', 16, 2},
    {"SPAWNER", 'N', 16, 2},
};

void BM_ReadNumber(benchmark::State& state) {
  const char* texts[] = {"        1",     "    1.500",    "   12.34567", "     -0.00012",
                         "   1234567.89", "1.50000E+002", "         ",   "*********"};
  for (auto _ : state)
    for (const char* text : texts) benchmark::DoNotOptimize(read_number(text, std::strlen(text)));
  // One iteration reads all eight texts, so the reported rate is per text, blank and asterisk
  // fields included.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(texts)));
}
BENCHMARK(BM_ReadNumber);

// The texts of a geomorphology table's fields as basingen writes them: 4,096
// values of varied magnitudes in N fields of 9 to 13 bytes and 0 to 6
// decimals, one after the other in one buffer as in a record.
struct FieldTexts {
  std::string bytes;
  std::vector<int> widths;
  FieldTexts() {
    // The fixed seed makes every FieldTexts hold the same bytes, so timings of different scan
    // functions and of different runs compare.
    std::mt19937_64 random(7);
    const int layouts[][2] = {{9, 0}, {12, 3}, {10, 6}, {10, 3}, {10, 2}, {13, 5}};
    for (int i = 0; i < 4096; ++i) {
      const int* layout = layouts[i % 6];
      // A uniform exponent from -3 to 5 spreads the magnitudes evenly from 0.001 to 100000, where
      // a uniform value would almost always be large. Every seventh value (i = 0, 7, 14, ...) is
      // negative; as 7 and the 6 layouts share no factor, the minus signs reach every layout.
      const double value =
          std::pow(10.0, std::uniform_real_distribution<double>(-3, 5)(random)) * (i % 7 ? 1 : -1);
      std::string field(size_t(layout[0]), ' ');
      format_number(value, 'N', layout[0], layout[1], field.data());
      bytes += field;
      widths.push_back(layout[0]);
    }
  }
};

// The scan function is a template argument, not a run-time pointer, so each instantiation calls
// its own function directly.
template <NumberScan (*scan)(const char*, size_t)>
void read_field_texts(benchmark::State& state) {
  // Static, so the texts are made once per instantiation, before the timed loop, however often the
  // library calls the function to settle its iteration count.
  static const FieldTexts texts;
  for (auto _ : state) {
    const char* p = texts.bytes.data();
    for (int width : texts.widths) {
      // No separator or NUL stands between the fields, so the width is the only thing that ends
      // one text and finds the next.
      benchmark::DoNotOptimize(scan(p, size_t(width)));
      p += width;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.widths.size()));
}
// scan_number, the fast path first, against the general reader alone.
BENCHMARK_TEMPLATE(read_field_texts, scan_number)->Name("BM_ScanFieldTexts");
BENCHMARK_TEMPLATE(read_field_texts, scan_number_general)->Name("BM_ScanFieldTextsGeneral");

void BM_FormatNumberN13_5(benchmark::State& state) {
  const double values[] = {
      0, 1, 12.375, -0.00012, 1234567.891234, 3.14159265358979, 99999.999999, -42.5};
  // Exactly the field width, with no byte for a NUL, so this is not a C string. At 5 decimals
  // 1234567.89123 fills all 13 bytes.
  char field[13];
  for (auto _ : state)
    for (double value : values) {
      format_number(value, 'N', 13, 5, field);
      benchmark::DoNotOptimize(field);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(values)));
}
BENCHMARK(BM_FormatNumberN13_5);

void BM_ReadMillionRecords(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.path("geo.dbf");
  {
    // The inner scope destroys rows, then table, before the loop opens the same path for reading.
    // Writing the file comes before the loop, so it is not timed.
    DBFTable table(path, create_new);
    for (const DBFFieldDesc& f : kTenFields) table.add_field(f);
    TypedTable<TenRecord> rows(table);
    for (int i = 0; i < kRecords; ++i) {
      const double x = i * 0.001;
      rows.append({double(i), 100 + x, 0.01 + x / 1000, 5 + x, 1 + x, 4 + x, 0.5 + x, 6 + x,
                   1.5 + x, 0.02 + x / 100});
    }
  }
  for (auto _ : state) {
    // Opening the table and binding the schema are timed too, but spread over a million records
    // they hardly show in the rate.
    DBFTable table(path, read_only);
    TypedTable<TenRecord> rows(table);
    TenRecord row;
    double sum = 0;
    for (int32_t i = 0; i < rows.size(); ++i) {
      rows.read(i, row);
      // Using a field of every record, and handing the sum to DoNotOptimize below, keeps the
      // compiler from dropping the reads.
      sum += row.D50;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_ReadMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppendMillionRecords(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.path("cycles.dbf");
  for (auto _ : state) {
    DBFTable table(path, create_new);
    for (const DBFFieldDesc& f : kSevenFields) table.add_field(f);
    TypedTable<SevenRecord> rows(table);
    for (int i = 0; i < kRecords; ++i) {
      // Fractional steps give the formatter decimals to round: for i = 1, 2.5 * x is 3.425, one
      // digit more than PRODUCTION's two decimals.
      const double x = i * 1.37;
      rows.append({double(i), x, 40 * x, 7 * x, 3 * x, 2.5 * x, 0.8 * x});
    }
    // Inside the timed loop, so that the time covers finishing the file and not just the append
    // calls.
    rows.flush();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_AppendMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
