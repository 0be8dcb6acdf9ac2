/*
 * Tests navigation on small tables with one NAME C(4) field holding R1..Rn. It covers failing
 * index hooks, moves past either end, GO out of range, skipping hidden deleted records, and skip
 * counts that include only visible records. It also checks delete and recall, appends seen from
 * another area, the header written at close, and REPLACE. A second group covers a failed append on
 * a read-only table and two areas closing over one shared file.
 */
#include "engine/storage/navigation.h"

#include <fstream>
#include <iterator>

#include "engine/storage/field_access.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;
using testing_support::getField;

class NavigationTest : public testing_support::EngineTest {
 protected:
  std::string path;
  // Opens a table of n records named R1..Rn, with the listed ones deleted.
  void open(int n, std::vector<int> deleted = {}, bool exclusive = true) {
    path = dir.file("nav.dbf");
    createTable(path, {{"NAME", 'C', 4, 0}});
    USE(path + (exclusive ? " exclusive" : ""));
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(appendRecord({"R" + std::to_string(i)}));
    // Each listed record is reached with GO, locked, deleted and unlocked in turn.
    for (int d : deleted) {
      GO(d);
      ASSERT_TRUE(RLock());
      DeleteRec();
      Unlock();
    }
  }
  // This answers "EOF" once the position passes the count, and the first field otherwise.
  std::string here() { return Area()->recNo > Area()->recordCount ? "EOF" : getField(1); }
};

// An index that fails while answering a move keeps its error; the move loads no record.
TEST_F(NavigationTest, AFailingIndexHookKeepsItsError) {
  open(3);
  // These hooks fake an active order whose key calls set ErrorCode 222 and answer 0. Each move
  // must keep that error and load nothing. GO(2) resets the position and ErrorCode before each
  // move.
  IndexLinked = true;
  IndexHooks.Active = [] { return true; };
  auto fail = []() -> std::int32_t {
    ErrorCode = 222;
    return 0;
  };
  IndexHooks.TopKey = fail;
  IndexHooks.BottomKey = fail;
  IndexHooks.NextKey = fail;
  IndexHooks.PriorKey = fail;
  for (void (*move)() : {+[] { GoTop(); }, +[] { GoBottom(); }, +[] { SKIP(1); }, +[] { SKIP(-1); }}) {
    GO(2);
    move();
    EXPECT_EQ(ErrorCode, 222);
  }
  ResetHooks();
}

TEST_F(NavigationTest, SkipPastTheEndAndBeforeTheStart) {
  open(3);
  GO(3);
  // From record 3, the skip runs past the count and leaves recNo at 3 + 1 = 4 with EOF set and a
  // cleared record.
  SKIP(1);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(getField(1), "") << "the record beyond the end is blank";
  SKIP(1);
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_NE(ErrorDetail.find("is past EOF. [SKIP]"), std::string::npos);
  GO(1);
  // At record 1 the backward skip reaches the start: it goes to the top, sets BOF, and stays on
  // record 1.
  SKIP(-1);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(dBOF());
  // With BOF already set, a backward skip returns at once without an error.
  SKIP(-1);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(ErrorCode, 0);
}

TEST_F(NavigationTest, GoOutsideTheTable) {
  open(5);
  GO(2);
  // A record number below 1 sets recNo to 5 + 1 = 6 and EOF, but does not clear the typed record.
  GO(0);
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_EQ(RecNo(), 6);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(getField(1), "R2") << "the typed record stays";
  CloseArea();
  open(0);
  // In an empty table both GO and SKIP set error 212 with their own message.
  GO(1);
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_NE(ErrorDetail.find("[GO]"), std::string::npos);
  SKIP(1);
  EXPECT_NE(ErrorDetail.find("is empty. [SKIP]"), std::string::npos);
}

TEST_F(NavigationTest, HiddenDeletedRecordsArePassedInEveryDirection) {
  struct Case {
    std::vector<int> deleted;
    std::string top, bottom, forward, backward;  // walks: names visited
  };
  const std::vector<Case> cases = {
      {{}, "R1", "R5", "R1 R2 R3 R4 R5", "R5 R4 R3 R2 R1"},
      {{1, 2, 3}, "R4", "R5", "R4 R5", "R5 R4"},
      {{2}, "R1", "R5", "R1 R3 R4 R5", "R5 R4 R3 R1"},
      {{5}, "R1", "R4", "R1 R2 R3 R4", "R4 R3 R2 R1"},
      {{1, 5}, "R2", "R4", "R2 R3 R4", "R4 R3 R2"},
      {{1, 2, 3, 4, 5}, "EOF", "EOF", "", ""},
  };
  for (const auto& c : cases) {
    HideDeleted = false;
    open(5, c.deleted);
    HideDeleted = true;
    GoTop();
    EXPECT_EQ(here(), c.top);
    std::string forward;
    for (; !dEOF(); SKIP(1)) forward += (forward.empty() ? "" : " ") + here();
    EXPECT_EQ(forward, c.forward);
    GoBottom();
    EXPECT_EQ(here(), c.bottom);
    std::string backward;
    // The backward walk runs only when GoBottom found a visible record. It collects names until a
    // backward skip sets BOF.
    if (!dEOF())
      for (;;) {
        backward += (backward.empty() ? "" : " ") + here();
        SKIP(-1);
        if (dBOF()) break;
      }
    EXPECT_EQ(backward, c.backward);
    // When every record is hidden, both ends land on the empty record, with EOF and BOF both set.
    if (c.top == "EOF") {
      EXPECT_TRUE(dEOF());
      EXPECT_TRUE(dBOF());
    }
    CloseArea();
  }
}

TEST_F(NavigationTest, SkipCountsOnlyVisibleRecords) {
  open(5, {2});
  HideDeleted = true;
  GO(1);
  // Starting at record 1, the skip visits 2 (deleted, not counted), then 3 (count 1), then 4
  // (count 2), stopping at 4. The skip back counts 3 and 1 and passes over 2.
  SKIP(2);
  EXPECT_EQ(RecNo(), 4);
  SKIP(-2);
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(NavigationTest, DeleteAndRecallRewriteOnlyTheFlag) {
  open(3);
  GO(2);
  DeleteRec();
  EXPECT_TRUE(Deleted());
  // The delete flag becomes "*" while the NAME bytes stay unchanged.
  EXPECT_EQ(Peek(0, 2), "*");
  EXPECT_EQ(Peek(1, 2), "R2  ");
  RecallRec();
  EXPECT_EQ(Peek(0, 2), " ");
  GO(3);
  // Two skips from record 3 leave the area at EOF, where deleting fails.
  SKIP(1);
  DeleteRec();
  EXPECT_EQ(ErrorCode, 1103);
}

TEST_F(NavigationTest, AppendsOfAnotherAreaBecomeVisible) {
  open(2, {}, false);
  Select(2);
  // A second area on the same shared file appends a record. Area 1 is shared, so its RecCount
  // rereads the count from the file.
  USE(path + " alias other");
  ASSERT_TRUE(appendRecord({"R3"}));
  Select(1);
  EXPECT_EQ(RecCount(), 3);
  GoBottom();
  EXPECT_EQ(getField(1), "R3");
}

TEST_F(NavigationTest, CloseWritesTheCountAndEndMark) {
  open(2);
  CloseArea();
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), 2);
  // The file should be the 65-byte header (32 bytes plus 32 per field plus 1), two 5-byte records
  // (flag and NAME), and the 0x1A end mark.
  EXPECT_EQ(bytes.size(), 65u + 2 * 5 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
}

TEST_F(NavigationTest, ReplaceWritesTheTypedRecord) {
  open(3, {}, false);
  GO(2);
  ASSERT_TRUE(RLock());
  testing_support::setField(1, "NEW");
  Replace();
  ASSERT_EQ(ErrorCode, 0);
  GoTop();
  GO(2);
  EXPECT_EQ(getField(1), "NEW");
  SKIP(1);
  // The first skip reaches record 3 and the second reaches EOF, where REPLACE fails.
  SKIP(1);
  Replace();
  EXPECT_EQ(ErrorCode, 212);
  EXPECT_NE(ErrorDetail.find("is at EOF. [REPLACE]"), std::string::npos);
}

}  // namespace

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;

class RecordCommandsTest : public testing_support::EngineTest {};

TEST_F(RecordCommandsTest, AFailedAppendLeavesNoPhantomRecord) {
  const std::string path = dir.file("ro.dbf");
  createTable(path, {{"NAME", 'C', 4, 0}});
  OpenModeOverride = 0x10;  // read-only, exclusive
  USE(path + " exclusive");
  // The override is reset right after USE so later opens are not affected by it.
  OpenModeOverride = -1;
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_FALSE(appendRecord({"X"}));
  EXPECT_EQ(ErrorCode, 5);
  // Both the refreshed count and the area's own field must stay at 0.
  EXPECT_EQ(RecCount(), 0);
  EXPECT_EQ(Area()->recordCount, 0);
}

TEST_F(RecordCommandsTest, ClosingNeverMarksTheEndOverAnotherAreasRecord) {
  const std::string path = dir.file("shared.dbf");
  createTable(path, {{"NAME", 'C', 4, 0}});
  USE(path + " alias one");
  ASSERT_TRUE(appendRecord({"A"}));
  Select(2);
  USE(path + " alias two");
  ASSERT_TRUE(appendRecord({"B"}));
  Select(1);
  // Area 1 closes while area 2 holds record 2. That close must leave record 2 and the header's
  // count intact.
  CloseArea();
  Select(2);
  EXPECT_EQ(RecCount(), 2);
  EXPECT_EQ(Peek(0, 2), " ");
  EXPECT_EQ(Peek(1, 2), "B   ");
  CloseArea();
  // Reopening exclusively reads the count from the header, which must include both appends.
  USE(path + " exclusive");
  EXPECT_EQ(RecCount(), 2) << "the header holds both appends";
}

}  // namespace
