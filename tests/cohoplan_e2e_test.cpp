// cohoplan value run as a program on the example basin, against reachcap and
// spawnrun run as programs on the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/number_text.h"
#include "tests/e2e_support.h"

namespace {

const std::string kExamples = COHO_SOURCE_DIR "/examples/";

// A table's fields and its records as field texts.
struct TableText {
  std::vector<DBFFieldDesc> fields;
  std::vector<Row> rows;

  int field(const std::string& name) const {
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f].name == name) return int(f);
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  double number(std::size_t row, const std::string& name) const {
    const std::string& text = rows[row][std::size_t(field(name))];
    return read_number(text.data(), text.size());
  }
};

TableText read_text(const std::string& path) {
  DBFTable table(path, read_only);
  TableText t{table.fields(), {}};
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* record = cursor.record();
    Row row;
    std::size_t offset = 1;
    for (const DBFFieldDesc& f : t.fields) {
      row.emplace_back(record + offset, std::size_t(f.width));
      offset += std::size_t(f.width);
    }
    t.rows.push_back(row);
  }
  return t;
}

class CohoplanValue : public ::testing::Test {
 protected:
  void SetUp() override {
    habitat = dir.path() + "/habitat.dbf";
    ASSERT_EQ(run(REACHCAP_PATH,
                  {"-i", kExamples + "geomorphology.dbf", "-p", kExamples + "habitat_params.dbf",
                   "-o", habitat},
                  dir.path())
                  .status,
              0);
  }

  RunResult plan(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"value", "-t", kExamples + "topology.dbf",   "-i",
                                     habitat, "-p", kExamples + "coho_params.dbf"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(COHOPLAN_PATH, args, dir.path());
  }

  RunResult spawnrun(const std::vector<std::string>& params) {
    std::vector<std::string> args = {
        "-t", kExamples + "topology.dbf",     "-i", habitat,
        "-o", dir.path() + "/population.dbf", "-s", dir.path() + "/cycles.dbf"};
    for (const std::string& p : params) args.insert(args.end(), {"-p", p});
    return run(SPAWNRUN_PATH, args, dir.path());
  }

  ScratchDir dir;
  std::string habitat;
};

// J is the mean of the ten rows 10 to 19 of spawnrun's cycle table, to the
// table's printed digits, for the default objective and for -y; the values
// table has one row per arc in spawnrun's per-arc order with its keys'
// texts; nothing is printed.
TEST_F(CohoplanValue, JIsTheMeanOfSpawnrunsCycleTable) {
  ASSERT_EQ(spawnrun({kExamples + "coho_params.dbf"}).status, 0);
  const TableText cycles = read_text(dir.path() + "/cycles.dbf");
  const TableText population = read_text(dir.path() + "/population.dbf");
  for (const std::string objective : {"SPAWNER", "FRY", "JUVENILE"}) {
    SCOPED_TRACE(objective);
    std::vector<std::string> extra = {"-o", dir.path() + "/values.dbf", "-s",
                                      dir.path() + "/summary.dbf"};
    if (objective != "SPAWNER") extra.insert(extra.end(), {"-y", objective});
    const RunResult r = plan(extra);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    double mean = 0;
    for (std::size_t row = 10; row < 20; ++row) mean += cycles.number(row, objective);
    mean /= 10;
    const TableText summary = read_text(dir.path() + "/summary.dbf");
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0][0], objective + std::string(10 - objective.size(), ' '));
    // Each row is rounded to two decimals, so their mean is within 0.005.
    EXPECT_NEAR(summary.number(0, "J"), mean, 0.005);

    const TableText values = read_text(dir.path() + "/values.dbf");
    ASSERT_EQ(values.rows.size(), population.rows.size());
    for (std::size_t i = 0; i < values.rows.size(); ++i) {
      ASSERT_EQ(values.rows[i][0], population.rows[i][0]) << i;  // ARC_ID
      ASSERT_EQ(values.rows[i][1], population.rows[i][1]) << i;  // LENGTH
    }
    // The summary's elasticities are the sums of the rows'.
    for (const std::string field : {"E_SPAWNER", "E_EGG", "E_SUMMER", "E_WINTER"}) {
      double sum = 0;
      for (std::size_t i = 0; i < values.rows.size(); ++i) sum += values.number(i, field);
      EXPECT_NEAR(summary.number(0, field), sum, 1e-9 * std::fabs(sum) + 1e-12) << field;
    }
  }
}

// The sum rule through the real model: Σ D_field × field over the arcs is
// the derivative of spawnrun's J when the field is scaled in every arc of
// the habitat table at once (a central difference of 1 % either way).
TEST_F(CohoplanValue, SumRuleHoldsForSpawnrunOnScaledHabitatTables) {
  ASSERT_EQ(plan({"-o", dir.path() + "/values.dbf"}).status, 0);
  const TableText values = read_text(dir.path() + "/values.dbf");
  const TableText rows = read_text(habitat);
  const std::string fields[][2] = {
      {"SPAWNER_KL", "D_SPAWNER"}, {"SUMMER0_KL", "D_SUMMER"}, {"WINTER0_KL", "D_WINTER"}};
  for (const auto& [field, derivative] : fields) {
    SCOPED_TRACE(field);
    const int id = rows.field("ARC_ID"), f = rows.field(field);
    const DBFFieldDesc& desc = rows.fields[std::size_t(f)];
    // The habitat table with the field scaled, its texts in the field's own
    // width and decimals; and Σ D × x by arc.
    double sum = 0;
    for (std::size_t i = 0; i < values.rows.size(); ++i) {
      for (const Row& row : rows.rows) {
        const std::string& key = row[std::size_t(id)];
        if (read_number(key.data(), key.size()) != values.number(i, "ARC_ID")) continue;
        const std::string& text = row[std::size_t(f)];
        sum += values.number(i, derivative) * read_number(text.data(), text.size());
        break;
      }
    }
    auto J_scaled = [&](double factor) {
      std::vector<Row> edited = rows.rows;
      for (Row& row : edited) {
        std::string& text = row[std::size_t(f)];
        const double x = read_number(text.data(), text.size()) * factor;
        format_number(x, 'N', desc.width, desc.decimals, text.data());
      }
      const std::string path = dir.path() + "/scaled.dbf";
      write_table(path, rows.fields, edited);
      const RunResult r =
          run(SPAWNRUN_PATH,
              {"-t", kExamples + "topology.dbf", "-i", path, "-o", dir.path() + "/population.dbf",
               "-s", dir.path() + "/cycles.dbf", "-p", kExamples + "coho_params.dbf"},
              dir.path());
      EXPECT_EQ(r.status, 0) << r.err;
      const TableText cycles = read_text(dir.path() + "/cycles.dbf");
      double mean = 0;
      for (std::size_t row = 10; row < 20; ++row) mean += cycles.number(row, "SPAWNER");
      return mean / 10;
    };
    const double central = (J_scaled(1.01) - J_scaled(0.99)) / 0.02;
    EXPECT_NEAR(sum, central, 0.01 * std::fabs(sum) + 1);
  }
}

// Inputs are refused as spawnrun refuses them, with its messages after
// "cohoplan: "; a failed run leaves an earlier result as it was.
TEST_F(CohoplanValue, InputsRefusedWithSpawnrunsMessages) {
  const std::string values = dir.path() + "/values.dbf";
  ASSERT_EQ(plan({"-o", values}).status, 0);
  const std::string before = read_file(values);

  const std::string missing = dir.path() + "/no_ocean.dbf";
  write_parameters(missing, {{"fraction_female", "0.5"}});
  const std::string bad_form = dir.path() + "/bad_form.dbf";
  write_parameters(bad_form, {{"winter_sp_form", "7"}});
  struct Case {
    std::vector<std::string> params;
    std::string topology;
  };
  const Case cases[] = {
      {{missing}, kExamples + "topology.dbf"},
      {{bad_form, kExamples + "coho_params.dbf"}, kExamples + "topology.dbf"},
      {{kExamples + "coho_params.dbf"}, dir.path() + "/none.dbf"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sp = {
        "-t", c.topology, "-i", habitat, "-o", dir.path() + "/p.dbf", "-s", dir.path() + "/c.dbf"};
    std::vector<std::string> cp = {"value", "-t", c.topology, "-i", habitat, "-o", values};
    for (const std::string& p : c.params)
      sp.insert(sp.end(), {"-p", p}), cp.insert(cp.end(), {"-p", p});
    const RunResult s = run(SPAWNRUN_PATH, sp, dir.path());
    const RunResult r = run(COHOPLAN_PATH, cp, dir.path());
    ASSERT_NE(s.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Every line of spawnrun's message, prefixed.
    std::string prefixed;
    std::size_t start = 0;
    while (start < s.err.size()) {
      const std::size_t end = s.err.find('\n', start);
      prefixed += "cohoplan: " + s.err.substr(start, end - start + 1);
      start = end + 1;
    }
    EXPECT_EQ(r.err, prefixed);
    EXPECT_EQ(read_file(values), before);
  }
}

// The same-file guard covers -o and -s: a result naming an input or the
// other result is refused before anything is read or written.
TEST_F(CohoplanValue, ResultsNamingAnInputOrEachOtherAreRefused) {
  const std::string habitat_before = read_file(habitat);
  const std::string values = dir.path() + "/values.dbf";
  const std::vector<std::vector<std::string>> cases = {
      {"-o", habitat},
      {"-o", values, "-s", habitat},
      {"-o", values, "-s", values},
      {"-o", values, "-s", kExamples + "coho_params.dbf"},
  };
  for (const auto& extra : cases) {
    const RunResult r = plan(extra);
    EXPECT_EQ(r.status, 1) << extra[1];
    EXPECT_NE(r.err.find("cohoplan: result table"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(values));
  }
  EXPECT_EQ(read_file(habitat), habitat_before);
}

// A population still growing at cycle 19 is reported as cohoreport and
// cohosweep report it, and the values are written all the same.
TEST_F(CohoplanValue, GrowingPopulationIsReported) {
  const std::string slow = dir.path() + "/slow.dbf", values = dir.path() + "/values.dbf";
  write_parameters(slow, {{"ocean_survival", "0.01"}});
  const RunResult r = run(COHOPLAN_PATH,
                          {"value", "-t", kExamples + "topology.dbf", "-i", habitat, "-p", slow,
                           "-p", kExamples + "coho_params.dbf", "-o", values},
                          dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("cohoplan: warning: the population is still growing at cycle 19: ", 0), 0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_TRUE(file_exists(values));
}

// cohoreport -v puts the values on the page's map and into the GeoPackage's
// per-arc fields; a values table of another basin is refused.
TEST_F(CohoplanValue, CohoreportShowsTheValues) {
  const std::string values = dir.path() + "/values.dbf";
  ASSERT_EQ(plan({"-o", values}).status, 0);
  ASSERT_EQ(spawnrun({kExamples + "coho_params.dbf"}).status, 0);
  const std::string page = dir.path() + "/report.html";
  auto report = [&](const std::string& values_path) {
    return run(COHOREPORT_PATH,
               {"-s", dir.path() + "/cycles.dbf", "-o", dir.path() + "/population.dbf", "-t",
                kExamples + "topology.dbf", "-v", values_path, "-r", page},
               dir.path());
  };
  const RunResult r = report(values);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = read_file(page);
  for (const char* field : {"\"D_WINTER\"", "\"E_SUMMER\"", "\"D_SPAWNER\"", "values-box"})
    EXPECT_NE(html.find(field), std::string::npos) << field;

  // The values of a two-arc basin that shares no ARC_ID with the example.
  const std::string other = dir.path() + "/other.dbf";
  write_table(other, {{"ARC_ID", 'N', 9, 0}, {"D_WINTER", 'F', 20, 13}},
              {{"-1", "1.0E+000"}, {"-2", "2.0E+000"}});
  const std::string before = read_file(page);
  const RunResult refused = report(other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("have no row in the values table"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(page), before);
}

// A command line without the mode, with an unknown mode or with a -y that
// names no total does not fit: 255, the reason and the usage line.
TEST_F(CohoplanValue, CommandLinesThatDoNotFit) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"spawn", "-t", "a"},
      {"value", "-t", "a", "-i", "b", "-p", "c", "-o", "d", "-y", "spawner"},
      {"value", "-t", "a", "-i", "b", "-p", "c"},
  };
  for (const auto& args : cases) {
    const RunResult r = run(COHOPLAN_PATH, args, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" value\n\t-t <topology dbf>"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("see cohoplan --help"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir.path() + "/d"));
  }
  const RunResult help = run(COHOPLAN_PATH, {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("LIMIT"), std::string::npos);
}

}  // namespace
