/*
 * Turns findings into text: a fixed name for each kind, and the ids of the lines concerned joined
 * by commas.
 */
#include "network/finding.h"

#include "failure/number_in_message.h"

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
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind has no name here.
  return "";
}

std::string line_list(const Finding& finding, const std::vector<double>& ids) {
  std::string text;
  for (size_t i = 0; i < finding.features.size(); ++i) {
    // A feature is an index into ids, not an id itself.
    text += (i ? ", " : "") + number_in_message(ids[size_t(finding.features[i])]);
  }
  return text;
}
