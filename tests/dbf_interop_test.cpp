// Our DBF files against readers and writers nobody here wrote: Debian's python3-dbfread and
// python3-dbf.
#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

#include <fstream>

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;
using testing_support::getField;
using testing_support::runPython;

// Fixture for tests that exchange DBF files with the Python dbfread and dbf packages, run through
// runPython.
class DbfInteropTest : public testing_support::EngineTest {
 protected:
  // Fixes the date style, century and code page before each test, so dates read as month/day/year
  // with four-digit years ("03/04/2026" for 4 March 2026) and accented bytes are code page 1252.
  void SetUp() override {
    EngineTest::SetUp();
    DateStyle = 0;
    CenturyOn = true;
    AnsiTables = true;
  }
  // Every record as dbfread sees it, one line each: the values joined by "|".
  std::string readWithDbfread(const std::string& path) {
    int status = 0;
    // The script prints the header's record count and dbfread's count of deleted records, then one
    // line per live record. Fields named NOTE... are left out and a missing memo file is
    // tolerated, so plain and memo tables give the same text. Strict decoding makes a byte outside
    // cp1252 fail the script.
    const std::string out = runPython(
        "import dbfread\n"
        "t = dbfread.DBF(" + testing_support::pythonQuote(path) +
        ", encoding='cp1252', char_decode_errors='strict', ignore_missing_memofile=True)\n"
        "print(t.header.numrecords, len(t.deleted))\n"
        "for r in t:\n"
        "    print('|'.join('' if v is None else str(v) for k, v in r.items() if not k.startswith('NOTE')))\n",
        status);
    // A nonzero status means the script raised; its output then holds the Python message.
    EXPECT_EQ(status, 0) << out;
    return out;
  }
};

TEST_F(DbfInteropTest, DbfreadReadsWhatWeWrite) {
  // Runs once without and once with a memo field, which changes the header's version byte checked
  // below.
  for (const bool memo : {false, true}) {
    const std::string path = dir.file(memo ? "withmemo.dbf" : "plain.dbf");
    std::vector<TFieldDef> fields = {{"NAME", 'C', 12, 0}, {"HOURS", 'N', 8, 2}, {"QTY", 'N', 5, 0},
                                     {"WHEN", 'D', 0, 0},  {"BILL", 'L', 0, 0},  {"RATE", 'F', 9, 3}};
    if (memo) fields.push_back({"NOTES", 'M', 0, 0});
    createTable(path, fields);
    USE(path);
    ASSERT_EQ(ErrorCode, 0);
    EXPECT_EQ(Area()->version(), memo ? 0x8B : 3);
    // "\xE9" is é in cp1252; dbfread, told cp1252, must print it as the UTF-8 pair "\xC3\xA9".
    ASSERT_TRUE(appendRecord({"Ann \xE9t\xE9", "1.25", "-12", "12/31/2026", "T", "0.125"}));
    ASSERT_TRUE(appendRecord({"Gone", "0", "0", "01/01/2000", "F", "0"}));
    // Deleting needs the record lock. The deleted record stays in the file, so the header counts
    // 3, dbfread reports 1 deleted and prints no line for it.
    ASSERT_TRUE(RLock());
    DeleteRec();
    Unlock();
    // The blank name and date come back empty; dbfread gives None for the blank date, which the
    // script prints as nothing.
    ASSERT_TRUE(appendRecord({"", "-7.5", "99999", "", "F", "-1.5"}));
    CloseArea();
    EXPECT_EQ(readWithDbfread(path),
              "3 1\n"
              "Ann \xC3\xA9t\xC3\xA9|1.25|-12|2026-12-31|True|0.125\n"
              "|-7.5|99999||False|-1.5\n")
        << (memo ? "with memo" : "plain");
  }
}

// The header's language driver tells a reader the code page: ANSI tables name 1252, so a
// reader left to its defaults decodes accented names; OEM tables keep the byte they had.
TEST_F(DbfInteropTest, TheHeaderNamesTheCodePageOfAnsiTables) {
  for (const bool ansi : {true, false}) {
    // Set per pass, so one table is written as ANSI and one as OEM.
    AnsiTables = ansi;
    const std::string path = dir.file(ansi ? "ansi.dbf" : "oem.dbf");
    createTable(path, {{"NAME", 'C', 20, 0}});
    USE(path);
    ASSERT_EQ(ErrorCode, 0);
    ASSERT_TRUE(appendRecord({"M\xFCller & S\xF6hne"}));
    CloseArea();
    std::ifstream file(path, std::ios::binary);
    // Offset 29 of the DBF header is the language driver byte described above.
    file.seekg(29);
    EXPECT_EQ(file.get(), ansi ? 0x03 : 0x00) << (ansi ? "ANSI" : "OEM");
  }
  int status = 0;
  // No encoding is passed here: dbfread must take cp1252 from the header byte alone.
  const std::string out = runPython(
      "import dbfread\n"
      "t = dbfread.DBF(" + testing_support::pythonQuote(dir.file("ansi.dbf")) + ", char_decode_errors='strict')\n"
      "print(t.encoding, [r['NAME'] for r in t][0])\n",
      status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "cp1252 M\xC3\xBCller & S\xC3\xB6hne\n");
}

TEST_F(DbfInteropTest, WeReadAndExtendTablesThatPythonDbfWrote) {
  // "db3" and "fp" are python dbf table types; each writes its own version byte.
  for (const std::string kind : {"db3", "fp"}) {
    const std::string path = dir.file("made_" + kind + ".dbf");
    int status = 0;
    // The second record has a None date and an empty memo, so blanks another tool wrote must read
    // back as blanks.
    const std::string out = runPython(
        "import dbf, datetime\n"
        "t = dbf.Table(" + testing_support::pythonQuote(path) +
        ", 'NAME C(10); AMT N(8,2); WHEN D; OK L; NOTES M', dbf_type='" + kind + "')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('Alpha', 12.5, datetime.date(2026, 3, 4), True, 'first note'))\n"
        "t.append(('Beta', -3.25, None, False, ''))\n"
        "t.close()\n",
        status);
    ASSERT_EQ(status, 0) << out;
    USE(path);
    ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    EXPECT_EQ(Area()->version(), kind == "db3" ? 0x83 : 0xF5);
    EXPECT_EQ(RecCount(), 2);
    EXPECT_EQ(getField(1), "Alpha");
    // Numbers come back trimmed to "12.5", not padded to the field's width.
    EXPECT_EQ(getField(2), "12.5");
    EXPECT_EQ(getField(3), "03/04/2026");
    EXPECT_EQ(getField(4), "T");
    SKIP(1);
    EXPECT_EQ(getField(1), "Beta");
    EXPECT_EQ(getField(2), "-3.25");
    // A blank date reads as the empty date picture, separators only.
    EXPECT_EQ(getField(3), "  /  /    ");
    EXPECT_EQ(getField(4), "F");
    ASSERT_TRUE(appendRecord({"Gamma", "7", "05/06/2027", "T"}));
    CloseArea();
    const std::string read = readWithDbfread(path);
    // Searched rather than compared whole, because the rows python dbf wrote print in its own
    // formatting; N(8,2) reads back as float "7.0".
    EXPECT_NE(read.find("3 0\n"), std::string::npos) << read;
    EXPECT_NE(read.find("Gamma|7.0|2027-05-06|True"), std::string::npos) << read;
  }
}

}  // namespace
