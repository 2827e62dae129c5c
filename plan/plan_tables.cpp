/*
 * Reads the barrier and action tables of planning from DBF files and refuses a row that breaks
 * their rules. The two readers follow one path: field offsets are found once by name, a cursor and
 * a row counter walk the records together, ARC_ID becomes a network position through an index, and
 * values are checked before they are stored. A failure is thrown at the first bad row, so a caller
 * gets a whole result or none. The RESTORED edits that come out of the action reader can then be
 * checked against the ARC_IDs of another table.
 */
#include "plan/plan_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "dbf/dbf_cursor.h"
#include "dbf/dbf_error.h"
#include "dbf/dbf_table.h"
#include "dbf/field_text.h"
#include "dbf/number_text.h"
#include "failure/number_in_message.h"
#include "failure/program_failure.h"
#include "failure/quoted.h"
#include "spawnrun/arc_id_index.h"

namespace {

// The fields of a table read by name, as the bytes of each record hold them.
class RawFields {
 public:
  // Entries are pushed in the order of names, so the k that text and number take is a position in
  // the caller's list, not in the table.
  RawFields(DBFTable& table, const std::vector<const char*>& names) : table_(table) {
    for (const char* name : names) {
      // Byte 0 of a DBF record is its deletion flag, so the fields start at byte 1. With a first
      // field 9 wide, the second starts at 10.
      int offset = 1;
      bool found = false;
      for (const DBFFieldDesc& field : table.fields()) {
        if (field.name == name) {
          fields_.push_back({offset, field.width, field.type});
          found = true;
          break;
        }
        offset += field.width;
      }
      // Refusing an absent field here means that a constructed object has an entry for each name
      // asked for.
      if (!found) throw missing_field(name, table.shown_path());
    }
  }

  // The text of field k in record, without its padding.
  std::string_view text(const char* record, std::size_t k) const {
    // The result is a view, not a copy, so it must be used or copied before the record's bytes
    // change.
    return trimmed(std::string_view(record + fields_[k].offset, std::size_t(fields_[k].width)));
  }

  // Whether field k holds a number in record (a blank field holds none),
  // and the number.
  bool number(const char* record, std::size_t k, double* value) const {
    const std::string_view t = text(record, k);
    // On a blank field *value is left as it was, so callers must go by the result and not by the
    // number.
    if (t.empty()) return false;
    *value = read_number(t.data(), t.size());
    return true;
  }

 private:
  struct Field {
    int offset, width;
    char type;
  };
  DBFTable& table_;
  std::vector<Field> fields_;
};

// Rows are counted from 0 in the code and from 1 in messages: row 0 reads as "row 1".
std::string row_text(const std::string& path, std::int64_t row) {
  return path + ": row " + std::to_string(row + 1) + ": ";
}

}  // namespace

const char* action_field_name(ActionField field) {
  switch (field) {
    case ActionField::kSpawner:
      return "SPAWNER_KL";
    case ActionField::kEgg:
      return "EGG_GRAV_R";
    case ActionField::kSummer:
      return "SUMMER0_KL";
    case ActionField::kWinter:
      return "WINTER0_KL";
    case ActionField::kPassage:
      return "PASSAGE";
    case ActionField::kRestored:
      // RESTORED leaves the switch for the final return, so the function returns a name on every
      // path. Without a default case, a compiler can point out an enumerator that is not handled.
      break;
  }
  return "RESTORED";
}

ArcArray<double> read_barriers(const std::string& path, const StreamNetwork& network) {
  DBFTable table(path, std::ios_base::in);
  const RawFields fields(table, {"ARC_ID", "PASSAGE"});
  const ArcIdIndex index(network);
  ArcArray<double> passage(network.size(), 1.0);
  // The row, from 0, that named each arc, or -1. The passage itself can't tell, since a row may
  // state 1, which is also the value of an unnamed arc.
  std::vector<std::int64_t> named(network.size(), -1);
  DBFCursor cursor(table, 0);
  const std::string& shown = table.shown_path();
  for (std::int64_t row = 0; row < table.record_count(); ++row, cursor.next()) {
    const char* record = cursor.record();
    double arc_id = 0, p = 0;
    if (!fields.number(record, 0, &arc_id))
      throw program_failure{row_text(shown, row) + "ARC_ID is blank"};
    const std::size_t arc = index.find(arc_id);
    if (arc == ArcIdIndex::kNoArc)
      throw program_failure{row_text(shown, row) + "ARC_ID " + number_in_message(arc_id) +
                            " names no arc of the network"};
    if (!fields.number(record, 1, &p))
      throw program_failure{row_text(shown, row) + "PASSAGE is blank"};
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!(p >= 0 && p <= 1))
      throw program_failure{row_text(shown, row) + "PASSAGE " + number_in_message(p) +
                            " is outside 0 to 1"};
    // If rows 2 and 5 name one arc, named[arc] is 1 when row is 4, and the message for row 5
    // points back to row 2.
    if (named[arc] >= 0)
      throw program_failure{row_text(shown, row) + "ARC_ID " + number_in_message(arc_id) +
                            " is named already by row " + std::to_string(named[arc] + 1)};
    named[arc] = row;
    passage[arc] = p;
  }
  return passage;
}

void check_restored_rows(const std::vector<Action>& actions, const StreamNetwork& network,
                         const std::string& path) {
  DBFTable table(path, std::ios_base::in);
  const RawFields fields(table, {"ARC_ID"});
  std::vector<double> held;
  DBFCursor cursor(table, 0);
  for (std::int64_t row = 0; row < table.record_count(); ++row, cursor.next()) {
    double arc_id = 0;
    // A blank ARC_ID is passed over here, not refused, because the only question is which arcs
    // have a row.
    if (fields.number(cursor.record(), 0, &arc_id)) held.push_back(arc_id);
  }
  // The binary search below needs this order. Repeated ARC_IDs do no harm to it.
  std::sort(held.begin(), held.end());
  for (const Action& action : actions) {
    for (const ActionEdit& edit : action.edits) {
      if (edit.field != ActionField::kRestored) continue;
      const double arc_id = network.arc_ids()[edit.arc];
      if (!std::binary_search(held.begin(), held.end(), arc_id)) {
        throw program_failure{"action " + quoted(action.name) + " restores ARC_ID " +
                              number_in_message(arc_id) + ", which has no row in " +
                              quoted(table.shown_path())};
      }
    }
  }
}

std::vector<Action> read_actions(const std::string& path, const StreamNetwork& network,
                                 bool restored) {
  DBFTable table(path, std::ios_base::in);
  const RawFields fields(table, {"ACTION", "ARC_ID", "FIELD", "FACTOR", "VALUE", "COST"});
  const std::string& shown = table.shown_path();
  if (table.record_count() == 0) throw program_failure{shown + ": holds no action"};
  const ArcIdIndex index(network);
  std::vector<Action> actions;
  // From an action's name to its index in actions. An index stays right when push_back moves the
  // elements, where a pointer would not, and it lets the rows of one action lie apart in the
  // table.
  std::map<std::string, std::size_t, std::less<>> position;
  DBFCursor cursor(table, 0);
  for (std::int64_t row = 0; row < table.record_count(); ++row, cursor.next()) {
    const char* record = cursor.record();
    // Never returns normally, which the code after each call relies on: the index by edit.arc, for
    // one, is past its check only because of this.
    auto fail = [&](const std::string& why) { throw program_failure{row_text(shown, row) + why}; };
    const std::string name(fields.text(record, 0));
    if (name.empty()) fail("ACTION is blank");
    double arc_id = 0;
    if (!fields.number(record, 1, &arc_id)) fail("ARC_ID is blank");
    ActionEdit edit;
    edit.arc = index.find(arc_id);
    if (edit.arc == ArcIdIndex::kNoArc)
      fail("ARC_ID " + number_in_message(arc_id) + " names no arc of the network");
    const std::string_view field_name = fields.text(record, 2);
    // A new ActionField must be added to this list as well, or its name is refused as unknown.
    static const ActionField all[] = {ActionField::kSpawner, ActionField::kEgg,
                                      ActionField::kSummer,  ActionField::kWinter,
                                      ActionField::kPassage, ActionField::kRestored};
    bool known = false;
    for (const ActionField f : all) {
      // Comparing with action_field_name keeps one spelling for reading and for messages.
      if (field_name == action_field_name(f)) edit.field = f, known = true;
    }
    if (!known || (edit.field == ActionField::kRestored && !restored))
      fail("FIELD " + quoted(std::string(field_name)) +
           " is none of SPAWNER_KL, EGG_GRAV_R, SUMMER0_KL, WINTER0_KL, PASSAGE" +
           (restored ? ", RESTORED" : " (RESTORED with -r)"));
    double factor = 0, value = 0;
    const bool has_factor = fields.number(record, 3, &factor);
    const bool has_value = fields.number(record, 4, &value);
    if (edit.field == ActionField::kRestored) {
      if (has_factor || has_value) fail("a RESTORED row has neither FACTOR nor VALUE");
    } else {
      // Equal flags mean both fields filled or both blank. With FACTOR 0.5 and VALUE blank, the
      // edit gets factor true and number 0.5.
      if (has_factor == has_value) fail("give exactly one of FACTOR and VALUE");
      edit.factor = has_factor;
      edit.number = has_factor ? factor : value;
      if (!std::isfinite(edit.number))
        fail(std::string(has_factor ? "FACTOR" : "VALUE") + " is no number");
      if (edit.field == ActionField::kPassage && !edit.factor && !(value >= 0 && value <= 1))
        fail("PASSAGE " + number_in_message(value) + " is outside 0 to 1");
      // A factor may exceed 1, unlike a value: 2 is accepted here. Infinite and NaN factors were
      // refused above.
      if (edit.field == ActionField::kPassage && edit.factor && factor < 0)
        fail("a PASSAGE FACTOR is not negative, not " + number_in_message(factor));
    }
    double cost = 0;
    const bool has_cost = fields.number(record, 5, &cost);
    if (has_cost && !(cost >= 0 && std::isfinite(cost)))
      fail("COST " + number_in_message(cost) + " is negative or no number");
    auto found = position.find(name);
    if (found == position.end()) {
      // Only the first row must state the cost. For one action, costs of 100, blank and 100 are
      // accepted, while 100 and then 90 are refused.
      if (!has_cost) fail("COST is blank on the first row of action " + quoted(name));
      // Must come before the push_back: the size now is the index the new action will get.
      position.emplace(name, actions.size());
      actions.push_back(Action{name, cost, {}});
      found = position.find(name);
    } else if (has_cost && cost != actions[found->second].cost) {
      fail("COST " + number_in_message(cost) + " of action " + quoted(name) +
           " differs from its first row's " + number_in_message(actions[found->second].cost));
    }
    actions[found->second].edits.push_back(edit);
  }
  return actions;
}
