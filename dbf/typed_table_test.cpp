/*
 * Checks how TypedTable binds a record type to the fields of a table, and how it then appends,
 * formats and reads records. Most tests lay out a table with create(), fill it through a
 * TypedTable in an inner block, and then compare the file's bytes or read the records back. The
 * inner block matters: its end destroys the cursor and then the table, so the file is complete
 * before it is read. Record types are registered at namespace scope, because the TypedTable
 * constructor looks up the schema by record type. Records start in the file at 32 + 32 * fields +
 * 1, which is 97 for two fields, and end with one 0x1A byte.
 */
#include "dbf/typed_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dbf/number_text.h"
#include "dbf/test_files.h"

namespace {

struct ArcRecord {
  double ARC_ID = 0;
  double LENGTH = 0;
};
// The order of the entries is the order of binding.fields(), whatever the order of the table's
// fields, so entry 0 stays ARC_ID in the tests below.
const SchemaRegistration<ArcRecord> kArcSchema{
    {"ARC_ID", &ArcRecord::ARC_ID},
    {"LENGTH", &ArcRecord::LENGTH},
};

struct ParamRecord {
  std::string NAME;
  double VALUE = 0;
};
const SchemaRegistration<ParamRecord> kParamSchema{
    {"NAME", &ParamRecord::NAME},
    {"VALUE", &ParamRecord::VALUE},
};

// One field of each kind of text: for round trips.
struct MixedRecord {
  std::string NAME;
  double X = 0;
  double Y = 0;
  double Z = 0;
};
const SchemaRegistration<MixedRecord> kMixedSchema{
    {"NAME", &MixedRecord::NAME},
    {"X", &MixedRecord::X},
    {"Y", &MixedRecord::Y},
    {"Z", &MixedRecord::Z},
};
// A record takes 1 + 12 + 13 + 16 + 12 = 54 bytes with its deletion flag, and the header 32 + 32 *
// 4 + 1 = 161. The round-trip tests use both numbers, so a changed width must be changed there
// too.
const std::vector<DBFFieldDesc> kMixedFields = {
    {"NAME", 'C', 12, 0}, {"X", 'N', 13, 5}, {"Y", 'N', 16, 2}, {"Z", 'F', 12, 0}};

class TypedTableTest : public ::testing::Test {
 protected:
  // Leaves a table with these fields and no records at path_. The table is destroyed on return, so
  // a test can open the file again at once. A second call in one test starts over, and the earlier
  // records are gone.
  void create(const std::vector<DBFFieldDesc>& fields) {
    DBFTable table(path_, create_new);
    for (const DBFFieldDesc& f : fields) table.add_field(f);
  }

  // Sets the bytes of the record at index after its deletion flag.
  void put_record(int64_t index, const std::string& fields) {
    // Each call opens and closes the table by itself, so no other DBFTable should be writing the
    // file meanwhile.
    DBFTable table(path_, read_write);
    DBFCursor cursor(table, index);
    // An index equal to the record count adds a record, while a smaller one overwrites the record
    // there. Records must therefore be put in order without gaps.
    if (index == table.record_count()) cursor.append();
    // The + 1 steps over the deletion flag. The copy has no bounds check, so fields may hold at
    // most the record length less one byte.
    std::memcpy(cursor.record_for_update() + 1, fields.data(), fields.size());
  }

  // Declared before path_, whose initialiser uses it, since members are initialised in the order
  // of declaration. Each test gets a new fixture and so a folder of its own.
  ScratchDir dir_;
  std::string path_ = dir_.path("table.dbf");
};

double rounded(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  const double r = std::floor(std::fabs(x) * p + 0.5) / p;
  return x < 0 ? -r : r;
}

// Fields found by name wherever they stand; unbound fields keep their bytes
// and their widths count in the offsets after them.
TEST_F(TypedTableTest, BindsByNameInAnyOrder) {
  create({{"NOTE", 'C', 5, 0},
          {"LENGTH", 'N', 9, 3},
          {"X", 'N', 4, 0},
          {"ARC_ID", 'N', 9, 0},
          {"ARC_ID", 'N', 3, 0}});
  {
    DBFTable table(path_, read_write);
    const RecordBinding binding = RecordBinding::bind(RecordSchema::of<ArcRecord>(), table);
    ASSERT_EQ(2u, binding.fields().size());
    // The flag is byte 0, NOTE takes 1 to 5, LENGTH 6 to 14 and X 15 to 18, so the first ARC_ID
    // starts at 19 and the second, left unbound, at 28.
    EXPECT_EQ(19, binding.fields()[0].offset);  // the first of the two ARC_IDs
    EXPECT_EQ(9, binding.fields()[0].width);
    EXPECT_EQ(6, binding.fields()[1].offset);
    EXPECT_EQ(3, binding.fields()[1].decimals);
    TypedTable<ArcRecord> arcs(table);
    arcs.append({7, 1.5});
  }
  // Five fields make a header of 32 + 160 + 1 = 193 bytes. The pieces are the flag with NOTE, then
  // LENGTH, X, the bound ARC_ID, the second ARC_ID and the end byte.
  EXPECT_EQ(
      "      "
      "    1.500"
      "    "
      "        7"
      "   "
      "\x1A",
      read_file(path_).substr(193));
  DBFTable table(path_, read_only);
  TypedTable<ArcRecord> arcs(table);
  const ArcRecord arc = arcs.read(0);
  EXPECT_EQ(7, arc.ARC_ID);
  EXPECT_EQ(1.5, arc.LENGTH);
}

// A NaN number: asterisks by default, as format_number writes it; a blank
// field when the table is bound with NaNField::kBlank, in append and in
// format alike, the other fields written as ever.
TEST_F(TypedTableTest, NaNIsStarsOrBlank) {
  create({{"ARC_ID", 'N', 4, 0}, {"LENGTH", 'N', 6, 2}});
  {
    DBFTable table(path_, read_write);
    TypedTable<ArcRecord> stars(table);
    stars.append({NAN, 1.5});
    stars.flush();
  }
  {
    DBFTable table(path_, read_write);
    TypedTable<ArcRecord> blank(table, NaNField::kBlank);
    blank.append({NAN, 1.5});
    blank.append({7, NAN});
    blank.flush();
    // Filled with x so that a byte format() failed to set would show in the comparison.
    std::string formatted(size_t(blank.record_length()), 'x');
    blank.format({NAN, -2}, formatted.data());
    EXPECT_EQ("      -2.00", formatted);
  }
  // Three records of 1 + 4 + 6 = 11 bytes: the starred one, then the two added by the second
  // binding. The record that was only formatted is not among them.
  EXPECT_EQ(
      " ****  1.50"
      "       1.50"
      "    7      "
      "\x1A",
      read_file(path_).substr(97));
}

TEST_F(TypedTableTest, BindingErrors) {
  const struct {
    const char* comment;
    std::vector<DBFFieldDesc> fields;
    std::string expected;
  } cases[] = {
      {"both kinds bind to N", {{"NAME", 'C', 10, 0}, {"VALUE", 'N', 9, 2}}, ""},
      {"a number binds to F", {{"VALUE", 'F', 12, 0}, {"NAME", 'C', 10, 0}}, ""},
      {"no NAME field", {{"VALUE", 'N', 9, 2}}, "DBF Error: Field \"NAME\" not found"},
      {"names are case sensitive",
       {{"NAME", 'C', 10, 0}, {"value", 'N', 9, 2}},
       "DBF Error: Field \"VALUE\" not found"},
      {"the first failing schema entry is reported",
       {{"OTHER", 'C', 10, 0}},
       "DBF Error: Field \"NAME\" not found"},
      {"a number in a text field",
       {{"NAME", 'C', 10, 0}, {"VALUE", 'C', 9, 0}},
       "DBF Error: Type mismatch\n\"VALUE\": expecting 'f', found 'C'"},
      {"a text in a number field",
       {{"NAME", 'N', 10, 0}, {"VALUE", 'N', 9, 2}},
       "DBF Error: Type mismatch\n\"NAME\": expecting 'c', found 'N'"},
      {"a date field takes no kind",
       {{"NAME", 'C', 10, 0}, {"VALUE", 'D', 8, 0}},
       "DBF Error: Type mismatch\n\"VALUE\": expecting 'f', found 'D'"},
      {"lower case letters are other letters",
       {{"NAME", 'c', 10, 0}, {"VALUE", 'N', 8, 0}},
       "DBF Error: Type mismatch\n\"NAME\": expecting 'c', found 'c'"},
      // Refused as they are added (the table's path shown here as PATH).
      {"a negative width would wrap the record length",
       {{"NAME", 'C', -5, 0}, {"VALUE", 'N', 9, 2}},
       "DBF Error: Field \"NAME\" does not fit in \"PATH\": a width is never negative"},
      {"widths past the 16-bit record length",
       {{"NAME", 'C', 60000, 0}, {"VALUE", 'N', 9000, 2}},
       "DBF Error: Field \"VALUE\" does not fit in \"PATH\": a record holds at most 65535 bytes"},
  };
  // An empty expected text means that nothing may be raised. One try covers both add_field and the
  // binding, so a case may fail at either step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    std::string message;
    try {
      DBFTable table(path_, create_new);
      for (const DBFFieldDesc& f : c.fields) table.add_field(f);
      TypedTable<ParamRecord> params(table);
    } catch (const DBFException& e) {
      message = e.message();
      // The scratch folder has a different name in each run, so the path is replaced before
      // comparing. Messages without a path pass unchanged.
      const size_t at = message.find(path_);
      if (at != std::string::npos) message.replace(at, path_.size(), "PATH");
    }
    EXPECT_EQ(c.expected, message);
  }
}

// A record type that is written registers each member with its layout: the
// one list gives the binding and the table's fields, and written records
// come back.
struct LaidOutRecord {
  std::string NAME;
  double VALUE = 0;
};
constexpr RecordField<LaidOutRecord> kLaidOutFields[] = {
    {{"NAME", 'C', 6, 0}, &LaidOutRecord::NAME},
    {{"VALUE", 'N', 8, 3}, &LaidOutRecord::VALUE},
};
const SchemaRegistration<LaidOutRecord> kLaidOutSchema(kLaidOutFields);

TEST_F(TypedTableTest, LayoutBesideTheMembers) {
  const std::vector<DBFFieldDesc> layout = table_layout(kLaidOutFields);
  ASSERT_EQ(2u, layout.size());
  EXPECT_EQ("NAME", layout[0].name);
  EXPECT_EQ('C', layout[0].type);
  EXPECT_EQ(6, layout[0].width);
  EXPECT_EQ("VALUE", layout[1].name);
  EXPECT_EQ('N', layout[1].type);
  EXPECT_EQ(8, layout[1].width);
  EXPECT_EQ(3, layout[1].decimals);
  create(layout);
  {
    DBFTable table(path_, read_write);
    TypedTable<LaidOutRecord> rows(table);
    rows.append({"pool", 2.5});
  }
  // The flag, "pool" padded to 6 bytes on the right, and 2.500 padded to 8 on the left.
  EXPECT_EQ(" pool     2.500\x1A", read_file(path_).substr(97));
}

// A record type whose registration is not linked in would bind no field and
// read zeros: binding it stops instead, naming the record type.
struct UnregisteredRecord {
  double ARC_ID = 0;
};

TEST_F(TypedTableTest, UnregisteredRecordTypeStops) {
  create({{"ARC_ID", 'N', 9, 0}});
  // Gives the table a real value, so that reading zeros instead could not be mistaken for its
  // contents.
  put_record(0, "        7");
  DBFTable table(path_, read_only);
  try {
    TypedTable<UnregisteredRecord> rows(table);
    FAIL() << "bound a record type without fields";
  } catch (const unregistered_record& e) {
    // The text spells out the type's name with its namespace, so renaming or moving the struct
    // changes it.
    EXPECT_EQ(
        "DBF Error: Record type \"(anonymous namespace)::UnregisteredRecord\" has no "
        "registered fields (the file that registers them is not linked into this program)",
        e.message());
  }
}

TEST_F(TypedTableTest, FieldTexts) {
  create({{"ARC_ID", 'N', 9, 0}, {"LENGTH", 'N', 9, 3}});
  {
    DBFTable table(path_, read_write);
    TypedTable<ArcRecord> arcs(table);
    arcs.append({7, 1.5});
    // -12345678 fills its 9 bytes exactly. 99999.9999 rounds at three decimals to 100000.000,
    // which needs 10 bytes, so the field becomes stars although the unrounded integer part would
    // have fitted.
    arcs.append({-12345678, 99999.9999});
  }
  // LENGTH starts at byte 10 of a record.
  EXPECT_EQ(
      "         7    1.500"
      " -12345678*********"
      "\x1A",
      read_file(path_).substr(97));

  create({{"NAME", 'C', 10, 0}, {"VALUE", 'N', 9, 2}});
  {
    DBFTable table(path_, read_write);
    TypedTable<ParamRecord> params(table);
    params.append({"abcdefghijkl", 12.375});  // text cut to the width
    params.append({"ab", 10000000});
  }
  EXPECT_EQ(
      " abcdefghij    12.38"
      " ab        *********"
      "\x1A",
      read_file(path_).substr(97));

  // Texts lose their trailing blanks but keep leading ones, and a tab is not trimmed. Numbers may
  // have leading blanks or tabs and an exponent; stars, or a sign apart from its digit, read as 0.
  const struct {
    std::string fields;
    const char* name;
    double value;
  } reads[] = {
      // NAME (10 bytes), VALUE (9 bytes).
      {"  ab      "
       "   12.500",
       "  ab", 12.5},
      {"          "
       " 1.5E+002",
       "", 150},
      {"x         "
       "*********",
       "x", 0},
      {"a  b      "
       "  -    1 ",
       "a  b", 0},
      {"\t         "
       "\t  -.5e1 ",
       "\t", -5},
  };
  // Records 0 and 1 overwrite the two appended above, and the rest are added after them.
  for (size_t i = 0; i < std::size(reads); ++i) put_record(int64_t(i), reads[i].fields);
  DBFTable table(path_, read_only);
  TypedTable<ParamRecord> params(table);
  // One object serves every read, so each read must replace both members: the stars have to give 0
  // and not keep the 150 of the record before.
  ParamRecord record;
  for (size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE(reads[i].fields);
    params.read(int64_t(i), record);
    EXPECT_EQ(reads[i].name, record.NAME);
    EXPECT_EQ(reads[i].value, record.VALUE);
  }
}

// A header that counts more records than the file holds: the count is
// refused before anyone sizes memory by it, naming the first missing record.
TEST_F(TypedTableTest, CountPastTheEndOfTheFile) {
  create({{"ARC_ID", 'N', 9, 0}, {"LENGTH", 'N', 9, 3}});
  {
    DBFTable table(path_, read_write);
    TypedTable<ArcRecord> arcs(table);
    for (int i = 0; i < 3; ++i) arcs.append({double(i), 0.5});
  }
  std::string file = read_file(path_);
  // Overwrites the record count, the 4 bytes at offset 4 of the header, with 2147483647, while the
  // file still holds records 0 to 2.
  put_le(file, 4, 0x7FFFFFFF, 4);
  write_file(path_, file);
  DBFTable table(path_, read_only);
  // Binding succeeds even so: the constructor just notes the first missing record, and size()
  // raises the error.
  TypedTable<ArcRecord> arcs(table);
  try {
    arcs.size();
    ADD_FAILURE() << "sized";
  } catch (const table_io_error& e) {
    EXPECT_EQ("DBF Error: Unable to read record 3 of \"" + path_ + "\"", e.message());
  }
  // read() does not go through size(), so a record that the file does hold can still be read.
  EXPECT_EQ(2, arcs.read(2).ARC_ID);
}

void expect_mixed(const MixedRecord& written, const MixedRecord& read) {
  EXPECT_EQ(written.NAME, read.NAME);
  // Exact equality is meant: rounded() divides a whole number by a power of ten, which gives the
  // double nearest to the decimal text, and reading that text must give the same one.
  EXPECT_EQ(rounded(written.X, 5), read.X);
  EXPECT_EQ(rounded(written.Y, 2), read.Y);
  EXPECT_NEAR(written.Z, read.Z, std::fabs(written.Z) * 5e-5);  // 5 or 4 digits
}

// The same count and seed give the same records again. The seed also shifts the numbers in the
// names, and the values suit kMixedFields: -999999.99999 takes just the 13 bytes of X.
std::vector<MixedRecord> mixed_records(size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  std::vector<MixedRecord> records(count);
  for (size_t i = 0; i < count; ++i)
    records[i] = {"arc " + std::to_string(i + seed), value(random), value(random) * 1000,
                  value(random) / 3};
  return records;
}

// 10000 records of 54 bytes: eight blocks of the cursor.
TEST_F(TypedTableTest, RoundTripAcrossBlocks) {
  const std::vector<MixedRecord> written = mixed_records(10000, 1);
  create(kMixedFields);
  {
    DBFTable table(path_, read_write);
    TypedTable<MixedRecord> mixed(table);
    for (const MixedRecord& r : written) mixed.append(r);
    mixed.flush();
  }
  const std::string file = read_file(path_);
  // 161 + 540000 + 1 = 540162 bytes, so nothing was lost or doubled where one block follows
  // another.
  ASSERT_EQ(161 + 54 * written.size() + 1, file.size());
  EXPECT_EQ(10000u, get_le(file, 4, 4));
  // Counted from the first record on, since header bytes may have this value by chance. A second
  // one would be an end byte left between blocks.
  EXPECT_EQ(1u, std::count(file.begin() + 161, file.end(), '\x1A'));

  DBFTable table(path_, read_only);
  TypedTable<MixedRecord> mixed(table);
  // Stops the test on a wrong count, as the loops below index written by it.
  ASSERT_EQ(int32_t(written.size()), mixed.size());
  MixedRecord record;
  for (int32_t i = 0; i < mixed.size(); ++i) {
    mixed.read(i, record);
    expect_mixed(written[size_t(i)], record);
  }
  // Goes backwards in steps of 7 records, so the cursor must also return to earlier blocks; this
  // uses the read() that returns a new record.
  for (int32_t i = mixed.size() - 1; i >= 0; i -= 7)
    expect_mixed(written[size_t(i)], mixed.read(i));
}

// A read_write table read to the end, appended to and read again through one
// TypedTable, across block boundaries.
TEST_F(TypedTableTest, AppendAfterReading) {
  std::vector<MixedRecord> written = mixed_records(1500, 2);
  create(kMixedFields);
  {
    DBFTable table(path_, read_write);
    TypedTable<MixedRecord> mixed(table);
    for (const MixedRecord& r : written) mixed.append(r);
  }
  {
    DBFTable table(path_, read_write);
    TypedTable<MixedRecord> mixed(table);
    MixedRecord record;
    for (int32_t i = 0; i < mixed.size(); ++i) {
      mixed.read(i, record);
      expect_mixed(written[size_t(i)], record);
    }
    // Appends straight after the last read, without a new cursor. written grows alongside, so that
    // index i means the same record in both.
    for (const MixedRecord& r : mixed_records(2500, 3)) {
      mixed.append(r);
      written.push_back(r);
    }
    ASSERT_EQ(4000, mixed.size());
    // No flush comes first: the appended records must be readable through the same object at once.
    for (int32_t i = 0; i < mixed.size(); ++i) {
      mixed.read(i, record);
      expect_mixed(written[size_t(i)], record);
    }
  }
  const std::string file = read_file(path_);
  ASSERT_EQ(161 + 54 * written.size() + 1, file.size());
  // The first session left an end byte after record 1499. The records appended later must have
  // overwritten it, leaving the one at the end.
  EXPECT_EQ(1u, std::count(file.begin() + 161, file.end(), '\x1A'));
  DBFTable table(path_, read_only);
  TypedTable<MixedRecord> mixed(table);
  ASSERT_EQ(4000, mixed.size());
  for (int32_t i = 0; i < mixed.size(); ++i) expect_mixed(written[size_t(i)], mixed.read(i));
}

// Fields of every kind between one another, numbers that the fast writing
// takes and that it declines (integer part of 10^8 and more, too wide, NaN,
// F fields, fields over 24 bytes): every record's bytes are those that the
// general formatting writes field by field, stars or blanks for NaN.
struct InterleavedRecord {
  std::string NAME;
  double A = 0, B = 0, C = 0, D = 0, E = 0;
};
const SchemaRegistration<InterleavedRecord> kInterleavedSchema{
    {"A", &InterleavedRecord::A}, {"NAME", &InterleavedRecord::NAME}, {"B", &InterleavedRecord::B},
    {"C", &InterleavedRecord::C}, {"D", &InterleavedRecord::D},       {"E", &InterleavedRecord::E},
};

TEST_F(TypedTableTest, RecordsAsTheirFieldsOneByOne) {
  const std::vector<DBFFieldDesc> fields = {{"A", 'N', 10, 3}, {"NAME", 'C', 5, 0},
                                            {"B", 'N', 24, 8}, {"C", 'F', 12, 0},
                                            {"D", 'N', 30, 2}, {"E", 'N', 1, 0}};
  create(fields);
  // Includes values that change width by rounding: -99999.9999 becomes -100000.000 in A, 11
  // characters for 10 bytes, and so stars.
  const double values[] = {0, -0.0, 7, -0.5, 123.4565, -99999.9999, 1e8, 123456789.5, 1e20, NAN};
  std::mt19937 random(7);
  DBFTable table(path_, read_write);
  for (const NaNField nan : {NaNField::kStars, NaNField::kBlank}) {
    TypedTable<InterleavedRecord> typed(table, nan);
    for (int i = 0; i < 400; ++i) {
      InterleavedRecord r;
      double* numbers[] = {&r.A, &r.B, &r.C, &r.D, &r.E};
      for (double* x : numbers) *x = values[random() % std::size(values)];
      // Lengths run from 0 to 6, so the 5-byte field sees empty, short, full and cut texts.
      r.NAME = std::string(random() % 7, 'n');
      // Starts with the blank deletion flag; each field then adds exactly its width.
      std::string expected = " ";
      for (size_t f = 0; f < fields.size(); ++f) {
        std::string text(size_t(fields[f].width), ' ');
        // NAME stands at index 1 of fields but is absent from numbers, so fields from 2 on sit one
        // place lower there: f = 2 is numbers[1], B. For f = 1 the value is not used.
        const double x = f == 0 ? r.A : *numbers[f - 1];
        if (f == 1)
          text.replace(0, std::min<size_t>(5, r.NAME.size()), r.NAME.substr(0, 5));
        else if (!(nan == NaNField::kBlank && std::isnan(x)))
          format_number_general(x, fields[f].type, fields[f].width, fields[f].decimals, &text[0]);
        expected += text;
      }
      std::string bytes(size_t(typed.record_length()), 'x');
      typed.format(r, bytes.data());
      ASSERT_EQ(expected, bytes) << r.A << " " << r.B << " " << r.D << " " << r.E;
    }
  }
}

// Two members bound to one field: the later in the schema is the one written.
struct TwiceBoundRecord {
  double A = 0, B = 0;
};
const SchemaRegistration<TwiceBoundRecord> kTwiceBoundSchema{{"A", &TwiceBoundRecord::A},
                                                             {"A", &TwiceBoundRecord::B}};

TEST_F(TypedTableTest, FieldBoundTwiceTakesTheLaterMember) {
  create({{"A", 'N', 8, 2}});
  DBFTable table(path_, read_write);
  TypedTable<TwiceBoundRecord> typed(table);
  std::string bytes(size_t(typed.record_length()), 'x');
  typed.format({1.5, -2.25}, bytes.data());
  // Both members are written to the same 8 bytes in schema order, so -2.25 replaces 1.5 and
  // nothing of the first text may remain.
  EXPECT_EQ("    -2.25", bytes);
}

}  // namespace
