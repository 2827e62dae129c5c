// Part of plan/, a library of planning on the life-cycle model (cohoplan).
// The input tables of planning: barriers (the passage of adults into an
// arc) and actions (edits of the habitat and barrier values, with costs).
#ifndef PLAN_PLAN_TABLES_H_
#define PLAN_PLAN_TABLES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "spawnrun/arc_array.h"
#include "spawnrun/stream_network.h"

// The barrier table at path (ARC_ID, PASSAGE): per arc of network, in
// network order, the fraction of the adults arriving at its downstream end
// that pass into it; 1 for an arc no row names. Raises program_failure,
// naming the row (numbered from 1), for an ARC_ID that names no arc, a
// PASSAGE outside 0 to 1, and an arc named twice; and the table library's
// failures for a table that cannot be read whole.
ArcArray<double> read_barriers(const std::string& path, const StreamNetwork& network);

// What an action's row changes in its arc.
enum class ActionField { kSpawner, kEgg, kSummer, kWinter, kPassage, kRestored };

// One row of an action: its arc's position in the network, the field, and
// the new value (VALUE) or the factor the present value is multiplied by
// (FACTOR). A RESTORED row has neither: the arc takes its four capacities
// from the restored habitat table.
struct ActionEdit {
  std::size_t arc = 0;
  ActionField field = ActionField::kSpawner;
  bool factor = false;
  double number = 0;
};

// An action: the rows of the action table that share its ACTION, in table
// order, and its cost.
struct Action {
  std::string name;
  double cost = 0;
  std::vector<ActionEdit> edits;
};

// The action table at path: ACTION (text), ARC_ID, FIELD (SPAWNER_KL,
// EGG_GRAV_R, SUMMER0_KL, WINTER0_KL, PASSAGE or, with restored, RESTORED),
// FACTOR and VALUE (exactly one of them on a row; a blank field is no value,
// not 0) and COST (on the action's first row, the others blank, or the same
// on every row). Actions in the order of their first rows. Raises
// program_failure naming the row for: an ACTION blank; an ARC_ID that
// names no arc; an unknown FIELD (RESTORED without restored); FACTOR and
// VALUE both or neither (a RESTORED row: neither); a PASSAGE value outside
// 0 to 1 or a negative PASSAGE factor; a COST negative, absent from the
// action's first row or different from the first row's. An empty table is
// refused too.
std::vector<Action> read_actions(const std::string& path, const StreamNetwork& network,
                                 bool restored);

// Refuses a RESTORED edit of actions whose arc has no row in the restored
// habitat table at path (its capacities would be taken as 0): raises
// program_failure naming the arc and the action; the table errors.
void check_restored_rows(const std::vector<Action>& actions, const StreamNetwork& network,
                         const std::string& path);

// The name of field as the action table writes it.
const char* action_field_name(ActionField field);

#endif  // PLAN_PLAN_TABLES_H_
