/*
 * Tests the DBF layer through the engine's commands: creating tables and their memo files, storing
 * and reading each field type, dBASE II and version-4 headers, refusing damaged or cut-short
 * files, counting records from the file size, dating the header and OEM translation. Each test
 * either creates a table with the engine or writes raw bytes built by dbfBytes. It then opens the
 * table with USE and checks fields, error codes or the file's bytes, read back with readBytes. The
 * fixture supplies the directory dir for the files.
 */
#include "engine/storage/dbf.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;
using testing_support::getField;
using testing_support::setField;

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A version-3 style file: header for the fields, then the records' bytes as given.
std::vector<std::uint8_t> dbfBytes(std::uint8_t version, std::uint32_t count,
                                   const std::vector<dbf::Descriptor>& fields, const std::string& records) {
  // The header is the prolog, one 32-byte descriptor per field and the 0x0D end, so a single field
  // gives 32 + 32 + 1 = 65.
  const std::size_t header = 32 + 32 * fields.size() + 1;
  std::vector<std::uint8_t> bytes(header, 0);
  bytes[0] = version;
  dbf::put32(&bytes[4], count);
  dbf::put16(&bytes[8], static_cast<std::uint16_t>(header));
  // The record length counts the deletion flag; no 0x1A mark follows the records unless `records`
  // carries it.
  std::uint16_t length = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    dbf::encodeDescriptor(fields[i], std::span<std::uint8_t, 32>(&bytes[32 + 32 * i], 32));
    length = static_cast<std::uint16_t>(length + fields[i].width);
  }
  dbf::put16(&bytes[10], length);
  bytes[header - 1] = dbf::kHeaderEnd;
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

class DbfTest : public testing_support::EngineTest {};

TEST_F(DbfTest, CreatesTheHeaderAndEmptyMemoFileOfATableWithMemos) {
  const std::string path = dir.file("orders.dbf");
  createTable(path, {{"name", 'C', 10, 0}, {"amount", 'N', 10, 2}, {"done", 'L', 0, 0}, {"notes", 'M', 0, 0}});
  ASSERT_EQ(ErrorCode, 0);
  const auto bytes = readBytes(path);
  // The file is a 161-byte header (32 + 4 * 32 + 1) and the 0x1A mark, with no records. The record
  // length of 32 is 1 + 10 + 10 + 1 + 10, so the logical field gets width 1 and the memo width 10,
  // although both were given 0.
  ASSERT_EQ(bytes.size(), 162u);
  // Bit 7 of 0x8B marks the memo file.
  EXPECT_EQ(bytes[0], 0x8B);
  EXPECT_EQ(dbf::get16(&bytes[8]), 161);
  EXPECT_EQ(dbf::get16(&bytes[10]), 32);
  EXPECT_EQ(dbf::get32(&bytes[4]), 0u);
  EXPECT_EQ(bytes[160], 0x0D);
  EXPECT_EQ(bytes[161], 0x1A);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32]), 4), "NAME");
  const auto memo = readBytes(dir.file("orders.DBT"));
  // The memo file has its next free block, 1, at byte 0, the table's name without extension at
  // byte 8 and the block size 512 at byte 20.
  ASSERT_EQ(memo.size(), 24u);
  EXPECT_EQ(dbf::get32(&memo[0]), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&memo[8]), 6), "orders");
  EXPECT_EQ(dbf::get16(&memo[18]), 0x0102);
  EXPECT_EQ(dbf::get16(&memo[20]), 512);
}

TEST_F(DbfTest, RefusesBadFieldDefinitionsWithoutWritingAFile) {
  // Zero width, an unknown type, a blank name and no fields at all are each refused with 211
  // before any file is written.
  const std::vector<std::vector<TFieldDef>> cases = {
      {{"NAME", 'C', 0, 0}}, {{"NAME", 'X', 5, 0}}, {{"   ", 'C', 5, 0}}, {}};
  for (const auto& defs : cases) {
    const std::string path = dir.file("bad.dbf");
    createTable(path, defs);
    EXPECT_EQ(ErrorCode, 211);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(DbfTest, ABlankFieldNameIsReportedAsSuchFirst) {
  // With error checking and exception mode on, the error is raised as EQuenError, and its text
  // carries both the code and the cause.
  SetErrorCheck(true);
  SetExceptionMode(true);
  try {
    createTable(dir.file("bad.dbf"), {{"  ", 'C', 5, 0}});
    FAIL() << "expected the engine to raise";
  } catch (const EQuenError& e) {
    EXPECT_NE(std::string(e.what()).find("Error # 220 (Invalid parameter)"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Empty field name"), std::string::npos);
  }
}

TEST_F(DbfTest, StoresEachTypeAsDbaseText) {
  // Style 0 reads month/day/year, and with the pivot at 1956, "26" stores as 2026 and "55" as
  // 2055.
  DateStyle = 0;
  CenturyOn = false;
  CenturyPivot = 1956;
  const std::string path = dir.file("types.dbf");
  createTable(path, {{"NAME", 'C', 5, 0}, {"PRICE", 'N', 8, 2}, {"QTY", 'N', 5, 0}, {"DAY", 'D', 0, 0},
                     {"OK", 'L', 0, 0}, {"NOTE", 'M', 0, 0}, {"RATE", 'F', 6, 3}});
  USE(path + " exclusive");
  ASSERT_EQ(ErrorCode, 0);
  struct Case {
    std::vector<std::string> values;
    std::string stored;  // the record after the deletion flag
  };
  // A number too wide for its field is stored as stars: 123456.78 needs 9 of PRICE's 8 characters,
  // and 99.9999 rounds to 100.000, which is 7 of RATE's 6. Values that round to zero are stored
  // without a sign (-0.001, -0.0004). A date that cannot be read, blank or not, is stored as 8
  // spaces.
  const std::vector<Case> cases = {
      {{"Smith", "12.5", "3", "12/31/26", "T", "0", "1.25"}, "Smith   12.50    320261231T         0 1.250"},
      {{"Li", "123456.78", "-42", "01/02/55", "F", "7", "-0.0004"}, "Li   ********  -4220550102F         7 0.000"},
      {{"", "-0.001", "0", "  /  /  ", "F", "0", "99.9999"}, "         0.00    0        F         0******"},
      {{"Ok", "12345.678", "99999", "2/3/26", "F", "0", "0"}, "Ok   12345.689999920260203F         0 0.000"},
      {{"Ab", "1", "0", "ab/cd/ef", "F", "0", "0"}, "Ab       1.00    0        F         0 0.000"},
      // Halves of the last decimal as typed round away from zero.
      {{"Half", "0.125", "0", "", "F", "0", "-1.0005"}, "Half     0.13    0        F         0-1.001"},
      {{"Half", "1.005", "0", "", "F", "0", "2.0004"}, "Half     1.01    0        F         0 2.000"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(appendRecord(c.values));
    // Field 0 of Peek is the deletion flag.
    EXPECT_EQ(Peek(0, RecNo()) + std::string(), " ") << "deletion flag";
  }
  CloseArea();
  const auto bytes = readBytes(path);
  // After the close the records are read straight from the file: record i starts at header + i *
  // length, and its flag byte is skipped.
  const std::size_t header = dbf::get16(&bytes[8]), length = dbf::get16(&bytes[10]);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[header + i * length + 1]), length - 1),
              cases[i].stored);
}

TEST_F(DbfTest, ReadsLogicalsAndNumbersTolerantly) {
  const std::string path = dir.file("raw.dbf");
  // Each record is 16 bytes: the flag, a 1-byte logical, a 6-byte number and an 8-byte date. "y",
  // "t" and "Y" read as true and "?" as false. "abc" and "******" read as 0, "-3.7" shows as -3 in
  // a field without decimals, and "+00007" shows as 7. The fourth record is deleted, yet it is
  // still visited.
  writeBytes(path, dbfBytes(3, 5, {{"OK", 'L', 1, 0}, {"N", 'N', 6, 0}, {"D", 'D', 8, 0}},
                            " y    12        "
                            " ?   abc20261301"
                            " t  -3.720260102"
                            "*T+00007        "
                            " Y******        "));
  USE(path);
  ASSERT_EQ(ErrorCode, 0);
  DateStyle = 0;
  const std::vector<std::vector<std::string>> expected = {
      {"T", "12"}, {"F", "0"}, {"T", "-3"}, {"T", "7"}, {"T", "0"}};
  for (const auto& row : expected) {
    EXPECT_EQ(getField(1), row[0]);
    EXPECT_EQ(getField(2), row[1]);
    SKIP(1);
  }
  // The header's count of 5 matches the 80 record bytes, so the fifth SKIP reaches the end of the
  // file.
  EXPECT_TRUE(dEOF());
}

TEST_F(DbfTest, DatesFollowTheDateStyle) {
  CenturyPivot = 1956;
  const std::string path = dir.file("dates.dbf");
  createTable(path, {{"DAY", 'D', 0, 0}});
  USE(path);
  struct Case {
    int style;
    bool century;
    std::string text;
  };
  // Each style and century setting reads back in its own form, and every one stores the same
  // 20261231.
  const std::vector<Case> cases = {{0, false, "12/31/26"}, {1, false, "26.12.31"}, {2, true, "31/12/2026"},
                                   {3, false, "31-12-26"}, {5, true, "31.12.2026"}};
  for (const auto& c : cases) {
    DateStyle = c.style;
    CenturyOn = c.century;
    ASSERT_TRUE(appendRecord({c.text}));
    GO(RecNo());
    EXPECT_EQ(getField(1), c.text) << c.style;
    EXPECT_EQ(Peek(1, RecNo()), "20261231") << c.style;
  }
  // Digits where the style has its separators make no date: stored blank, never as month 20.
  const std::vector<Case> digitsOnly = {{0, false, "20261231"}, {1, false, "26123112"}, {2, true, "3112202612"},
                                        {0, true, "1231202600"}};
  for (const auto& c : digitsOnly) {
    DateStyle = c.style;
    CenturyOn = c.century;
    ASSERT_TRUE(appendRecord({c.text}));
    EXPECT_EQ(Peek(1, RecNo()), "        ") << c.style << " " << c.text;
  }
}

TEST_F(DbfTest, OpensADbaseIITable) {
  // 8-byte prolog, 16-byte descriptors ended by 0x0D, records from offset 521.
  std::vector<std::uint8_t> bytes(521, 0);
  bytes[0] = 2;
  dbf::put16(&bytes[1], 2);
  // The record length is 9 (flag, CODE 4, QTY 3, OK 1), and the 16-bit count of 2 sits at byte 1.
  dbf::put16(&bytes[6], 1 + 4 + 3 + 1);
  const std::vector<dbf::Descriptor> fields = {{"CODE", 'C', 4, 0}, {"QTY", 'N', 3, 0}, {"OK", 'L', 1, 0}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::uint8_t* d = &bytes[8 + 16 * i];
    std::copy(fields[i].name.begin(), fields[i].name.end(), d);
    d[11] = static_cast<std::uint8_t>(fields[i].type);
    d[12] = fields[i].width;
  }
  // The 0x0D ends the field list right after the third 16-byte descriptor, at 8 + 48 = 56.
  bytes[8 + 16 * 3] = 0x0D;
  // " AB   12T" is a live record and "*CD    7F" a deleted one.
  const std::string records = " AB   12T*CD    7F";
  bytes.insert(bytes.end(), records.begin(), records.end());
  const std::string path = dir.file("old.dbf");
  writeBytes(path, bytes);
  USE(path);
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(FieldCount(), 3);
  EXPECT_EQ(RecCount(), 2);
  EXPECT_EQ(getField(1), "AB");
  EXPECT_EQ(getField(2), "12");
  GO(2);
  EXPECT_TRUE(Deleted());
  EXPECT_EQ(getField(1), "CD");
  ASSERT_TRUE(RLock());
  // The write is refused even though the record is locked.
  Replace();
  EXPECT_EQ(ErrorCode, 5) << "dBASE II tables are read only";
}

TEST_F(DbfTest, DamagedHeadersGiveErrorsNotCrashes) {
  // The good file has a 65-byte header, a record length of 6 and one record, 71 bytes in all; each
  // case changes one value or cuts the file.
  const auto good = dbfBytes(3, 1, {{"NAME", 'C', 5, 0}}, " Smith");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t error;
    const char* detail;
  };
  auto with = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return bytes;
  };
  // Byte 48 is the width of the first descriptor (32 + 16) and byte 43 its type (32 + 11). A
  // header length of 40 leaves no room for one descriptor and its end mark, while 321 lies past
  // the 71-byte file.
  const std::vector<Case> cases = {
      {"empty file", {}, 210, "Prolog is less than 32 bytes"},
      {"short prolog", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), 210, "Prolog is less than 32 bytes"},
      {"version byte", with([](auto& b) { b[0] = 0x30; }), 210, "Invalid version byte"},
      {"no fields", with([](auto& b) { dbf::put16(&b[8], 40); }), 210, "Number of fields is out of range"},
      {"too many fields", with([](auto& b) { dbf::put16(&b[8], 65000); }), 210, "Number of fields is out of range"},
      {"header past the end", with([](auto& b) { dbf::put16(&b[8], 32 * 10 + 1); }), 100, "shorter than its header"},
      {"record shorter than its fields", with([](auto& b) { dbf::put16(&b[10], 3); }), 210,
       "Record length 3 does not match its fields, 6"},
      {"record longer than its fields", with([](auto& b) { dbf::put16(&b[10], 9); }), 210,
       "Record length 9 does not match its fields, 6"},
      {"a field narrower than it was", with([](auto& b) { b[48] = 4; }), 210,
       "Record length 6 does not match its fields, 5"},
      {"cut inside the field list", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), 100,
       "shorter than its header"},
      {"cut before the header's end mark", std::vector<std::uint8_t>(good.begin(), good.begin() + 64), 100,
       "shorter than its header"},
      {"terminator first", with([](auto& b) { b[32] = 0x0D; }), 222, "Error reading"},
      {"bad type", with([](auto& b) { b[43] = 'X'; }), 211, "Error reading"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("damaged.dbf");
    writeBytes(path, c.bytes);
    USE(path);
    EXPECT_EQ(ErrorCode, c.error) << c.what;
    EXPECT_NE(ErrorDetail.find(c.detail), std::string::npos) << c.what << ": " << ErrorDetail;
    // No area is left open after any of these failures.
    EXPECT_EQ(Area(), nullptr) << c.what;
  }
}

// The header's count is rewritten only when a writer finishes: one that died leaves it
// behind the records it appended, and every open, exclusive or shared, counts the whole
// records of the file instead. A file holding fewer records than its header counts was cut
// short and is refused, never read short; only a pack or a taken-back append shortens a
// file, and each leaves the end mark right after its last record.
TEST_F(DbfTest, EveryOpenCountsTheRecordsTheFileHoldsAndAFileCutShortIsRefused) {
  // Records are 3 bytes each (the flag and the 2-byte ID), so twelve holds 36 bytes.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " R" + std::to_string(i % 10);
  struct Case {
    const char* what;
    std::uint32_t header;
    std::string records;
    std::int32_t count;  // 0: refused
  };
  // Each accepted case either holds more records than its header counts or ends with 0x1A right
  // after its last whole record; each refused case does neither.
  const Case cases[] = {
      {"stale header", 10, twelve, 12},
      {"shortened by a pack before its header", 5, " R0 R1\x1a", 2},
      {"header beyond the largest signed count, shortened", 0xFFFFFFFF, " R0 R1\x1a", 2},
      {"a record cut short by the file end", 3, " R0 R1 ", 0},
      {"cut at a record's end", 3, " R0 R1", 0},
      {"cut after an end mark that is a field's byte", 3, " R0 R\x1a", 0},
      {"a header counting a million", 1000000, " R0 R1", 0},
  };
  for (const Case& c : cases) {
    // Every case is opened both exclusive and shared, since both kinds of open count the records
    // from the file.
    for (const bool exclusive : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (exclusive ? " exclusive" : " shared"));
      const std::string path = dir.file("count.dbf");
      const auto bytes = dbfBytes(3, c.header, {{"ID", 'C', 2, 0}}, c.records);
      writeBytes(path, bytes);
      USE(path + (exclusive ? " exclusive" : ""));
      if (c.count == 0) {
        EXPECT_EQ(ErrorCode, 100);
        // The message counts whole records by integer division: " R0 R1 " has 7 bytes, so it holds
        // 2.
        EXPECT_NE(ErrorDetail.find("(the file holds " + std::to_string(c.records.size() / 3) + " of the " +
                                   std::to_string(c.header) +
                                   " records its header counts: it was cut short)"),
                  std::string::npos)
            << ErrorDetail;
        EXPECT_EQ(Area(), nullptr);
        EXPECT_EQ(readBytes(path), bytes) << "left as it was";
        continue;
      }
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
      EXPECT_EQ(Area()->recordCount, c.count);
      GoBottom();
      EXPECT_EQ(RecNo(), c.count);
      SKIP(1);
      EXPECT_TRUE(dEOF());
      // Skipping past the last record leaves the record number one beyond it, yet GO to that
      // number is refused with 212.
      EXPECT_EQ(RecNo(), c.count + 1);
      GO(c.count + 1);
      EXPECT_EQ(ErrorCode, 212);
      GO(c.count);
      EXPECT_EQ(ErrorCode, 0);
      // The last record was written with digit (count - 1) % 10, so the twelfth of twelve reads
      // "R1".
      EXPECT_EQ(getField(1), "R" + std::to_string((c.count - 1) % 10));
      CloseAll();
    }
  }
}

// A rewrite writes today's date into the header, once a day: a rewrite later the same day
// finds it there, and the first one of the next day writes the new date.
TEST_F(DbfTest, ARewriteDatesTheHeaderOnceADay) {
  const std::string path = dir.file("dated.dbf");
  writeBytes(path, dbfBytes(3, 1, {{"ID", 'C', 2, 0}}, " R0"));
  // The time zone is the test's to move, and goes back however the test ends.
  struct Zone {
    // On exit the zone is put back as it was, or removed if TZ was unset, and tzset makes the C
    // library read it again.
    std::optional<std::string> was;
    Zone() {
      if (const char* z = std::getenv("TZ")) was = z;
    }
    ~Zone() {
      if (was) ::setenv("TZ", was->c_str(), 1);
      else ::unsetenv("TZ");
      ::tzset();
    }
    void set(const char* z) const {
      ::setenv("TZ", z, 1);
      ::tzset();
    }
  } zone;
  const auto rewrite = [&](const std::string& value) {
    // FinishDbf is called while the lock is still held, so the header is written before Unlock.
    ASSERT_TRUE(RLock());
    setField(1, value);
    Replace();
    ASSERT_EQ(FinishDbf(*Area()), 0);
    Unlock();
  };
  const auto headerDate = [&] {
    const auto bytes = readBytes(path);
    // Header bytes 1 to 3 hold the date as year - 1900, month and day.
    return std::vector<int>{bytes[1] + 1900, bytes[2], bytes[3]};
  };
  const auto today = [] {
    const SystemDate d = GetDate();
    return std::vector<int>{d.year, d.month, d.day};
  };
  // Twelve hours behind UTC, then fourteen ahead: the local date moves on by a day or two.
  zone.set("WEST+12");
  USE(path);
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  rewrite("R1");
  EXPECT_EQ(headerDate(), today());
  const std::vector<int> firstDay = today();
  rewrite("R2");
  EXPECT_EQ(headerDate(), firstDay);
  zone.set("EAST-14");
  // Without a change of date, the third rewrite could not show a new one.
  ASSERT_NE(today(), firstDay);
  rewrite("R3");
  EXPECT_EQ(headerDate(), today());
  CloseAll();
  USE(path);
  EXPECT_EQ(getField(1), "R3");
  // After the reopen, the last rewrite and the header's count are read back.
  EXPECT_EQ(RecCount(), 1);
}

TEST_F(DbfTest, OpensVersion4TablesEmptyAndFull) {
  // 68-byte header start, 48-byte descriptors.
  auto v4 = [](std::uint32_t count, const std::string& records) {
    // The header length is 165: a 68-byte start, two 48-byte descriptors and the end mark. The
    // record length of 10 is the flag, 6 and 3.
    std::vector<std::uint8_t> bytes(68 + 2 * 48 + 1, 0);
    bytes[0] = 4;
    dbf::put32(&bytes[4], count);
    dbf::put16(&bytes[8], static_cast<std::uint16_t>(bytes.size()));
    dbf::put16(&bytes[10], 1 + 6 + 3);
    const std::pair<std::string, char> fields[] = {{"LONGERNAME", 'C'}, {"QTY", 'N'}};
    const std::uint8_t widths[] = {6, 3};
    for (int i = 0; i < 2; ++i) {
      std::uint8_t* d = &bytes[68 + 48 * i];
      std::copy(fields[i].first.begin(), fields[i].first.end(), d);
      // In a version-4 descriptor the type sits at byte 32 and the width at byte 33, after the
      // 32-byte name.
      d[32] = static_cast<std::uint8_t>(fields[i].second);
      d[33] = widths[i];
    }
    bytes.back() = 0x0D;
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
  };
  const std::string path = dir.file("four.dbf");
  writeBytes(path, v4(0, ""));
  USE(path);
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(FieldCount(), 2);
  EXPECT_EQ(Field(1), "LONGERNAME");
  EXPECT_TRUE(dEOF());
  CloseArea();
  writeBytes(path, v4(2, " abc    12 xyz   345"));
  USE(path);
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  GO(2);
  EXPECT_EQ(getField(1), "xyz");
  EXPECT_EQ(getField(2), "345");
  CloseArea();
  auto broken = v4(0, "");
  // A 0x0D where the first descriptor starts ends the field list before any field, giving the same
  // 222 as "terminator first" in version 3.
  broken[68] = 0x0D;
  writeBytes(path, broken);
  USE(path);
  EXPECT_EQ(ErrorCode, 222);
}

TEST_F(DbfTest, OemTablesTranslateAndFiltersSeeTheStoredForm) {
  const std::string path = dir.file("oem.dbf");
  createTable(path, {{"NAME", 'C', 4, 0}});
  std::string seen;
  // With AnsiTables false the table is OEM: text goes to disk in code page 437 and comes back as
  // Windows-1252 on reading.
  AnsiTables = false;
  // The last argument is the write filter. It receives the record after the deletion flag, here
  // the 4-byte NAME padded with a space.
  UseWithFilters(path, nullptr, 0, nullptr,
                 [&](std::uint8_t* data, std::size_t length) { seen.assign(reinterpret_cast<char*>(data), length); });
  ASSERT_EQ(ErrorCode, 0);
  ASSERT_TRUE(appendRecord({"\xE9t\xE9"}));  // "été" in Windows-1252
  EXPECT_EQ(seen, "\x82t\x82 ") << "the write filter receives code page 437";
  // Peek shows the stored bytes, while getField shows the translated text.
  EXPECT_EQ(Peek(1, 1), "\x82t\x82 ");
  GO(1);
  EXPECT_EQ(getField(1), "\xE9t\xE9");
}

}  // namespace
