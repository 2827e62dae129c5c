/*
 * Packs the findings about one arc into a 32-bit word and turns such words into the FLAGS texts of
 * the -f table. The low twelve bits are single findings; above them each stage has a three-bit
 * ZeroReason. FlagsTable binds its rows once both fields exist, and takes appends until commit()
 * puts the staged table in place.
 */
#include "checks/flags.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "dbf/number_text.h"
#include "dbf/record_schema.h"
#include "dbf/staged_table.h"
#include "dbf/typed_table.h"
#include "reachcap/reach_capacity.h"

namespace {

struct FlagRecord {
  double ARC_ID = 0;
  std::string FLAGS;
};

const SchemaRegistration<FlagRecord> kFlagRecord{
    {"ARC_ID", &FlagRecord::ARC_ID},
    {"FLAGS", &FlagRecord::FLAGS},
};

// Indexed by bit number, so the order must follow ArcFlag: entry 4, NO_OUTLET, belongs to 1u << 4.
// A new code also moves kFirstStageBit.
const char* const kCodes[] = {
    "DELETED",  "NUMBER_TEXT",     "DUPLICATE_ID",      "SELF_LOOP",  "NO_OUTLET",    "SPLIT",
    "LENGTH_0", "LENGTH_NEGATIVE", "LENGTH_OVER_100KM", "NO_HABITAT", "HABITAT_ROWS", "ODD_VALUE",
};

}  // namespace

std::uint32_t stage_flag(int stage, ZeroReason reason) {
  // Stage 1 with kDepth (3) gives 3 << 15. The 20 bits above the first twelve hold at most six
  // stages.
  return std::uint32_t(reason) << (kFirstStageBit + 3 * stage);
}

ZeroReason stage_reason(std::uint32_t flags, int stage) {
  return ZeroReason((flags >> (kFirstStageBit + 3 * stage)) & 7u);
}

const char* reason_code(ZeroReason reason) {
  switch (reason) {
    case ZeroReason::kNone:
      return "";
    case ZeroReason::kSlope:
      return "SLOPE";
    case ZeroReason::kWidth:
      return "WIDTH";
    case ZeroReason::kDepth:
      return "DEPTH";
    case ZeroReason::kD50:
      return "D50";
    case ZeroReason::kDensity:
      return "DENSITY";
    case ZeroReason::kZeroWidth:
      return "WIDTH_0";
  }
  // Reached for 7, which three bits can hold but no enumerator names.
  return "";
}

std::string flag_codes(std::uint32_t flags) {
  std::string codes;
  for (int bit = 0; bit < kFirstStageBit; ++bit) {
    if (flags & (1u << bit)) codes += (codes.empty() ? "" : " ") + std::string(kCodes[bit]);
  }
  for (int s = 0; s < HabitatParameters::kStages; ++s) {
    const ZeroReason reason = stage_reason(flags, s);
    if (reason == ZeroReason::kNone) continue;
    codes += (codes.empty() ? "" : " ") + std::string(kStageFields[s].capacity_name) +
             "=0:" + reason_code(reason);
  }
  return codes;
}

// Feeding each result into the next call gives the width for a whole column: starting from 9,
// 1234567890 raises it to 10, and a later 5 leaves it there. Non-finite values do not widen it,
// and 20 is returned untested as the upper limit.
int id_width(double value, int width) {
  if (!std::isfinite(value)) return width;
  char text[24];
  for (int w = width; w < 20; ++w) {
    format_number(value, 'N', w, 0, text);
    if (text[0] != '*') return w;
  }
  return 20;
}

struct FlagsTable::Impl {
  explicit Impl(const std::string& path) : staged(path), table(staged.table()) {}
  // Must stay the first member: table refers into it, and rows, declared later, is destroyed
  // before it.
  StagedTable staged;
  DBFTable& table;
  std::unique_ptr<TypedTable<FlagRecord>> rows;
  FlagRecord row;
  // The codes of each combination of flags, built once: rows repeat them.
  std::unordered_map<std::uint32_t, std::string> codes;
};

FlagsTable::FlagsTable(const std::string& path, int id_width, int flags_width)
    : impl_(new Impl(path)) {
  impl_->table.add_field(DBFFieldDesc{"ARC_ID", 'N', id_width, 0});
  impl_->table.add_field(DBFFieldDesc{"FLAGS", 'C', flags_width, 0});
  impl_->rows = std::make_unique<TypedTable<FlagRecord>>(impl_->table);
}

FlagsTable::~FlagsTable() { delete impl_; }

void FlagsTable::append(double arc_id, std::uint32_t flags) {
  impl_->row.ARC_ID = arc_id;
  auto it = impl_->codes.find(flags);
  if (it == impl_->codes.end()) it = impl_->codes.emplace(flags, flag_codes(flags)).first;
  impl_->row.FLAGS = it->second;
  impl_->rows->append(impl_->row);
}

void FlagsTable::commit() {
  impl_->rows->flush();
  // The typed rows are released before the staged table is committed. rows is null from here on,
  // so append() must not follow.
  impl_->rows.reset();
  impl_->staged.commit();
}
