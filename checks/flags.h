// Part of checks/, a library the tools share: the checks of a run's inputs (cohocheck).
// The short codes of findings about one arc or reach, as bits, and the -f
// table that lists them per arc: ARC_ID and FLAGS, to join to the stream
// layer in GIS.
#ifndef CHECKS_FLAGS_H_
#define CHECKS_FLAGS_H_

#include <cstdint>
#include <string>
#include <vector>

// One bit per code; the stage rules of reachcap take three bits per stage.
enum ArcFlag : std::uint32_t {
  kFlagDeleted = 1u << 0,          // DELETED: record marked deleted
  kFlagText = 1u << 1,             // NUMBER_TEXT: a number text read as 0 or in part
  kFlagDuplicateId = 1u << 2,      // DUPLICATE_ID
  kFlagSelfLoop = 1u << 3,         // SELF_LOOP: FNODE_ equals TNODE_
  kFlagNoOutlet = 1u << 4,         // NO_OUTLET: no outlet reaches the arc
  kFlagSplit = 1u << 5,            // SPLIT: drains into several arcs
  kFlagLengthZero = 1u << 6,       // LENGTH_0
  kFlagLengthNegative = 1u << 7,   // LENGTH_NEGATIVE
  kFlagLengthLong = 1u << 8,       // LENGTH_OVER_100KM
  kFlagNoHabitat = 1u << 9,        // NO_HABITAT
  kFlagSeveralHabitat = 1u << 10,  // HABITAT_ROWS: several habitat rows
  kFlagOddValue = 1u << 11,        // ODD_VALUE: geomorphology value outside sense
};
constexpr int kFirstStageBit = 12;

// The flag bits that record why a stage's capacity is 0 (rule 1 to 6: see
// ZeroReason); 0 when it is not.
enum class ZeroReason : std::uint32_t {
  kNone,
  kSlope,      // SLOPE at or above every class break
  kWidth,      // width outside the window
  kDepth,      // depth outside the window
  kD50,        // D50 outside the window
  kDensity,    // admitted, but the weighted density is 0
  kZeroWidth,  // admitted with a width of 0
};
std::uint32_t stage_flag(int stage, ZeroReason reason);
ZeroReason stage_reason(std::uint32_t flags, int stage);
// "SLOPE", "WIDTH", ...
const char* reason_code(ZeroReason reason);

// The codes of flags, separated by blanks ("NO_OUTLET LENGTH_0",
// "SPAWNER_KL=0:WIDTH"); empty for none.
std::string flag_codes(std::uint32_t flags);

// The -f table, written aside and put in place by commit(): one row per arc
// or reach with its ARC_ID and its codes.
class FlagsTable {
 public:
  // Opens the table at path for rows whose ARC_IDs need id_width characters
  // (at least 9) and whose codes need flags_width (at least 1). Raises the
  // table errors.
  FlagsTable(const std::string& path, int id_width, int flags_width);
  ~FlagsTable();
  void append(double arc_id, std::uint32_t flags);
  // Completes the table at its path. Raises the table errors.
  void commit();

 private:
  struct Impl;
  Impl* impl_;
};

// The width of an N field with no decimals that holds every value, 9 to 20.
int id_width(double value, int width);

#endif  // CHECKS_FLAGS_H_
