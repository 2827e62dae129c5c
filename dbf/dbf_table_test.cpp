#include "dbf/dbf_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbf/dbf_cursor.h"
#include "dbf/test_files.h"

namespace {

// These two fields fix the sizes used below: the header is 32 + 2 * 32 + 1 = 97 bytes and a record
// 1 + 9 + 9 = 19, the 1 being the deletion flag.
const DBFFieldDesc kArcId{"ARC_ID", 'N', 9, 0};
const DBFFieldDesc kLength{"LENGTH", 'N', 9, 3};

// Field bytes of the sample records, deletion flag excluded.
const std::vector<std::string> kSampleFields = {
    "        1    1.500",
    "        2   20.250",
    "        3  300.125",
};

// The sample table: header 97 bytes, three records of 19 bytes, end marker.
constexpr size_t kHeader = 97;
constexpr size_t kRecord = 19;
// 97 + 57 + 1 = 155 bytes, the last one being the end marker.
constexpr size_t kSampleSize = kHeader + 3 * kRecord + 1;

// Puts the blank flag of a record that is not deleted before each row, which gives the 19-byte
// form that read_records returns.
std::vector<std::string> sample_records() {
  std::vector<std::string> records;
  for (const std::string& f : kSampleFields) records.push_back(" " + f);
  return records;
}

// Year - 1900, month, day of today, as written into a changed header.
std::string today() {
  // tm_year already counts from 1900, so 2024 is stored as 124, while tm_mon counts from 0 and
  // needs the + 1. The struct is copied because localtime hands out a shared buffer.
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  return {char(local.tm_year), char(local.tm_mon + 1), char(local.tm_mday)};
}

// Google Test builds a new fixture for each test, so every test starts with its own folder and no
// geo.dbf in it.
class TableFileTest : public ::testing::Test {
 protected:
  // Writes the sample table through the library.
  std::string write_sample() {
    // create_new replaces what is at path_, so loops call this again to get back an unchanged
    // sample. The cursor is declared after the table and so is destroyed before it; both are gone
    // when the caller opens the file.
    DBFTable table(path_, create_new);
    table.add_field(kArcId);
    table.add_field(kLength);
    DBFCursor cursor(table, 0);
    for (const std::string& fields : kSampleFields) {
      cursor.append();
      // append leaves the cursor on the new record, so the 18 field bytes go straight into it. The
      // + 1 skips the deletion flag, which append has set to a blank.
      std::memcpy(cursor.record_for_update() + 1, fields.data(), fields.size());
      cursor.next();
    }
    return path_;
  }

  // Every record up to the record count, deletion flag first.
  std::vector<std::string> read_records(std::ios_base::openmode mode = read_only) {
    DBFTable table(path_, mode);
    DBFCursor cursor(table, 0);
    std::vector<std::string> records;
    // The bound is the header's count, not what the file really holds. A table that promises more
    // records than it has raises an exception out of this loop, which reading_error relies on.
    for (int32_t i = 0; i < table.record_count(); ++i) {
      cursor.seek(i);
      // The length is passed explicitly, so a record keeps all its bytes, including those past its
      // last field.
      records.emplace_back(cursor.record(), table.record_length());
    }
    return records;
  }

  // Returns the message instead of asserting, so one comparison covers both outcomes: "opened"
  // equals no expected message. An exception of another type than table_creation_error is not
  // caught and fails the test.
  std::string opening_error(std::ios_base::openmode mode = read_only) {
    try {
      DBFTable table(path_, mode);
    } catch (const table_creation_error& e) {
      return e.message();
    }
    return "opened";
  }

  // The error raised by reading every record, or "read".
  std::string reading_error() {
    // Catches the base class, so a failure to open also comes back as text here; the expected
    // message tells which of the two happened.
    try {
      read_records();
    } catch (const DBFException& e) {
      return e.message();
    }
    return "read";
  }

  // Must stay declared before path_, whose initializer calls it: members are initialized in the
  // order of their declaration.
  ScratchDir dir_;
  std::string path_ = dir_.path("geo.dbf");
};

TEST_F(TableFileTest, EmptyCreatedTableIs33Bytes) {
  { DBFTable table(path_, create_new); }
  // Version, date, count 0, header length 33, record length 1, 20 zeros,
  // terminator.
  std::string expected = "\x03" + today() + std::string(28, '\0') + "\x0D";
  // The 28 zeros cover offsets 4 to 31. Both lengths are two-byte little-endian numbers, so values
  // below 256 need just their low bytes, at 8 and 10.
  expected[8] = 33;
  expected[10] = 1;
  EXPECT_EQ(expected, read_file(path_));
}

TEST_F(TableFileTest, CreatedHeaderAndDescriptors) {
  {
    // The table gets its own block because the file is compared after the table has ended.
    DBFTable table(path_, create_new);
    table.add_field(kArcId);
    table.add_field(kLength);
    EXPECT_EQ(97, table.header_length());
    EXPECT_EQ(19, table.record_length());
  }
  const std::string file = read_file(path_);
  ASSERT_EQ(97u, file.size());  // no records, no end marker
  EXPECT_EQ(3, file[0]);
  EXPECT_EQ(today(), file.substr(1, 3));
  EXPECT_EQ(0u, get_le(file, 4, 4));
  EXPECT_EQ(97u, get_le(file, 8, 2));
  EXPECT_EQ(19u, get_le(file, 10, 2));
  EXPECT_EQ(std::string(20, '\0'), file.substr(12, 20));
  // Builds the full 32 bytes: name from 0, type at 11, width at 16, decimals at 17 and zeros
  // elsewhere. Comparing whole descriptors also proves that the reserved bytes are written as
  // zeros.
  auto descriptor = [](const char* name, char type, char width, char decimals) {
    std::string d(32, '\0');
    std::memcpy(&d[0], name, std::strlen(name));
    d[11] = type;
    d[16] = width;
    d[17] = decimals;
    return d;
  };
  // Descriptors follow the 32-byte header start, at 32 and 64, which leaves the terminator at 32 +
  // 64 = 96.
  EXPECT_EQ(descriptor("ARC_ID", 'N', 9, 0), file.substr(32, 32));
  EXPECT_EQ(descriptor("LENGTH", 'N', 9, 3), file.substr(64, 32));
  EXPECT_EQ('\x0D', file[96]);

  DBFTable reread(path_, read_only);
  EXPECT_EQ(0, reread.record_count());
  ASSERT_EQ(2u, reread.fields().size());
  EXPECT_EQ("LENGTH", reread.fields()[1].name);
  EXPECT_EQ('N', reread.fields()[1].type);
  EXPECT_EQ(9, reread.fields()[1].width);
  EXPECT_EQ(3, reread.fields()[1].decimals);
  EXPECT_EQ(19, reread.record_length());
}

TEST_F(TableFileTest, AppendWritesBlankRecordThenEndMarker) {
  {
    DBFTable table(path_, create_new);
    table.add_field(kArcId);
    table.add_field(kLength);
    {
      // The cursor ends before the table does, so the file can be looked at while the table is
      // still open: record and end marker are already there. The count in the header is checked
      // after the table has ended.
      DBFCursor cursor(table, 0);
      cursor.append();
      EXPECT_EQ(std::string(19, ' '), std::string(cursor.record(), 19));
    }
    EXPECT_EQ(1, table.record_count());
    const std::string before_close = read_file(path_);
    EXPECT_EQ(std::string(19, ' ') + "\x1A", before_close.substr(97));
  }
  EXPECT_EQ(1u, get_le(read_file(path_), 4, 4));

  // The next append overwrites the end marker and writes it again.
  {
    DBFTable table(path_, read_write);
    DBFCursor cursor(table, 0);
    cursor.append();
  }
  const std::string file = read_file(path_);
  // Two records of 19 blanks and a single marker. Had the second append started after the old
  // marker, a 0x1A would stand between the records.
  EXPECT_EQ(std::string(38, ' ') + "\x1A", file.substr(97));
  EXPECT_EQ(2u, get_le(file, 4, 4));
}

TEST_F(TableFileTest, NamesAndWidthsKeepTheirFileSizes) {
  {
    DBFTable table(path_, create_new);
    // The name has 12 letters and the descriptor room for 11. Width and decimals get one byte
    // each, so 300 is stored as 300 - 256 = 44 and 260 as 4, while the table in memory keeps 1 +
    // 300 = 301 as its record length.
    table.add_field({"ABCDEFGHIJKL", 'C', 300, 260});
    EXPECT_EQ(301, table.record_length());
  }
  const std::string file = read_file(path_);
  EXPECT_EQ("ABCDEFGHIJK", file.substr(32, 11));  // no zero byte after 11
  EXPECT_EQ('C', file[43]);
  EXPECT_EQ(300 & 0xFF, uint8_t(file[48]));
  EXPECT_EQ(260 & 0xFF, uint8_t(file[49]));
  EXPECT_EQ(301u, get_le(file, 10, 2));

  DBFTable reread(path_, read_only);
  EXPECT_EQ("ABCDEFGHIJK", reread.fields()[0].name);
  // Taken as a high byte, the 4 would give a width of 4 * 256 + 44 = 1068, which does not match
  // the record length of 301. So the two bytes are read as they stand.
  EXPECT_EQ(44, reread.fields()[0].width);
  EXPECT_EQ(4, reread.fields()[0].decimals);
}

// Tables written by other programs: each row changes the sample file in one
// way that readers must accept.
TEST_F(TableFileTest, ReadsOddButValidTables) {
  // The defaults describe the unchanged sample, so a row names its fields or records just where
  // the change should show in what is read.
  struct Case {
    const char* comment;
    std::function<void(std::string& file)> mutate;
    std::vector<std::string> names = {"ARC_ID", "LENGTH"};
    std::vector<std::string> records = sample_records();
  };
  std::vector<Case> cases = {
      {"version byte and date are not looked at",
       [](std::string& f) { f.replace(0, 4, "\x83\xFF\xFF\xFF"); }},
      {"code page byte at 29", [](std::string& f) { f[29] = 0x57; }},
      {"descriptor bytes 12-15 hold a field address",
       [](std::string& f) {
         // With descriptors at 32 and 64, bytes 12-15 lie at 44 and 76. The same sum explains the
         // other offsets: 38 is the first name byte after the six letters of ARC_ID, and 50 is
         // byte 18 of the first descriptor.
         f.replace(44, 4, "\x01\x02\x03\x04");
         f.replace(76, 4, "abcd");
       }},
      {"reserved descriptor bytes set", [](std::string& f) { f.replace(50, 14, 14, '\xAA'); }},
      {"name padded with blanks instead of zeros",
       [](std::string& f) { f.replace(38, 5, 5, ' '); }},
      {"name with blanks before its zero byte",
       [](std::string& f) { f.replace(64, 11, "LEN  \0\0\0\0\0\0", 11); },
       {"ARC_ID", "LEN"}},
      {"name of 11 bytes without a zero",
       [](std::string& f) { f.replace(32, 11, "ABCDEFGHIJK"); },
       {"ABCDEFGHIJK", "LENGTH"}},
      {"name of blanks only stays as it is",
       [](std::string& f) { f.replace(32, 11, 11, ' '); },
       {"           ", "LENGTH"}},
      {"no terminator", [](std::string& f) { f[96] = 0; }},
      {"20 bytes between the terminator and record 0",
       [](std::string& f) {
         // Record 0 now starts at 117. The records still read correctly because their place comes
         // from the header length and not from where the terminator stands.
         f.insert(97, 20, '\xEE');
         put_le(f, 8, 117, 2);  // still 117 / 32 - 1 = 2 descriptors
       }},
      {"no end marker", [](std::string& f) { f.pop_back(); }},
      {"trailing bytes after the end marker", [](std::string& f) { f += "junk"; }},
      {"a deleted record is read like any other",
       [](std::string& f) { f[97 + 19] = '*'; },
       {"ARC_ID", "LENGTH"},
       {" " + kSampleFields[0], "*" + kSampleFields[1], " " + kSampleFields[2]}},
      {"records longer than their fields",
       [](std::string& f) {
         std::string records;
         // Each 19-byte record grows to 21, and the record length in the header is set to match.
         // The extra "xy" belongs to no field but must come back with the record.
         for (size_t i = 0; i < 3; ++i) records += f.substr(97 + 19 * i, 19) + "xy";
         f = f.substr(0, 97) + records + "\x1A";
         put_le(f, 10, 21, 2);
       },
       {"ARC_ID", "LENGTH"},
       {" " + kSampleFields[0] + "xy", " " + kSampleFields[1] + "xy",
        " " + kSampleFields[2] + "xy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // Writing the sample anew keeps the changes of one row out of the next.
    write_sample();
    std::string file = read_file(path_);
    c.mutate(file);
    write_file(path_, file);
    std::vector<std::string> names;
    {
      DBFTable table(path_, read_only);
      for (const DBFFieldDesc& f : table.fields()) names.push_back(f.name);
    }
    EXPECT_EQ(c.names, names);
    EXPECT_EQ(c.records, read_records());
    EXPECT_EQ(file, read_file(path_));  // reading writes nothing
  }
}

// Each row breaks the sample file's header in one way; opening must fail.
TEST_F(TableFileTest, MalformedHeaders) {
  // Sizes behind the rows: byte 10 is the first of the two record length bytes, so a file of 11
  // bytes stops between them; 31 is one less than the fixed 32 bytes; and a record length of 18 is
  // one short of 1 + 9 + 9.
  const struct {
    const char* comment;
    std::function<void(std::string& file)> mutate;
  } cases[] = {
      {"empty file", [](std::string& f) { f.clear(); }},
      {"ends inside the record length", [](std::string& f) { f.resize(11); }},
      {"header length 31", [](std::string& f) { put_le(f, 8, 31, 2); }},
      {"header length 0", [](std::string& f) { put_le(f, 8, 0, 2); }},
      {"header length past the end of the file", [](std::string& f) { put_le(f, 8, 0xFFFF, 2); }},
      {"a third descriptor the file does not hold",
       [](std::string& f) {
         // A header length of 129 = 32 + 3 * 32 + 1 announces three descriptors. The records are
         // cut off first, since the 155-byte sample would otherwise reach past 129 and its record
         // bytes would fill the third one.
         f.resize(97);
         put_le(f, 8, 129, 2);
       }},
      {"negative record count", [](std::string& f) { put_le(f, 4, 0xFFFFFFFF, 4); }},
      {"record length below 1 + the widths", [](std::string& f) { put_le(f, 10, 18, 2); }},
      {"record length 0", [](std::string& f) { put_le(f, 10, 0, 2); }},
      // dBase 7: 48-byte descriptors from offset 68, read here as garbage
      {"dBase 7 without memo", [](std::string& f) { f[0] = 0x04; }},
      {"dBase 7 with memo", [](std::string& f) { f[0] = char(0x8C); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    write_sample();
    std::string file = read_file(path_);
    c.mutate(file);
    write_file(path_, file);
    EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_only\"", opening_error());
  }
  // The file of the last row is still in place and is refused for update too; just the mode in the
  // message differs.
  EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_write\"",
            opening_error(read_write));
}

// Cut inside the header: opening fails. Cut inside the records: the records
// that are whole read, the first cut one raises an error naming it.
TEST_F(TableFileTest, FileCutAtEveryLength) {
  write_sample();
  const std::string whole = read_file(path_);
  ASSERT_EQ(kSampleSize, whole.size());
  // Includes length 0 and the full 155 bytes, so the last round reads the untouched file.
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    write_file(path_, whole.substr(0, length));
    if (length < kHeader) {
      EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_only\"",
                opening_error());
      continue;
    }
    // Also the number of the first cut record, as records count from 0. For 120 bytes, (120 - 97)
    // / 19 = 1: record 0 reads and record 1 raises the error.
    const size_t whole_records = (length - kHeader) / kRecord;
    // Reached at 154 bytes, where just the end marker is gone, and at 155. Both give 3, so the
    // marker is not needed for reading.
    if (whole_records >= 3) {
      EXPECT_EQ(sample_records(), read_records());
    } else {
      EXPECT_EQ("DBF Error: Unable to read record " + std::to_string(whole_records) + " of \"" +
                    path_ + "\"",
                reading_error());
    }
  }
}

// A table without records whose writer stopped after the decimal count of
// its last descriptor opens with its fields; cut any earlier, it does not.
TEST_F(TableFileTest, EmptyTableCutAfterItsLastDescriptor) {
  {
    DBFTable table(path_, create_new);
    table.add_field(kArcId);
    table.add_field(kLength);
  }
  const std::string whole = read_file(path_);
  ASSERT_EQ(kHeader, whole.size());
  // Offset 81: the header start, the first descriptor, then byte 17 of the second.
  constexpr size_t kLastDecimals = 32 + 32 + 17;
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    write_file(path_, whole.substr(0, length));
    // A file of 81 bytes ends just before offset 81, so 82 is the shortest length that opens. The
    // bytes after it, the rest of the descriptor and the terminator, may be missing.
    if (length <= kLastDecimals) {
      EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_only\"",
                opening_error());
      continue;
    }
    DBFTable table(path_, read_only);
    ASSERT_EQ(table.fields().size(), 2u);
    EXPECT_EQ(table.fields()[1].name, "LENGTH");
    EXPECT_EQ(table.fields()[1].decimals, 3);
    EXPECT_EQ(table.record_count(), 0);
  }
  // With a record count that the file cannot hold, it stays refused.
  std::string counted = whole.substr(0, kLastDecimals + 1);
  put_le(counted, 4, 1, 4);
  write_file(path_, counted);
  EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_only\"", opening_error());
}

// Clipper and FoxPro store the high byte of a text field's width in its
// decimal count; the record length tells whether it is meant so.
TEST_F(TableFileTest, TextFieldsWiderThan255) {
  // NOTE C 300 then ARC_ID N 9 0: the descriptor holds 300 & 0xFF = 44.
  const std::string note(300, 'n');
  // Lets the library write a real 310-byte record (1 + 300 + 9), then overwrites two header
  // values: the decimals byte of the first descriptor at 32 + 17 and the record length at 10. The
  // width byte stays 44 in each case.
  auto write_wide = [&](int decimals_byte, int record_length) {
    {
      DBFTable table(path_, create_new);
      table.add_field({"NOTE", 'C', 300, 0});
      table.add_field(kArcId);
      DBFCursor cursor(table, 0);
      cursor.append();
      std::memcpy(cursor.record_for_update() + 1, (note + "      123").data(), 309);
      cursor.next();
    }
    std::string file = read_file(path_);
    file[32 + 17] = char(decimals_byte);
    put_le(file, 10, uint32_t(record_length), 2);
    write_file(path_, file);
  };
  // With a decimals byte of 1 the wide reading is 1 * 256 + 44 = 300, and 1 + 300 + 9 = 310
  // matches the first row. The plain reading needs 1 + 44 + 9 = 54, as in the second. 400 equals
  // neither sum, and the plain reading wins.
  const struct {
    const char* comment;
    int decimals_byte;
    int record_length;
    int note_width;
    int note_decimals;
  } cases[] = {
      {"high byte counted by the record length", 1, 310, 300, 0},
      {"high byte not counted: a decimal count as today", 1, 1 + 44 + 9, 44, 1},
      {"record length that matches neither: today's reading", 1, 400, 44, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    write_wide(c.decimals_byte, c.record_length);
    DBFTable table(path_, read_only);
    ASSERT_EQ(table.fields().size(), 2u);
    EXPECT_EQ(table.fields()[0].width, c.note_width);
    EXPECT_EQ(table.fields()[0].decimals, c.note_decimals);
    EXPECT_EQ(table.fields()[1].width, 9);
  }
  // An N field's decimal count is never a width.
  write_wide(1, 310);
  std::string file = read_file(path_);
  // Offset 43 holds the type of the first field. The record length still fits the wide reading, so
  // the type alone must keep the width at 44.
  file[32 + 11] = 'N';
  write_file(path_, file);
  EXPECT_EQ(DBFTable(path_, read_only).fields()[0].width, 44);
}

TEST_F(TableFileTest, RecordsMissingFromTheFile) {
  write_sample();
  std::string file = read_file(path_);
  // Such a table still opens; the error comes when record 3, the fourth, is read.
  put_le(file, 4, 5, 4);  // the header promises 5 records; the file holds 3
  write_file(path_, file);
  EXPECT_EQ("DBF Error: Unable to read record 3 of \"" + path_ + "\"", reading_error());

  // The count goes back to its true value so that the record length is the one thing wrong: 97 +
  // 65,535 lies far past the 155 bytes of the file.
  put_le(file, 4, 3, 4);
  put_le(file, 10, 0xFFFF, 2);  // record 0 already ends past the file
  write_file(path_, file);
  EXPECT_EQ("DBF Error: Unable to read record 0 of \"" + path_ + "\"", reading_error());
}

TEST_F(TableFileTest, PathsThatCannotBeOpened) {
  const std::string missing = dir_.path("missing.dbf");
  const std::string folder = dir_.path();
  const std::string in_missing_folder = dir_.path("no_such_folder/out.dbf");
  const struct {
    const char* comment;
    std::string path;
    std::ios_base::openmode mode;
    std::string expected;
  } cases[] = {
      {"missing file", missing, read_only,
       "DBF Error: Unable to open \"" + missing + "\" in mode \"read_only\""},
      {"missing file, for update", missing, read_write,
       "DBF Error: Unable to open \"" + missing + "\" in mode \"read_write\""},
      {"a directory, for reading", folder, read_only,
       "DBF Error: Unable to open \"" + folder + "\" in mode \"read_only\""},
      {"a directory, for creating", folder, create_new,
       "DBF Error: Unable to open \"" + folder + "\" in mode \"create_new\""},
      {"output in a folder that does not exist", in_missing_folder, create_new,
       "DBF Error: Unable to open \"" + in_missing_folder + "\" in mode \"create_new\""},
      {"empty path", "", read_only, "DBF Error: Unable to open \"\" in mode \"read_only\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    try {
      DBFTable table(c.path, c.mode);
      // ADD_FAILURE records the failure and goes on, so the remaining rows still run.
      ADD_FAILURE() << "opened";
    } catch (const table_creation_error& e) {
      EXPECT_EQ(c.expected, e.message());
    }
  }
  // Creating a table must not make the missing folder on its way to failing.
  EXPECT_FALSE(std::filesystem::exists(dir_.path("no_such_folder")));
}

// As an ordinary user (root reads any file).
TEST_F(TableFileTest, UnreadableFile) {
  write_sample();
  // Mode 0 takes away every permission. Were this to fail unnoticed, the file would open and the
  // comparison below would blame the library.
  ASSERT_EQ(0, chmod(path_.c_str(), 0));
  EXPECT_EQ("DBF Error: Unable to open \"" + path_ + "\" in mode \"read_only\"",
            as_ordinary_user(dir_.path(), [&] { return opening_error(); }));
}

TEST_F(TableFileTest, AddFieldAfterAppendFails) {
  DBFTable table(path_, create_new);
  table.add_field(kArcId);
  { DBFCursor(table, 0).append(); }
  // Record 0 already has the 10-byte layout of one field, and a second field would change the
  // length of records that exist.
  try {
    table.add_field(kLength);
    ADD_FAILURE() << "added";
  } catch (const DBFException& e) {
    EXPECT_EQ("DBF Error: general error", e.message());
  }
  // The refused field must leave nothing behind: still one field, a record of 1 + 9 = 10 bytes and
  // a header of 32 + 32 + 1 = 65.
  EXPECT_EQ(1u, table.fields().size());
  EXPECT_EQ(10, table.record_length());
  EXPECT_EQ(65, table.header_length());
}

TEST_F(TableFileTest, FieldsPastTheTwoByteLengthsAreRefused) {
  // Header length 32 + 32 * 2046 + 1 = 65,505 fits two bytes; one field
  // more makes 65,537. A record of 1 + 255 * 257 = 65,536 bytes does not fit.
  const struct {
    const char* comment;
    // The number of fields tried, of which the last is refused. Each row reaches one limit only:
    // 2,047 fields of one byte need a record of just 2,048 bytes, and 257 fields need a header of
    // 8,257.
    int fields;
    int width;
    const char* limit;
  } cases[] = {
      {"2,047 fields", 2047, 1, "a table holds at most 2046 fields"},
      {"257 fields of 255 bytes", 257, 255, "a record holds at most 65535 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    {
      DBFTable table(path_, create_new);
      // Stops one short of c.fields, so each field added here must be accepted. For 256 fields of
      // 255 bytes the record is 65,281 bytes long.
      for (int i = 0; i + 1 < c.fields; ++i)
        table.add_field({"F" + std::to_string(i), 'C', c.width, 0});
      try {
        table.add_field({"LAST", 'C', c.width, 0});
        ADD_FAILURE() << "added";
      } catch (const field_does_not_fit& e) {
        EXPECT_EQ("DBF Error: Field \"LAST\" does not fit in \"" + path_ + "\": " + c.limit,
                  e.message());
      }
      EXPECT_EQ(size_t(c.fields - 1), table.fields().size());
    }
    // The table written holds the fields that fit, and reads back.
    DBFTable table(path_, read_only);
    EXPECT_EQ(size_t(c.fields - 1), table.fields().size());
    EXPECT_EQ(33 + 32 * (c.fields - 1), table.header_length());
    EXPECT_EQ(1 + c.width * (c.fields - 1), table.record_length());
  }
}

TEST_F(TableFileTest, CreatingOverAnExistingFileReplacesIt) {
  write_sample();
  {
    DBFTable table(path_, create_new);
    EXPECT_EQ(0, table.record_count());
    EXPECT_TRUE(table.fields().empty());
    table.add_field({"NAME", 'C', 20, 0});
  }
  const std::string file = read_file(path_);
  // Header start, one descriptor and terminator: 32 + 32 + 1. Nothing is left of the 155 bytes
  // that stood there before.
  EXPECT_EQ(65u, file.size());
  DBFTable reread(path_, read_only);
  ASSERT_EQ(1u, reread.fields().size());
  EXPECT_EQ("NAME", reread.fields()[0].name);
  EXPECT_EQ(0, reread.record_count());
}

// A read_only table may not be changed: the change could never reach the
// file, and the header would count a record that is not there.
TEST_F(TableFileTest, ReadOnlyTableRefusesChanges) {
  write_sample();
  const std::string before = read_file(path_);
  {
    DBFTable table(path_, read_only);
    DBFCursor cursor(table, 1);
    try {
      // The error comes on asking for the writable bytes, before a caller could change any. The
      // cursor stands on record 1, which is the number in the message.
      cursor.record_for_update();
      ADD_FAILURE() << "changed";
    } catch (const table_io_error& e) {
      EXPECT_EQ("DBF Error: Unable to change record 1 of \"" + path_ + "\"", e.message());
    }
    try {
      cursor.append();
      ADD_FAILURE() << "appended";
    } catch (const table_io_error& e) {
      EXPECT_EQ("DBF Error: Unable to append a record to \"" + path_ + "\"", e.message());
    }
    // The refused append must not have raised the count in memory either.
    EXPECT_EQ(3, table.record_count());
  }
  EXPECT_EQ(before, read_file(path_));
}

// The count is a signed 32-bit number in the header: it cannot go past the
// largest one.
TEST_F(TableFileTest, AppendToAFullCount) {
  write_sample();
  std::string file = read_file(path_);
  // The table opens with this count although the file holds three records, since missing records
  // are reported on reading. One more would overflow int32_t, and a negative count in the header
  // makes a table unreadable.
  put_le(file, 4, 0x7FFFFFFF, 4);
  write_file(path_, file);
  DBFTable table(path_, read_write);
  DBFCursor cursor(table, 0);
  try {
    cursor.append();
    ADD_FAILURE() << "appended";
  } catch (const table_io_error& e) {
    EXPECT_EQ("DBF Error: Unable to append a record to \"" + path_ + "\"", e.message());
  }
  EXPECT_EQ(0x7FFFFFFF, table.record_count());
}

// Appending to an existing table rewrites only the date and the count: other
// programs' header bytes stay.
TEST_F(TableFileTest, AppendingRewritesOnlyDateAndCount) {
  write_sample();
  std::string file = read_file(path_);
  // The date is set to bytes that cannot be today's, so the rewriting shows; version 0x83, the
  // byte at 29 and the field address must survive it.
  file.replace(0, 4, "\x83\x01\x01\x01");
  file[29] = 0x57;
  file.replace(44, 4, "abcd");
  write_file(path_, file);
  {
    DBFTable table(path_, read_write);
    DBFCursor cursor(table, 0);
    cursor.append();
    std::memcpy(cursor.record_for_update() + 1, "        4    0.001", 18);
    cursor.next();
  }
  std::string expected = file;
  expected.replace(1, 3, today());
  put_le(expected, 4, 4, 4);
  // Drops the old end marker, whose place the new record takes. The text added next has one blank
  // more than the 18 bytes copied above: the deletion flag.
  expected.pop_back();
  expected += "         4    0.001\x1A";
  EXPECT_EQ(expected, read_file(path_));
}

TEST_F(TableFileTest, ChangingARecordInPlace) {
  write_sample();
  const std::string before = read_file(path_);
  {
    DBFTable table(path_, read_write);
    DBFCursor cursor(table, 1);
    // Byte 0 is the deletion flag, so this marks record 1 as deleted without touching its fields.
    cursor.record_for_update()[0] = '*';
    cursor.next();
    EXPECT_EQ(kSampleFields[2], std::string(cursor.record() + 1, 18));
    cursor.next();  // past the last record: nothing is created
    EXPECT_EQ(3, table.record_count());
  }
  std::string expected = before;
  expected[97 + 19] = '*';
  EXPECT_EQ(expected, read_file(path_));  // count unchanged: header not rewritten
}

TEST_F(TableFileTest, HeaderThatCannotBeWritten) {
  DBFTable table(path_, create_new);
  table.add_field(kArcId);
  // The table's descriptor now reads the file only.
  const int reader = open(path_.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(dup2(reader, table.descriptor()), table.descriptor());
  close(reader);
  try {
    // Closed by hand because close reports the failure as an exception, which a destructor would
    // keep quiet.
    table.close();
    ADD_FAILURE() << "closed";
  } catch (const table_io_error& e) {
    EXPECT_EQ("DBF Error: Unable to write the header of \"" + path_ + "\"", e.message());
  }
  // Still empty: add_field had written nothing, and the header write in close was the first one.
  EXPECT_EQ(read_file(path_), "");
}

TEST_F(TableFileTest, RecordsThatCannotBeWritten) {
  // A Linux device that accepts opening but fails each write as if the disk were full. Systems
  // without it skip the test.
  const std::string full = "/dev/full";
  if (access(full.c_str(), W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  DBFTable table(full, create_new);
  table.add_field(kArcId);
  DBFCursor cursor(table, 0);
  // Succeeds even here, as the new record is held in memory; the failed write shows in flush.
  cursor.append();
  try {
    cursor.flush();
    ADD_FAILURE() << "flushed";
  } catch (const table_io_error& e) {
    EXPECT_EQ("DBF Error: Unable to write record 0 of \"/dev/full\"", e.message());
  }
  try {
    table.close();
    ADD_FAILURE() << "closed";
  } catch (const table_io_error& e) {
    EXPECT_EQ("DBF Error: Unable to write the header of \"/dev/full\"", e.message());
  }
  cursor.append();  // its write fails again in the destructors, which stay quiet
}

// Why a table cannot be read, in plain words: a valid table written by the
// library, then one documented byte changed or the file cut, and files that
// are no dBase table at all.
class UnreadableTable : public ::testing::Test {
 protected:
  // Runs before each test. The table is closed by hand because the file is read while the object
  // still exists, and bytes_ must hold the finished header with its count of 3.
  void SetUp() override {
    DBFTable table(path_, create_new);
    table.add_field(DBFFieldDesc{"ARC_ID", 'N', 9, 0});
    table.add_field(DBFFieldDesc{"LENGTH", 'N', 9, 3});
    DBFCursor cursor(table, 0);
    for (int i = 0; i < 3; ++i) {
      cursor.append();
      std::memcpy(cursor.record_for_update() + 1, "        1    1.000", 18);
      cursor.next();
    }
    cursor.flush();
    table.close();
    bytes_ = read_file(path_);
  }
  // Changes a copy of bytes_, so each call starts from the valid table and earlier changes do not
  // add up.
  std::string with(std::size_t offset, unsigned char value) {
    std::string b = bytes_;
    b[offset] = char(value);
    write_file(path_, b);
    return reason(path_);
  }
  std::string cut(std::size_t size) {
    write_file(path_, bytes_.substr(0, size));
    return reason(path_);
  }
  // The reason of the failure of opening path and reading all its records,
  // "" when they can be read.
  static std::string reason(const std::string& path) {
    try {
      DBFTable table(path, read_only);
      DBFCursor cursor(table, 0);
      // record() is called for its error alone: it or the move to the record raises the exception
      // when the record is not whole. The last next() steps past the end, which is allowed.
      for (int32_t i = 0; i < table.record_count(); ++i, cursor.next()) cursor.record();
      return "";
    } catch (const DBFException& e) {
      return e.reason();
    }
  }
  ScratchDir dir_;
  std::string path_ = dir_.path("t.dbf");
  std::string bytes_;
};

TEST_F(UnreadableTable, SaysWhy) {
  EXPECT_EQ(reason(path_), "");
  EXPECT_EQ(reason(dir_.path("none.dbf")), "does not exist");
  EXPECT_EQ(reason(dir_.path()), "is a folder, not a table");
  EXPECT_EQ(cut(11), "is too short for a dBase header (11 bytes)");
  EXPECT_EQ(with(0, 0x8C), "is a dBase 7 table, which the programs do not read");
  EXPECT_EQ(with(7, 0x80), "has a negative record count in its header");
  EXPECT_EQ(with(8, 31), "has a header length of 31, below the 32 bytes of a dBase header");
  EXPECT_EQ(with(10, 18),
            "has fields that do not fit its record length (the fields need 19 bytes, a record "
            "holds 18)");
  EXPECT_EQ(cut(60), "ends inside its field descriptors");
  EXPECT_EQ(cut(97 + 19 * 2),
            "holds 2 of the 3 records its header counts (the file was cut short)");
  EXPECT_EQ(cut(0), "is an empty file");
  write_file(path_, "ARC_ID,FNODE_,TNODE_,LENGTH\n1,2,3,4.5\n");
  EXPECT_EQ(reason(path_), "is a CSV file, not a dBase table: make one with dbfmake");
  write_file(path_, "ARC_ID;LENGTH\r\n");
  EXPECT_EQ(reason(path_), "is a CSV file, not a dBase table: make one with dbfmake");
  // A shapefile's main file: file code 9994 big-endian, then zeros.
  write_file(path_, std::string("\x00\x00\x27\x0A", 4) + std::string(96, '\0'));
  EXPECT_EQ(reason(path_),
            "holds a shapefile's shapes, not its table: name the .dbf file beside it");
  // An SQLite database: its 16-byte header string, then its application id
  // at offset 68 ("GPKG" for a GeoPackage, "GP10" or "GP11" before 1.2).
  const std::string sqlite = std::string("SQLite format 3\0", 16) + std::string(84, '\0');
  auto with_id = [&](const char* id) { return sqlite.substr(0, 68) + id + sqlite.substr(72); };
  const char kGeoPackage[] = "is a GeoPackage, not a dBase table: netbuild reads stream layers";
  for (const char* id : {"GPKG", "GP10", "GP11"}) {
    write_file(path_, with_id(id));
    EXPECT_EQ(reason(path_), kGeoPackage) << id;
  }
  write_file(path_, sqlite);
  EXPECT_EQ(reason(path_), "is an SQLite database, not a dBase table");
  // Cut before the application id: an SQLite database still.
  write_file(path_, sqlite.substr(0, 20));
  EXPECT_EQ(reason(path_), "is an SQLite database, not a dBase table");
  // One byte off the header string: read as a dBase header.
  write_file(path_, "SQLite format 4" + with_id("GPKG").substr(15));
  EXPECT_EQ(reason(path_).rfind("is an SQLite", 0), std::string::npos);
}

}  // namespace
