/*
 * Tests LOCATE, CONTINUE, LocateByValue, Peek and Poke. Most run over a three-record table of five
 * typed fields, opened exclusive in SetUp. One test uses a virtual file in a caller's buffer, and
 * one uses a table of 2000 records. Each case table gives the record expected to be current after
 * the search, with 0 for a miss, which must leave the area at EOF.
 */
#include "engine/storage/locate.h"

#include <array>

#include "engine/storage/dates.h"
#include "engine/storage/navigation.h"
#include "engine/storage/locks.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;

class LocateTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Fixed date settings, so texts such as "12/31/26" read as the same date in every run, both
    // when appended and when searched.
    DateStyle = 0;
    CenturyOn = false;
    CenturyPivot = 1956;
    const std::string path = dir.file("people.dbf");
    createTable(path, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}, {"BORN", 'D', 0, 0},
                       {"RATE", 'N', 7, 2}, {"ACTIVE", 'L', 0, 0}});
    USE(path + " exclusive");
    ASSERT_TRUE(appendRecord({"Brown", "Rome", "01/02/80", "10.5", "T"}));
    ASSERT_TRUE(appendRecord({"Smith", "Oslo", "12/31/26", "99", "F"}));
    ASSERT_TRUE(appendRecord({"SMITHERS", "Paris", "  /  /  ", "0", "T"}));
  }
};

TEST_F(LocateTest, MatchesByTypeAndOption) {
  struct Case {
    std::string field, value;
    bool noCase, exact;
    std::int32_t found;  // 0: not found, at EOF
  };
  // "Smi" matches Smith as a prefix of its stored text, but EXACT needs all ten stored characters,
  // blanks included. NOCASE "smithe" skips "Smith     " (its sixth character is a blank) and finds
  // SMITHERS. The lower-case field name "name" still resolves to NAME.
  const std::vector<Case> cases = {
      {"NAME", "Smi", false, false, 2},
      {"NAME", "Smi", false, true, 0},
      {"NAME", "Smith     ", false, true, 2},
      {"NAME", "smith", true, true, 0},  // the stored field keeps its blanks
      {"NAME", "smithe", true, false, 3},
      {"BORN", "12/31/26", false, false, 2},
      {"RATE", "99", false, false, 2},
      {"ACTIVE", "T", false, false, 1},
      {"name", "Brown", false, false, 1},
  };
  for (const auto& c : cases) {
    const bool found = Locate(c.field, {c.value}, c.noCase, c.exact);
    EXPECT_EQ(found, c.found != 0) << c.field << " " << c.value;
    // On a miss the record number is not compared, so the expected 0 stands in for it.
    EXPECT_EQ(found ? RecNo() : 0, c.found) << c.field << " " << c.value;
    if (!found) {
      EXPECT_TRUE(dEOF());
    }
  }
}

// The options a field spec carries, against values longer than the field or found inside it.
TEST_F(LocateTest, FieldSpecOptionsMatchTheStoredText) {
  struct Case {
    std::string spec, value;
    std::int32_t found;  // 0: not found
  };
  // CONTAINED finds the value anywhere in the field. "ITHE" matches SMITHERS even without NOCASE
  // because the stored text is upper case. A value longer than CITY's 8 characters never matches.
  // EXACT takes "Paris" only when padded to the width.
  const std::vector<Case> cases = {
      {"NAME CONTAINED", "mit", 2},        {"NAME NOCASE CONTAINED", "ITHE", 3},
      {"NAME CONTAINED", "ITHE", 3},       {"NAME CONTAINED", "x", 0},
      {"CITY", "Parisienne", 0},           {"CITY", "Pari", 3},
      {"CITY EXACT", "Paris   ", 3},       {"CITY EXACT", "Paris", 0},
      {"CITY NOCASE", "OSLO", 2},          {"CITY NOCASE EXACT", "rome    ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec + " " + c.value);
    const bool found = LocateByValue(c.spec, c.value);
    EXPECT_EQ(found ? RecNo() : 0, c.found);
  }
}

TEST_F(LocateTest, SeveralFieldsFindTheFirstFieldThatMatches) {
  // No record has NAME "Jones", so CITY is tried next and finds Paris in record 3.
  EXPECT_TRUE(Locate("NAME;CITY", {"Jones", "Paris"}, false, false));
  EXPECT_EQ(RecNo(), 3);
  // NAME finds Smith in record 2 before CITY would find Rome in record 1: the first field that
  // matches wins, not the lowest record number.
  EXPECT_TRUE(Locate("NAME;CITY", {"Smith", "Rome"}, false, false));
  EXPECT_EQ(RecNo(), 2);
}

TEST_F(LocateTest, ContinueFindsTheNextAndFailsAfterAMiss) {
  // NOCASE "S" matches Smith (2) and SMITHERS (3), but not Brown.
  ASSERT_TRUE(Locate("NAME", {"S"}, true, false));
  EXPECT_EQ(RecNo(), 2);
  Continue();
  EXPECT_EQ(RecNo(), 3);
  Continue();
  EXPECT_TRUE(dEOF());
  // Once a CONTINUE has reached EOF, a further one is an error, not another miss.
  Continue();
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Call to CONTINUE not preceeded by call to LOCATE. [Continue]");
}

TEST_F(LocateTest, HiddenDeletedMatchesArePassedOver) {
  GO(2);
  // Record 2 is marked deleted and hidden, so the NOCASE prefix "SMITH" falls through to SMITHERS.
  DeleteRec();
  HideDeleted = true;
  EXPECT_TRUE(Locate("NAME", {"SMITH"}, true, false));
  EXPECT_EQ(RecNo(), 3);
}

TEST_F(LocateTest, UnknownFieldsAreReported) {
  EXPECT_FALSE(Locate("NOPE", {"x"}, false, false));
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Unrecognized field name [Locate/Count/Sum(NOPE)]");
}

TEST_F(LocateTest, PeekAndPokeWorkOnStoredBytes) {
  EXPECT_EQ(Peek(1, 2), "Smith     ");
  // A record past the last one gives an empty text, not an error.
  EXPECT_EQ(Peek(2, RecCount() + 1), "");
  GO(2);
  // Poke writes its two bytes over the start of field 1 in the file. The record loaded by GO(2)
  // keeps "Smith".
  Poke("AB", 1, 2);
  EXPECT_EQ(Peek(1, 2), "ABith     ");
  EXPECT_EQ(testing_support::getField(1), "Smith") << "the typed record is untouched";
}

// A virtual file is searched in the forms a table stores: a date as DTOS, a number with ".",
// whatever the date style shows and whatever the decimal point is.
TEST_F(LocateTest, AVirtualFileIsSearchedInTheStoredForms) {
  StartVirtualFiles();
  std::array<std::uint8_t, 24> buffer{};
  Select(2);
  USE("work linked list", buffer.data(), static_cast<std::uint16_t>(buffer.size()));
  // Each field's fifth value places it in the 24-byte buffer: BORN at byte 1, RATE at byte 12.
  AddStru({{"BORN", 'D', 0, 0, 1}, {"RATE", 'N', 7, 2, 12}});
  ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
  ASSERT_TRUE(appendRecord({"01/02/80", "10.5"}));
  ASSERT_TRUE(appendRecord({"12/31/26", "99"}));
  struct Case {
    char point;
    std::string field, value;
    std::int32_t found;
  };
  const std::vector<Case> cases = {
      {'.', "BORN", "12/31/26", 2}, {'.', "BORN", "01/02/80", 1}, {'.', "BORN", "01/03/80", 0},
      {'.', "RATE", "99", 2},       {'.', "RATE", "10.50", 1},    {',', "RATE", "10,5", 1},
      {',', "RATE", "99,00", 2},    {',', "BORN", "12/31/26", 2}, {',', "RATE", "10,6", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.point) + " " + c.field + " " + c.value);
    // The same stored 10.50 is found from "10.5" under '.' and from "10,5" under ','. Dates match
    // whatever the decimal point is.
    DecimalPoint = c.point;
    const bool found = Locate(c.field, {c.value}, false, false);
    EXPECT_EQ(found ? RecNo() : 0, c.found);
  }
  // Restored so that later tests search with the default point.
  DecimalPoint = '.';
}

// A table read in many chunks, whose records lie across pages and chunk edges: every match
// is found in order, from the first record and from wherever Continue starts.
TEST_F(LocateTest, AScanOverManyChunksFindsEveryMatchInOrder) {
  const std::string path = dir.file("codes.dbf");
  createTable(path, {{"NAME", 'C', 60, 0}, {"CODE", 'C', 37, 0}});
  USE(path + " exclusive");
  // 60 + 37 bytes of fields plus the deletion flag give 98 bytes a record.
  constexpr std::int32_t kRecords = 2000;  // 98-byte records: about 190 KB
  std::vector<std::int32_t> hits;
  for (std::int32_t r = 1; r <= kRecords; ++r) {
    // Record 1 and every fifth record: 401 hits, the first at the very start of the data.
    const bool hit = r % 5 == 0 || r == 1;
    ASSERT_TRUE(appendRecord({"Record " + std::to_string(r), hit ? "HIT" : "MISS"}));
    if (hit) hits.push_back(r);
  }
  std::vector<std::int32_t> found;
  // Each CONTINUE moves to the next hit. The loop stops once one leaves the area at EOF.
  for (bool more = Locate("CODE", {"HIT"}, false, false); more && !dEOF(); Continue()) found.push_back(RecNo());
  EXPECT_EQ(found, hits);
  EXPECT_TRUE(dEOF());
  // After the scan ended at EOF, Locate starts again from record 1. EXACT needs "HIT" padded to
  // CODE's 37 characters.
  ASSERT_TRUE(Locate("CODE", {"HIT" + std::string(34, ' ')}, false, true));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_FALSE(Locate("CODE", {"MISSING"}, false, false));
  EXPECT_TRUE(dEOF());
}

}  // namespace
