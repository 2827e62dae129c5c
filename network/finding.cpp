#include "network/finding.h"

const char* finding_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::kJoined:
      return "ends joined";
    case FindingKind::kNearMiss:
      return "near miss";
    case FindingKind::kEndOnLine:
      return "end on a line";
    case FindingKind::kManyInflows:
      return "more than two inflows";
    case FindingKind::kDivergence:
      return "divergence";
    case FindingKind::kLoop:
      return "loop";
    case FindingKind::kConverging:
      return "converging ends";
    case FindingKind::kDuplicate:
      return "duplicate line";
    case FindingKind::kZeroLength:
      return "zero length";
    case FindingKind::kOutlet:
      return "outlet";
  }
  return "";
}
