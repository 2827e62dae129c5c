// Our tables against the GIS and spreadsheet tools modellers use: every
// result table is read by ogrinfo (GDAL), dbfread and pyshp with the
// values, names, types, widths and decimals we wrote; input tables written
// by ogr2ogr, python dbf (dBase III and
// Visual FoxPro) and pyshp give the programs exactly the results that the
// same values written by our own library give. The tools are looked up on
// PATH and /usr/bin/python3; a missing one skips its tests, or fails them
// when COHO_REQUIRE_PEERS=1 (as in CI).
//
// The header variants those writers produce are also built here by mutating
// our own tables, so that they stay covered whatever the tools' versions do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "dbf/dbf_cursor.h"
#include "dbf/test_header_bytes.h"
#include "tests/e2e_support.h"
#include "tests/model_tables.h"

namespace {

bool peers_required() {
  const char* value = std::getenv("COHO_REQUIRE_PEERS");
  return value != nullptr && std::string(value) == "1";
}

bool shell_succeeds(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool on_path(const std::string& tool) { return shell_succeeds("command -v " + tool); }

bool python_has(const std::string& module) {
  return shell_succeeds("/usr/bin/python3 -c 'import " + module + "'");
}

// Skips the test when a peer tool is missing, or fails it when peers are
// required.
#define NEED_PEER(available, what)                                                    \
  do {                                                                                \
    if (!(available)) {                                                               \
      if (peers_required()) FAIL() << what << " is missing and COHO_REQUIRE_PEERS=1"; \
      GTEST_SKIP() << what << " is not installed";                                    \
    }                                                                                 \
  } while (0)

// Runs argv (argv[0] looked up on PATH) in folder cwd.
RunResult tool(const std::string& cwd, const std::vector<std::string>& argv) {
  std::vector<std::string> args = {"-c", "exec \"$@\"", "sh"};
  args.insert(args.end(), argv.begin(), argv.end());
  return run("/bin/sh", args, cwd);
}

RunResult python(const std::string& cwd, const std::string& script,
                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return tool(cwd, argv);
}

// A tool's run must succeed without a word on standard error.
void expect_clean(const RunResult& r, const std::string& what) {
  EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
  EXPECT_EQ(r.err, "") << what;
  EXPECT_EQ(r.out.find("Warning"), std::string::npos) << what << "\n" << r.out;
}

std::string trim_right(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

std::string trim(const std::string& s) {
  const std::string t = trim_right(s);
  return t.substr(std::min(t.size(), t.find_first_not_of(' ')));
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!s.empty() && s.back() == by) parts.push_back("");
  return parts;
}

// ---------------------------------------------------------------------------
// Our result tables read by the peers.

// A table as a reader sees it: fields, and each record's values as texts.
struct TableView {
  std::vector<DBFFieldDesc> fields;
  std::vector<std::vector<std::string>> rows;
};

// The table as our library holds it: the raw field texts.
TableView our_view(const std::string& path) {
  TableView view;
  DBFTable table(path, read_only);
  view.fields = table.fields();
  DBFCursor cursor(table, 0);
  for (int32_t i = 0; i < table.record_count(); ++i) {
    cursor.seek(i);
    const char* bytes = cursor.record();
    std::vector<std::string> row;
    int offset = 1;
    for (const DBFFieldDesc& f : view.fields) {
      row.emplace_back(bytes + offset, size_t(f.width));
      offset += f.width;
    }
    view.rows.push_back(row);
  }
  return view;
}

// The whole of text as a number, or nothing.
bool whole_number(const std::string& text, double& value) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  return *end == '\0';
}

// The peer's view holds our names, type letters, widths, decimals and values:
// texts without their trailing blanks, numbers equal as numbers.
void expect_same_view(const TableView& ours, const TableView& seen) {
  ASSERT_EQ(seen.fields.size(), ours.fields.size());
  for (size_t i = 0; i < ours.fields.size(); ++i) {
    SCOPED_TRACE(ours.fields[i].name);
    EXPECT_EQ(seen.fields[i].name, ours.fields[i].name);
    EXPECT_EQ(seen.fields[i].type, ours.fields[i].type);
    EXPECT_EQ(seen.fields[i].width, ours.fields[i].width);
    EXPECT_EQ(seen.fields[i].decimals, ours.fields[i].decimals);
  }
  ASSERT_EQ(seen.rows.size(), ours.rows.size());
  for (size_t r = 0; r < ours.rows.size(); ++r) {
    ASSERT_EQ(seen.rows[r].size(), ours.fields.size()) << "record " << r;
    for (size_t i = 0; i < ours.fields.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(r) + " " + ours.fields[i].name);
      const std::string& wrote = ours.rows[r][i];
      if (ours.fields[i].type == 'C') {
        EXPECT_EQ(seen.rows[r][i], trim_right(wrote));
        continue;
      }
      double expected = 0, got = 0;
      ASSERT_TRUE(whole_number(wrote, expected)) << "[" << wrote << "]";
      ASSERT_TRUE(whole_number(seen.rows[r][i], got)) << "[" << seen.rows[r][i] << "]";
      EXPECT_EQ(got, expected) << "[" << wrote << "] read as [" << seen.rows[r][i] << "]";
    }
  }
}

// Lines "F<TAB>name<TAB>type<TAB>width<TAB>decimals" and "R<TAB>value...",
// as the python readers below print them.
TableView parse_tabbed(const std::string& out) {
  TableView view;
  for (const std::string& line : split(out, '\n')) {
    std::vector<std::string> parts = split(line, '\t');
    if (parts.size() == 5 && parts[0] == "F")
      view.fields.push_back({parts[1], parts[2][0], std::stoi(parts[3]), std::stoi(parts[4])});
    else if (!parts.empty() && parts[0] == "R")
      view.rows.emplace_back(parts.begin() + 1, parts.end());
  }
  return view;
}

const char kDbfreadDump[] = R"(
import sys, dbfread
table = dbfread.DBF(sys.argv[1], load=False)
for f in table.fields:
    print('F', f.name, f.type, f.length, f.decimal_count, sep='\t')
for record in table:
    print('R', *[repr(v) if isinstance(v, float) else str(v) for v in record.values()], sep='\t')
)";

const char kPyshpDump[] = R"(
import sys, shapefile
with open(sys.argv[1], 'rb') as dbf, shapefile.Reader(dbf=dbf) as table:
    for name, kind, width, decimals in table.fields[1:]:
        print('F', name, kind, width, decimals, sep='\t')
    for record in table.iterRecords():
        print('R', *[repr(v) if isinstance(v, float) else str(v) for v in record], sep='\t')
)";

// A word of letters, digits and underscores at text[at...]; its end, or
// at itself when there is none.
size_t word_end(const std::string& text, size_t at) {
  while (at < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
    ++at;
  return at;
}

// Digits at text[at...]; their end, or at itself when there are none.
size_t digits_end(const std::string& text, size_t at) {
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// ogrinfo -al: field lines "NAME: Real (13.5)" before the features, then per
// feature "OGRFeature(layer):i" and lines "  NAME (Real) = value".
TableView parse_ogrinfo(const std::string& out) {
  const std::map<std::string, char> letters = {
      {"String", 'C'}, {"Integer", 'N'}, {"Integer64", 'N'}, {"Real", 'N'}, {"Date", 'D'}};
  TableView view;
  std::map<std::string, size_t> column;
  for (const std::string& line : split(out, '\n')) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      view.rows.emplace_back(view.fields.size());
    } else if (view.rows.empty()) {
      // NAME: TYPE (W.D)
      const size_t name = word_end(line, 0);
      if (name == 0 || line.compare(name, 2, ": ") != 0) continue;
      const size_t type = word_end(line, name + 2);
      if (type == name + 2 || line.compare(type, 2, " (") != 0) continue;
      const size_t width = digits_end(line, type + 2);
      if (width == type + 2 || width >= line.size() || line[width] != '.') continue;
      const size_t decimals = digits_end(line, width + 1);
      if (decimals == width + 1 || line.compare(decimals, std::string::npos, ")") != 0) continue;
      const std::string field_name = line.substr(0, name);
      column[field_name] = view.fields.size();
      auto letter = letters.find(line.substr(name + 2, type - name - 2));
      view.fields.push_back({field_name, letter == letters.end() ? '?' : letter->second,
                             std::stoi(line.substr(type + 2, width - type - 2)),
                             std::stoi(line.substr(width + 1, decimals - width - 1))});
    } else if (line.rfind("  ", 0) == 0) {
      //   NAME (TYPE) = value
      const size_t name = word_end(line, 2);
      if (name == 2 || line.compare(name, 2, " (") != 0) continue;
      const size_t type = word_end(line, name + 2);
      if (type == name + 2 || line.compare(type, 4, ") = ") != 0) continue;
      const auto c = column.find(line.substr(2, name - 2));
      if (c != column.end()) view.rows.back()[c->second] = line.substr(type + 4);
    }
  }
  return view;
}

struct Reader {
  const char* name;
  std::function<bool()> available;
  std::function<RunResult(const std::string& dir, const std::string& file)> read;
  std::function<TableView(const std::string& out)> parse;
};

void PrintTo(const Reader& reader, std::ostream* os) { *os << reader.name; }

const Reader kReaders[] = {
    {"ogrinfo", [] { return on_path("ogrinfo"); },
     [](const std::string& dir, const std::string& file) {
       return tool(dir, {"ogrinfo", "-ro", "-al", file});
     },
     parse_ogrinfo},
    {"dbfread", [] { return python_has("dbfread"); },
     [](const std::string& dir, const std::string& file) {
       return python(dir, kDbfreadDump, {file});
     },
     parse_tabbed},
    {"pyshp", [] { return python_has("shapefile"); },
     [](const std::string& dir, const std::string& file) {
       return python(dir, kPyshpDump, {file});
     },
     parse_tabbed},
};

// layout with its first field, ARC_ID, width wide.
std::vector<DBFFieldDesc> with_arc_id_width(std::vector<DBFFieldDesc> layout, int width) {
  layout.at(0).width = width;
  return layout;
}

// Our result tables, made once: both of spawnrun's, reachcap's habitat table
// with records and without, both per-arc tables with 14-digit identifiers, and
// a parameter table with a text field.
class OurTablesReadByPeer : public ::testing::TestWithParam<Reader> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    const ScratchDir& d = *dir_;
    write_layout(d / "topo.dbf", topology_table());
    write_layout(d / "cap.dbf", capacity_table());
    write_layout(d / "pop.params.dbf", population_parameter_table());
    write_layout(d / "geo.dbf", geomorphology_table());
    write_layout(d / "geo0.dbf", {geomorphology_table().fields, {}});
    write_layout(d / "hab.params.dbf", habitat_parameter_table());
    write_parameters(d / "text.dbf", {{"fraction_female", "0.5"},
                                      {"name with inner blanks", "-12.25"},
                                      {std::string(40, 'n'), "123456789.12345678"},
                                      {"x", "0"}});
    // Identifiers of national hydrography, 14 digits: wider result fields.
    write_layout(d / "wide_topo.dbf", raised_keys(topology_table(), 55000100000000));
    write_layout(d / "wide_cap.dbf", raised_keys(capacity_table(), 55000100000000));
    write_layout(d / "wide_geo.dbf", raised_keys(geomorphology_table(), 55000100000000));
    runs_ = {
        run(SPAWNRUN_PATH,
            {"-t", "topo.dbf", "-i", "cap.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
             "pop.params.dbf"},
            d.path()),
        run(SPAWNRUN_PATH,
            {"-t", "wide_topo.dbf", "-i", "wide_cap.dbf", "-o", "wide_pop.dbf", "-s",
             "wide_cycles.dbf", "-p", "pop.params.dbf"},
            d.path()),
        run(REACHCAP_PATH, {"-i", "wide_geo.dbf", "-o", "wide_hab.dbf", "-p", "hab.params.dbf"},
            d.path()),
        run(REACHCAP_PATH, {"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"}, d.path()),
        run(REACHCAP_PATH, {"-i", "geo0.dbf", "-o", "hab0.dbf", "-p", "hab.params.dbf"}, d.path())};
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static ScratchDir* dir_;
  static std::vector<RunResult> runs_;
};

ScratchDir* OurTablesReadByPeer::dir_ = nullptr;
std::vector<RunResult> OurTablesReadByPeer::runs_;

TEST_P(OurTablesReadByPeer, SameValuesNamesTypesWidthsAndDecimals) {
  const Reader& reader = GetParam();
  NEED_PEER(reader.available(), reader.name);
  for (const RunResult& r : runs_) ASSERT_EQ(r.status, 0) << r.err;

  const struct {
    const char* file;
    std::vector<DBFFieldDesc> layout;  // what the program declares; none for text.dbf
  } tables[] = {{"pop.dbf", population_layout()},
                {"cycles.dbf", cycle_layout()},
                {"hab.dbf", habitat_layout()},
                {"hab0.dbf", habitat_layout()},  // no records, no end marker
                {"wide_pop.dbf", with_arc_id_width(population_layout(), 14)},
                {"wide_hab.dbf", with_arc_id_width(habitat_layout(), 14)},
                {"text.dbf", {}}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.file);
    const TableView ours = our_view(*dir_ / t.file);
    if (!t.layout.empty()) {
      ASSERT_EQ(ours.fields.size(), t.layout.size());
      for (size_t i = 0; i < ours.fields.size(); ++i) {
        EXPECT_EQ(ours.fields[i].name, t.layout[i].name);
        EXPECT_EQ(ours.fields[i].type, t.layout[i].type);
        EXPECT_EQ(ours.fields[i].width, t.layout[i].width);
        EXPECT_EQ(ours.fields[i].decimals, t.layout[i].decimals);
      }
    }
    const RunResult r = reader.read(dir_->path(), t.file);
    expect_clean(r, reader.name);
    expect_same_view(ours, reader.parse(r.out));
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, OurTablesReadByPeer, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Input tables written by the peers.

// Python writers: a layout file (first line the fields "NAME,C,40,0;...", then
// one line per record, values separated by tabs) turned into a table by
// python dbf (argv[1] 'db3', 'vfp' or 'clp') or pyshp ('pyshp').
const char kPythonWriter[] = R"(
import sys, datetime
flavor, layout, out = sys.argv[1:4]
with open(layout, encoding='ascii') as f:
    lines = f.read().split('\n')
fields = [(n, t, int(w), int(d)) for n, t, w, d in (f.split(',') for f in lines[0].split(';'))]
rows = [line.split('\t') for line in lines[1:] if line]

def value(field, text):
    name, kind, width, decimals = field
    if kind == 'C':
        return text
    if kind == 'D':
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:])) if text else None
    if kind == 'L':
        return text == 'T'
    if text == '':
        return None
    return int(text) if kind == 'N' and decimals == 0 else float(text)

records = [tuple(value(f, v) for f, v in zip(fields, row)) for row in rows]
if flavor == 'pyshp':
    import shapefile
    with shapefile.Writer(dbf=out) as w:
        for name, kind, width, decimals in fields:
            w.field(name, kind, width, decimals)
        for r in records:
            w.record(*r)
else:
    import dbf
    def declared(name, kind, width, decimals):
        if kind in 'DL':
            return '%s %s' % (name, kind)
        if kind == 'C':
            return '%s C(%d)' % (name, width)
        return '%s %s(%d,%d)' % (name, kind, width, decimals)
    table = dbf.Table(out, '; '.join(declared(*f) for f in fields), dbf_type=flavor,
                      codepage='cp1252')
    table.open(dbf.READ_WRITE)
    for r in records:
        table.append(r)
    table.close()
)";

// The table as a writer that knows only some field types gets it: other
// extra fields dropped, F fields declared as N.
TableLayout restricted(const TableLayout& layout, const std::string& types) {
  TableLayout out{{}, std::vector<Row>(layout.rows.size())};
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    DBFFieldDesc f = layout.fields[i];
    if (f.type == 'F' && types.find('F') == std::string::npos) f.type = 'N';
    if (types.find(f.type) == std::string::npos) continue;
    out.fields.push_back(f);
    for (size_t r = 0; r < layout.rows.size(); ++r) out.rows[r].push_back(layout.rows[r][i]);
  }
  return out;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// ogr2ogr from a CSV whose .csvt gives each column's type, width and
// decimals.
RunResult write_with_ogr2ogr(const ScratchDir& dir, const std::string& name,
                             const TableLayout& full) {
  const TableLayout layout = restricted(full, "CNFD");
  std::string csv, csvt;
  for (const DBFFieldDesc& f : layout.fields) {
    csv += (csv.empty() ? "" : ",") + f.name;
    std::string type = f.type == 'C'     ? "String(" + std::to_string(f.width) + ")"
                       : f.type == 'D'   ? "Date"
                       : f.decimals == 0 ? "Integer(" + std::to_string(f.width) + ")"
                                         : "Real(" + std::to_string(f.width) + "." +
                                               std::to_string(f.decimals) + ")";
    csvt += (csvt.empty() ? "\"" : ",\"") + type + "\"";
  }
  csv += "\n";
  for (const Row& row : layout.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      std::string v = row[i];
      if (layout.fields[i].type == 'D' && !v.empty())
        v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
      csv += (i ? ",\"" : "\"") + v + "\"";
    }
    csv += "\n";
  }
  write_text(dir / (name + ".csv"), csv);
  write_text(dir / (name + ".csvt"), csvt + "\n");
  return tool(dir.path(), {"ogr2ogr", "-f", "ESRI Shapefile", name + ".dbf", name + ".csv"});
}

RunResult write_with_python(const ScratchDir& dir, const std::string& name,
                            const TableLayout& layout, const std::string& flavor) {
  std::string text;
  for (const DBFFieldDesc& f : layout.fields)
    text += (text.empty() ? "" : ";") + f.name + "," + f.type + "," + std::to_string(f.width) +
            "," + std::to_string(f.decimals);
  text += "\n";
  for (const Row& row : layout.rows) {
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
    text += "\n";
  }
  write_text(dir / (name + ".layout"), text);
  return python(dir.path(), kPythonWriter, {flavor, name + ".layout", name + ".dbf"});
}

// The layout with every text field 300 wide, as Clipper tables of long notes
// have them: the high byte of the width goes into the decimal count byte.
TableLayout with_wide_text(const TableLayout& layout) {
  TableLayout wide = restricted(layout, "CNDL");
  for (DBFFieldDesc& f : wide.fields)
    if (f.type == 'C') f.width = 300;
  return wide;
}

struct Writer {
  const char* name;
  std::function<bool()> available;
  std::function<RunResult(const ScratchDir&, const std::string& name, const TableLayout&)> write;
  bool pads_header;  // records start well after the terminator
};

void PrintTo(const Writer& writer, std::ostream* os) { *os << writer.name; }

const Writer kWriters[] = {
    {"ogr2ogr", [] { return on_path("ogr2ogr"); }, write_with_ogr2ogr, false},
    {"python_dbf_dBase_III", [] { return python_has("dbf"); },
     [](const ScratchDir& d, const std::string& n, const TableLayout& s) {
       return write_with_python(d, n, s, "db3");
     },
     false},
    {"python_dbf_Visual_FoxPro", [] { return python_has("dbf"); },
     [](const ScratchDir& d, const std::string& n, const TableLayout& s) {
       return write_with_python(d, n, s, "vfp");
     },
     true},
    {"python_dbf_Clipper_wide_text", [] { return python_has("dbf"); },
     [](const ScratchDir& d, const std::string& n, const TableLayout& s) {
       return write_with_python(d, n, with_wide_text(s), "clp");
     },
     false},
    {"pyshp", [] { return python_has("shapefile"); },
     [](const ScratchDir& d, const std::string& n, const TableLayout& s) {
       return write_with_python(d, n, s, "pyshp");
     },
     false},
};

// The input tables of both programs, each handed to write with its file name
// without ".dbf".
void write_inputs(const std::function<void(const std::string& name, const TableLayout&)>& write) {
  write("topo", topology_table());
  write("cap", capacity_table());
  write("pop.params", population_parameter_table());
  write("geo", geomorphology_table());
  write("geo0", {geomorphology_table().fields, {}});
  write("hab.params", habitat_parameter_table());
}

// Runs both programs on the inputs in dir; returns the result tables' bytes
// without their dates, by file name.
std::map<std::string, std::string> results(const ScratchDir& dir) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {SPAWNRUN_PATH,
       {"-t", "topo.dbf", "-i", "cap.dbf", "-o", "pop.dbf", "-s", "cycles.dbf", "-p",
        "pop.params.dbf"}},
      {REACHCAP_PATH, {"-i", "geo.dbf", "-o", "hab.dbf", "-p", "hab.params.dbf"}},
      {REACHCAP_PATH, {"-i", "geo0.dbf", "-o", "hab0.dbf", "-p", "hab.params.dbf"}}};
  for (const auto& [program, args] : runs) {
    const RunResult r = run(program, args, dir.path());
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
    EXPECT_EQ(r.err, "") << program;
  }
  std::map<std::string, std::string> bytes;
  for (const char* file : {"pop.dbf", "cycles.dbf", "hab.dbf", "hab0.dbf"})
    bytes[file] = read_table_undated(dir / file);
  return bytes;
}

class PeerWrittenInputs : public ::testing::TestWithParam<Writer> {};

TEST_P(PeerWrittenInputs, GiveTheResultsOfOurOwnTables) {
  const Writer& writer = GetParam();
  NEED_PEER(writer.available(), writer.name);

  ScratchDir ours;
  write_inputs([&](const std::string& name, const TableLayout& layout) {
    write_layout(ours / (name + ".dbf"), layout);
  });
  const std::map<std::string, std::string> expected = results(ours);
  // The reference run did compute something (values of the e2e tests).
  ASSERT_NE(expected.at("pop.dbf").find("       .45068"), std::string::npos);
  ASSERT_NE(expected.at("hab.dbf").find("      4.50000"), std::string::npos);

  ScratchDir theirs;
  write_inputs([&](const std::string& name, const TableLayout& layout) {
    SCOPED_TRACE(name);
    expect_clean(writer.write(theirs, name, layout), writer.name);
  });
  if (HasFailure()) return;
  if (writer.pads_header) {
    const std::string topo = read_file(theirs / "topo.dbf");
    ASSERT_GE(topo.size(), 12u);
    EXPECT_GT(dbf_bytes::header_length(topo),
              dbf_bytes::header_length_for(topology_table().fields.size()));
  }
  const std::map<std::string, std::string> got = results(theirs);
  for (const auto& [file, bytes] : expected) EXPECT_EQ(got.at(file), bytes) << file;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerWrittenInputs, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// What those writers put in a header, made from our own tables.

// Inserts bytes between the terminator and record 0 and moves the header
// length past them.
void pad_header(std::string& f, const std::string& bytes) {
  const size_t header_length = dbf_bytes::header_length(f);
  f.insert(header_length, bytes);
  dbf_bytes::set_header_length(f, uint32_t(header_length + bytes.size()));
}

// Widens text field index of a table to width bytes (above 255) as Clipper
// and FoxPro write it: the low byte in the width, the high byte in the
// decimal count, the record length counting both. Values keep their text.
void widen_text_field(std::string& f, size_t index, unsigned width) {
  const size_t header_length = dbf_bytes::header_length(f);
  const size_t record_length = dbf_bytes::record_length(f);
  const size_t count = dbf_bytes::record_count(f);
  size_t offset = 1;
  for (size_t i = 0; i < index; ++i) offset += dbf_bytes::field_width(f, i);
  const size_t descriptor = dbf_bytes::descriptor_at(index);
  const unsigned old_width = dbf_bytes::field_width(f, index);
  std::string records;
  for (size_t r = 0; r < count; ++r) {
    std::string record = f.substr(dbf_bytes::record_at(f, r), record_length);
    record.insert(offset + old_width, width - old_width, ' ');
    records += record;
  }
  const std::string rest = f.substr(dbf_bytes::record_at(f, count));
  f = f.substr(0, header_length) + records + rest;
  f[descriptor + dbf_bytes::kWidthAt] = char(width & 0xFF);
  f[descriptor + dbf_bytes::kDecimalsAt] = char(width >> 8);
  dbf_bytes::set_record_length(f, uint32_t(record_length + width - old_width));
}

struct HeaderVariant {
  const char* what;
  const char* table;  // input file changed
  std::function<void(std::string& file)> change;
};

void PrintTo(const HeaderVariant& variant, std::ostream* os) { *os << variant.what; }

class HeaderVariants : public ::testing::TestWithParam<HeaderVariant> {};

TEST_P(HeaderVariants, GiveTheResultsOfOurOwnTables) {
  ScratchDir dir;
  write_inputs([&](const std::string& name, const TableLayout& layout) {
    write_layout(dir / (name + ".dbf"), layout);
  });
  const std::map<std::string, std::string> expected = results(dir);

  const std::string path = dir / GetParam().table;
  std::string file = read_file(path);
  GetParam().change(file);
  write_text(path, file);
  const std::map<std::string, std::string> got = results(dir);
  for (const auto& [name, bytes] : expected) EXPECT_EQ(got.at(name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HeaderVariants,
    ::testing::Values(
        // GDAL, shapelib and python dbf store a code page (language driver)
        HeaderVariant{"code_page_byte", "topo.dbf", [](std::string& f) { f[29] = 0x57; }},
        // python dbf stores each field's offset in its descriptor
        HeaderVariant{"field_offsets_in_descriptors", "cap.dbf",
                      [](std::string& f) {
                        unsigned offset = 1;
                        for (size_t i = 0; i < dbf_bytes::field_count(f); ++i) {
                          put_le(f, dbf_bytes::descriptor_at(i) + 12, offset, 2);
                          offset += dbf_bytes::field_width(f, i);
                        }
                      }},
        // GDAL and shapelib end an empty table with an end marker
        HeaderVariant{"end_marker_after_terminator_of_empty_table", "geo0.dbf",
                      [](std::string& f) { f += '\x1A'; }},
        // Clipper: a 300-byte text field before every numeric field
        HeaderVariant{"clipper_text_field_wider_than_255", "topo.dbf",
                      [](std::string& f) { widen_text_field(f, 0, 300); }},
        // a table without records that ends after its last decimal count
        HeaderVariant{"empty_table_ending_after_its_last_descriptor", "geo0.dbf",
                      [](std::string& f) { f.resize(f.size() - 15); }},
        // pyshp and Visual FoxPro write no end marker
        HeaderVariant{"no_end_marker", "cap.dbf", [](std::string& f) { f.pop_back(); }},
        // Visual FoxPro: version 0x30, then 263 bytes of a database backlink
        HeaderVariant{"foxpro_free_table", "pop.params.dbf",
                      [](std::string& f) {
                        f[0] = 0x30;
                        pad_header(f, std::string(263, '\0'));
                      }},
        HeaderVariant{"foxpro_table_of_a_database", "topo.dbf",
                      [](std::string& f) {
                        std::string backlink = "..\\data\\coho basin model.dbc";
                        backlink.resize(263, '\0');
                        f[0] = 0x30;
                        pad_header(f, backlink);
                      }},
        HeaderVariant{"foxpro_table_of_a_database_empty", "geo0.dbf",
                      [](std::string& f) {
                        std::string backlink = "C:\\GIS\\streams\\habitat surveys 2023.dbc";
                        backlink.resize(263, '\0');
                        f[0] = 0x30;
                        pad_header(f, backlink);
                      }}),
    [](const ::testing::TestParamInfo<HeaderVariant>& info) {
      return std::string(info.param.what);
    });

}  // namespace
