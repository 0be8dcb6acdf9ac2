/*
 * Tests locks with two areas, "first" and "second", open on one shared table, and with child
 * processes. Each child runs this test binary again in the "lock" role, opens the table, moves to
 * a record and tries one lock. Its exit code is 0 when the lock was granted, 1 when refused and 2
 * when it could not open or move. This separates the system's byte-range locks from the engine's
 * own per-area bookkeeping.
 */
#include "engine/storage/locks.h"

#include <cstdlib>

#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;

class LocksTest : public testing_support::EngineTest {
 protected:
  std::string path;
  void SetUp() override {
    EngineTest::SetUp();
    path = dir.file("slips.dbf");
    createTable(path, {{"A", 'C', 9, 0}, {"B", 'N', 19, 0}, {"C", 'L', 0, 0}});  // header 129, record 30
    USE(path + " alias first");
    // Six records, so record numbers up to 6 exist for GO and lock offsets.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(appendRecord({"x", "1", "T"}));
    Select(2);
    USE(path + " alias second");
    Select(1);
  }
};

// Another process opens the table and tries a lock on record n (or the append lock):
// exit 0 when it got it, 1 when refused, 2 when it could not open or move.
int lockInChild(const std::string& path, std::int32_t n, bool append) {
  return testing_support::waitChild(
      testing_support::startChild("LockChild.TryLock", "lock", {path, std::to_string(n), append ? "A" : "R"}));
}

TEST(LockChild, TryLock) {
  // Run directly, as part of the ordinary suite, this test does nothing.
  if (testing_support::childRole() != "lock") GTEST_SKIP() << "runs only as a child of the lock tests";
  const std::vector<std::string> args = testing_support::childArgs();
  StartEngine();
  SetErrorCheck(false);
  USE(args.at(0));
  GO(std::stoi(args.at(1)));
  const bool append = args.at(2) == "A";
  // std::_Exit ends the child at once with the answer, skipping gtest's teardown and static
  // destructors.
  std::_Exit(ErrorCode != 0 ? 2 : (append ? ALock() : RLock()) ? 0 : 1);
}

TEST_F(LocksTest, RecordLocksSitAtLockBasePlusTheRecordOffset) {
  GO(5);
  ASSERT_TRUE(RLock());
  os::File probe;
  ASSERT_EQ(probe.open(path, os::Access::ReadWrite, os::Share::DenyNone), 0);
  // The first byte of record 5's lock range: header 129 plus 4 records of 30 above LockBase. Its
  // 30 bytes end at start + 29.
  const std::uint64_t start = 1073742073ull;
  // The probe's own open file is refused inside the range and granted on the bytes just outside
  // it.
  EXPECT_EQ(probe.lock(start, 1), 33);
  EXPECT_EQ(probe.lock(start + 29, 1), 33);
  EXPECT_EQ(probe.lock(start - 1, 1), 0);
  EXPECT_EQ(probe.lock(start + 30, 1), 0);
}

TEST_F(LocksTest, TwoAreasOfOneProcessExcludeEachOther) {
  GO(3);
  ASSERT_TRUE(RLock());
  EXPECT_TRUE(RLock()) << "a second RLock of the same record";
  EXPECT_EQ(Area()->lockedRecords.size(), 1u);
  Select(2);
  GO(3);
  // Area 2 is refused by the engine's own check, and the refusal sets no error code.
  EXPECT_FALSE(RLock());
  EXPECT_EQ(ErrorCode, 0) << "a refused lock is not an error";
  GO(4);
  EXPECT_TRUE(RLock());
  EXPECT_FALSE(ALock()) << "record locks held: no append lock";
  Unlock();
  EXPECT_TRUE(ALock());
  Select(1);
  Unlock();
  // Area 1 asks the system, which refuses because area 2's open file holds the append byte.
  EXPECT_TRUE(ALock() == false) << "the other area holds the append lock";
}

TEST_F(LocksTest, ClosingOneAreaKeepsTheOthersLocks) {
  GO(2);
  ASSERT_TRUE(RLock());
  Select(2);
  CloseArea();
  Select(3);
  USE(path + " alias third");
  GO(2);
  // Area 1's lock outlives the closing of area 2, so the new area 3 is refused record 2.
  EXPECT_FALSE(RLock());
}

TEST_F(LocksTest, AnotherProcessIsRefusedUntilTheLockIsReleased) {
  GO(4);
  ASSERT_TRUE(RLock());
  EXPECT_EQ(lockInChild(path, 4, false), 1);
  EXPECT_EQ(lockInChild(path, 5, false), 0);
  // The append byte lies below every record's range, so it is free while record 4 is locked.
  EXPECT_EQ(lockInChild(path, 1, true), 0) << "the append lock does not cover records";
  Unlock();
  EXPECT_EQ(lockInChild(path, 4, false), 0);
  ASSERT_TRUE(ALock());
  EXPECT_EQ(lockInChild(path, 1, true), 1);
}

// LockRecord takes a record wherever the area stands. A hold shared from another area gives
// nothing back when it ends, the holder's own release does, and one Unlock gives back every
// record, the ones between them untouched.
TEST_F(LocksTest, RecordsLockedByNumberAndSharedHoldsAreGivenBackByTheirHolder) {
  GO(1);
  // Locking 5, then 2, leaves the current record at 1 and lists 2 first.
  for (std::int32_t n : {5, 2}) ASSERT_TRUE(LockRecord(n));
  EXPECT_EQ(Area()->recNo, 1);
  EXPECT_EQ(Area()->lockedRecords, (std::vector<std::int32_t>{2, 5}));
  EXPECT_EQ(lockInChild(path, 5, false), 1);
  EXPECT_EQ(lockInChild(path, 3, false), 0);
  Select(2);
  GO(5);
  EXPECT_FALSE(RLock()) << "the first area holds it";
  // Area 2 borrows the first area's hold on record 5.
  ASSERT_TRUE(ShareRLock(*WorkAreas[1]));
  // Dropping the borrowed entry keeps the holder's system lock, so the child is still refused.
  ASSERT_TRUE(UnlockRec(5));
  EXPECT_EQ(lockInChild(path, 5, false), 1) << "the holder's lock outlives the shared hold";
  GO(2);
  ASSERT_TRUE(ShareRLock(*WorkAreas[1]));
  Select(1);
  // One Unlock in the holder gives back records 2 and 5 together, leaving area 2's borrowed entry
  // for record 2 in its list.
  Unlock();
  EXPECT_EQ(ErrorCode, 0);
  for (std::int32_t n : {2, 5}) EXPECT_EQ(lockInChild(path, n, false), 0) << n;
  Select(2);
  GO(5);
  EXPECT_TRUE(RLock()) << "no lock of this program is left on it";
}

TEST_F(LocksTest, UnlockRecAnswersForEachForm) {
  for (std::int32_t n : {1, 2, 3}) {
    GO(n);
    ASSERT_TRUE(RLock());
  }
  EXPECT_EQ(Area()->lockedRecords, (std::vector<std::int32_t>{3, 2, 1}));
  SetErrorCheck(true);  // the not-locked answer runs no handler
  EXPECT_FALSE(UnlockRec(7));
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(ErrorDetail, "Record not locked. [UnlockRec(7)]");
  SetErrorCheck(false);
  EXPECT_TRUE(UnlockRec(-1));
  EXPECT_EQ(Area()->lockedRecords, (std::vector<std::int32_t>{3, 2}));
  EXPECT_TRUE(UnlockRec(-2));
  EXPECT_EQ(Area()->lockedRecords, (std::vector<std::int32_t>{2}));
  // 0 is not one of the UnlockRec forms, so the detail names only the call.
  EXPECT_FALSE(UnlockRec(0));
  EXPECT_EQ(ErrorDetail, "[UnlockRec(0)]");
  EXPECT_TRUE(UnlockRec(-3));
  EXPECT_EQ(Area()->lockState, LockState::None);
  EXPECT_FALSE(IsLocked(2));
}

TEST_F(LocksTest, WritesOnASharedTableNeedTheirLocks) {
  GO(3);
  // On a shared table, REPLACE and DELETE without the record's lock fail with 1200.
  Replace();
  EXPECT_EQ(ErrorCode, 1200);
  EXPECT_EQ(ErrorDetail, "Record #3 in " + path + " [REPLACE]");
  DeleteRec();
  EXPECT_EQ(ErrorCode, 1200);
  ASSERT_TRUE(RLock());
  // A record lock does not permit APPEND, which needs the append lock.
  Append();
  EXPECT_EQ(ErrorCode, 5);
  EXPECT_EQ(ErrorDetail, "File must be locked to append: " + path + " [APPEND]");
  Replace();
  EXPECT_EQ(ErrorCode, 0);
}

TEST_F(LocksTest, ExclusiveTablesLockWithoutSystemLocks) {
  CloseAll();
  USE(path + " exclusive");
  GO(2);
  EXPECT_TRUE(RLock());
  // The exclusive open keeps the child out entirely, so it exits with 2 rather than 1.
  EXPECT_EQ(lockInChild(path, 2, false), 2) << "the child cannot even open an exclusive table";
  Unlock();
  EXPECT_TRUE(ALock());
}

}  // namespace
