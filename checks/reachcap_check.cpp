// The check of a reachcap command line: parameters, the geomorphology
// table, and why each stage's capacity is 0 where it is.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "checks/checks.h"
#include "checks/flags.h"
#include "checks/input_table.h"
#include "checks/parameter_check.h"
#include "checks/result_check.h"
#include "failure/number_in_message.h"
#include "reachcap/habitat_parameter_names.h"
#include "reachcap/reach_capacity.h"
#include "reachcap/records.h"
#include "reachcap/usage.h"

namespace {

const char kProgram[] = "reachcap";
constexpr int kStages = HabitatParameters::kStages;
// Sizes the second dimension of Tallies::zero, which is indexed by int(reason); a value added to
// ZeroReason must raise it.
constexpr int kReasons = 7;  // ZeroReason values

std::string reach_label(int32_t index, const GeomorphologyRecord& r, const std::string& field) {
  // When the finding concerns ARC_ID itself, its text may not have been read in full, so the
  // number could name the wrong reach; the record index is used instead.
  if (field == "ARC_ID") return record_label(index);
  return "ARC_ID " + number_in_message(r.ARC_ID);
}

// "spawner" for "coho.spawner".
std::string stage_word(int s) {
  const std::string word = habitat_stage_word(s);
  // Takes what follows the first dot. A word without a dot comes back whole, because npos + 1
  // wraps around to 0.
  return word.substr(word.find('.') + 1);
}

std::string window(double lo, double hi) {
  return number_in_message(lo) + " to " + number_in_message(hi);
}

// What the reaches come to, stage by stage, and what looks odd in them.
struct Tallies {
  std::size_t admitted[kStages] = {};  // capacity above 0
  // Indexed by stage, then by int(ZeroReason). The kNone slots stay empty, since evaluate moves on
  // before adding to them.
  Examples zero[kStages][kReasons];
  // negative counts values, so a reach with a negative BF_WIDTH and a negative D50 counts twice;
  // steep and falling count reaches.
  Examples negative, steep, falling;
};

// The measures of a geomorphology record that may not be negative.
const struct {
  // A pointer to member lets a single loop in evaluate both read the measure and print its name; a
  // further measure needs only a row in this table.
  double GeomorphologyRecord::*member;
  const char* name;
} kMeasures[] = {
    {&GeomorphologyRecord::BF_WIDTH, "BF_WIDTH"}, {&GeomorphologyRecord::BF_DEPTH, "BF_DEPTH"},
    {&GeomorphologyRecord::SL_WIDTH, "SL_WIDTH"}, {&GeomorphologyRecord::SL_DEPTH, "SL_DEPTH"},
    {&GeomorphologyRecord::WB_WIDTH, "WB_WIDTH"}, {&GeomorphologyRecord::WB_DEPTH, "WB_DEPTH"},
    {&GeomorphologyRecord::D50, "D50"},
};

// The flags of one reach; with tallies, counts it and keeps examples.
// parameters is null when the habitat parameters are incomplete.
std::uint32_t evaluate(const HabitatParameters* parameters, const GeomorphologyRecord& r,
                       Tallies* tallies) {
  // tallies decides only what is counted and kept as examples; the flags are set the same way with
  // or without it. Each stage adds at most one reason, so one reach can carry flags of several
  // stages beside kFlagOddValue.
  std::uint32_t flags = 0;
  for (const auto& m : kMeasures) {
    if (r.*m.member < 0) {
      flags |= kFlagOddValue;
      if (tallies)
        tallies->negative.add([&] {
          return "ARC_ID " + number_in_message(r.ARC_ID) + " " + m.name + " " +
                 number_in_message(r.*m.member);
        });
    }
  }
  // Exactly 0 and exactly 1 are not odd. Past this test a slope that is not above 1 must be
  // negative, which is why the choice between steep and falling needs one comparison.
  if (r.SLOPE > 1 || r.SLOPE < 0) {
    flags |= kFlagOddValue;
    if (tallies)
      (r.SLOPE > 1 ? tallies->steep : tallies->falling).add([&] {
        return "ARC_ID " + number_in_message(r.ARC_ID) + " SLOPE " + number_in_message(r.SLOPE);
      });
  }
  // The checks above need only the record. Without parameters the flags can hold nothing but
  // kFlagOddValue.
  if (parameters == nullptr) return flags;
  const HabitatParameters& p = *parameters;
  // In this function c serves as an index only after stage_rule has answered something other than
  // kNoSlopeClass; the text for kSlope prints the SLOPE alone.
  const int c = slope_class(p, r.SLOPE);
  const HabitatRecord capacities = reach_capacity(p, r);
  for (int s = 0; s < kStages; ++s) {
    const StageFields& f = kStageFields[s];
    ZeroReason reason = ZeroReason::kNone;
    // Translates the rule that turned the reach away into the reason to flag. reason stays kNone
    // only for an admitted reach whose capacity is above 0.
    switch (stage_rule(p, r, s, c)) {
      case StageRule::kNoSlopeClass:
        reason = ZeroReason::kSlope;
        break;
      case StageRule::kWidth:
        reason = ZeroReason::kWidth;
        break;
      case StageRule::kDepth:
        reason = ZeroReason::kDepth;
        break;
      case StageRule::kD50:
        reason = ZeroReason::kD50;
        break;
      case StageRule::kAdmitted: {
        const double capacity = capacities.*f.capacity;
        if (capacity > 0) {
          if (tallies) ++tallies->admitted[s];
        } else {
          // An admitted reach can still end without capacity. The density is tested first, so a
          // reach with both a weighted density of 0 and a width of 0 counts under kDensity alone.
          reason = p.weighted_density[s][c] == 0 ? ZeroReason::kDensity : ZeroReason::kZeroWidth;
        }
        break;
      }
    }
    if (reason == ZeroReason::kNone) continue;
    flags |= stage_flag(s, reason);
    if (!tallies) continue;
    // Examples::add calls the lambda at once, and only for the first kExamples reaches of this
    // stage and reason. The captures by reference therefore stay valid, and no text is built for
    // the remaining reaches.
    tallies->zero[s][int(reason)].add([&] {
      std::string text = "ARC_ID " + number_in_message(r.ARC_ID);
      const std::string slope = "slope" + std::to_string(c + 1);
      switch (reason) {
        case ZeroReason::kSlope:
          return text + " SLOPE " + number_in_message(r.SLOPE);
        case ZeroReason::kWidth:
          return text + " " + f.width_name + " " + number_in_message(r.*f.width) + " (" + slope +
                 " window " + window(p.min_width[s][c], p.max_width[s][c]) + ")";
        case ZeroReason::kDepth:
          return text + " " + f.depth_name + " " + number_in_message(r.*f.depth) + " (" + slope +
                 " window " + window(p.min_depth[s][c], p.max_depth[s][c]) + ")";
        // The D50 window depends on the stage only, so its text names no slope class, unlike the
        // width and depth windows above.
        case ZeroReason::kD50:
          return text + " D50 " + number_in_message(r.D50) + " (window " +
                 window(p.min_d50[s], p.max_d50[s]) + ")";
        case ZeroReason::kDensity:
          return text + " (" + slope + ")";
        default:
          return text + " " + f.width_name + " 0";
      }
    });
  }
  return flags;
}

void report_tallies(const Tallies& t, bool evaluated, std::size_t reaches, Report& report,
                    std::string& summary) {
  report.add(Level::kWarning,
             "negative widths, depths or D50 in the geomorphology table; reachcap uses them as "
             "they are",
             t.negative, "values");
  report.add(Level::kWarning,
             "SLOPE above 1 (is it in percent or degrees? reachcap expects m/m); such reaches "
             "mostly fall above every slope class",
             t.steep, "reaches");
  report.add(Level::kWarning, "negative SLOPE; reachcap puts such reaches in the first slope class",
             t.falling, "reaches");
  // The findings above rest on the records alone and are given in any case. Without parameters the
  // capacities are unknown, so summary stays as the caller passed it, and check_reachcap tells by
  // its being empty that there is nothing to describe.
  if (!evaluated) return;
  summary = "reaches: " + std::to_string(reaches) + "; capacity above 0:";
  for (int s = 0; s < kStages; ++s) {
    const StageFields& f = kStageFields[s];
    const std::string stage = stage_word(s);
    summary +=
        std::string(s == 0 ? " " : ", ") + f.capacity_name + " " + std::to_string(t.admitted[s]);
    const std::string field = f.capacity_name;
    const std::string writes = "reachcap writes " + field + " 0 for reaches ";
    // This and the following notes are added for every stage without a guard, because a reason
    // that no reach met has empty Examples and yields no finding.
    report.add(Level::kNote, writes + "whose SLOPE is at or above every slope class break",
               t.zero[s][int(ZeroReason::kSlope)], "reaches");
    report.add(Level::kNote,
               writes + "whose " + f.width_name + " lies outside the " + stage +
                   " width window of their slope class",
               t.zero[s][int(ZeroReason::kWidth)], "reaches");
    report.add(Level::kNote,
               writes + "whose " + f.depth_name + " lies outside the " + stage +
                   " depth window of their slope class",
               t.zero[s][int(ZeroReason::kDepth)], "reaches");
    report.add(Level::kNote, writes + "whose D50 lies outside the " + stage + " D50 window",
               t.zero[s][int(ZeroReason::kD50)], "reaches");
    report.add(Level::kNote, writes + "of slope classes whose weighted " + stage + " density is 0",
               t.zero[s][int(ZeroReason::kDensity)], "reaches");
    report.add(Level::kNote, writes + "whose " + f.width_name + " is 0",
               t.zero[s][int(ZeroReason::kZeroWidth)], "reaches");
    // The test of reaches keeps an empty table from being blamed on the parameters: with no reach,
    // admitted is 0 for every stage.
    if (reaches > 0 && t.admitted[s] == 0) {
      report.add(
          Finding{Level::kWarning, "no reach gets a " + field + " above 0" +
                                       (s == HabitatParameters::kSpawner
                                            ? "; a spawnrun run on this habitat ends with no fish"
                                            : "; no " + stage + " can be reared anywhere")});
    }
  }
}

// The -f table: a row per geomorphology record, in table order, written in
// two passes (widths, then rows) so that nothing is kept per reach.
void write_flags(const std::string& path, const InputTable& input, DBFTable& table,
                 const HabitatParameters* parameters) {
  int id_chars = 9;
  // Starts at 1 so that the column has a width even when no row carries a flag.
  std::size_t flag_chars = 1;
  // The flags of the row before. Codes are built only when the flags change from one row to the
  // next, so a table without flags never calls flag_codes in this pass.
  std::uint32_t seen = 0;
  for (int pass = 0; pass < 2; ++pass) {
    RecordReader<GeomorphologyRecord> reader(input, table);
    std::unique_ptr<FlagsTable> flags;
    // Created only in the second pass, because the constructor takes the column widths that the
    // first pass finds.
    if (pass == 1) flags = std::make_unique<FlagsTable>(path, id_chars, int(flag_chars));
    GeomorphologyRecord r;
    for (int32_t i = 0; i < reader.size(); ++i) {
      const std::uint32_t f = reader.read(i, r, reach_label) | evaluate(parameters, r, nullptr);
      if (pass == 1) {
        flags->append(r.ARC_ID, f);
        continue;
      }
      id_chars = id_width(r.ARC_ID, id_chars);
      if (f != seen)
        flag_chars = std::max(flag_chars, std::min<std::size_t>(254, flag_codes(f).size()));
      seen = f;
    }
    // In the first pass flags is null. In the second, commit comes after the last append, so an
    // exception on the way leaves the table uncommitted.
    if (flags) flags->commit();
  }
}

}  // namespace

// Findings pile up in one report, and a fault in the parameters does not end the check: the
// geomorphology table is still read, with parameters null. Only a geomorphology table that cannot
// be opened or lacks its fields returns early, with the findings made until then.
Report check_reachcap(const CommandLine& line, const std::string& flags_path) {
  Report report;
  std::vector<InputTable> parameter_tables;
  for (const std::string& path : line.values("-p")) {
    parameter_tables.push_back(InputTable{"-p", path, kProgram});
  }
  const InputTable input{"-i", line.first("-i"), kProgram};

  const std::vector<TablePath> inputs = table_paths(line, kReachcapTables.inputs);
  const std::vector<TablePath> results = table_paths(line, kReachcapTables.results);
  check_results(kProgram, inputs, results, report);
  // Without a flags path, flags_path_allowed is not called and adds no finding. The path is judged
  // here, before the tables are read, but the table is written last.
  const bool write = !flags_path.empty() && flags_path_allowed(flags_path, inputs, results, report);

  bool complete = false;
  const ParameterSet set =
      check_parameter_tables(parameter_tables, habitat_parameter_list(), report, complete);
  std::unique_ptr<HabitatParameters> parameters;
  // check_habitat_values gets every name without catching a missing one, so it must not run on an
  // incomplete set.
  if (complete) {
    check_habitat_values(set, report);
    parameters = std::make_unique<HabitatParameters>(set);
  }

  std::unique_ptr<DBFTable> table = open_input(input, report);
  if (!table || !check_fields(input, *table, RecordSchema::of<GeomorphologyRecord>(), report)) {
    return report;
  }
  report.describe(input.name() + ": " + std::to_string(table->record_count()) + " records");
  Tallies tallies;
  {
    RecordReader<GeomorphologyRecord> reader(input, *table);
    GeomorphologyRecord r;
    for (int32_t i = 0; i < reader.size(); ++i) {
      reader.read(i, r, reach_label);
      evaluate(parameters.get(), r, &tallies);
    }
    reader.report(report);
  }
  std::string summary;
  report_tallies(tallies, parameters != nullptr, std::size_t(table->record_count()), report,
                 summary);
  if (!summary.empty()) report.describe(summary);

  if (write) {
    write_flags_table(
        flags_path, [&] { write_flags(flags_path, input, *table, parameters.get()); }, report);
  }
  return report;
}
