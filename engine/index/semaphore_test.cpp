#include "engine/index/semaphore.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "engine/index/mdx_index.h"
#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace qn {
namespace {

// Two work areas on one shared table, each with its own Semaphore: to the lock layer they
// are two processes. Waits are cut short and restored afterwards.
class SemaphoreTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    table = dir.file("JOBS.DBF");
    testing_support::createTable(table, {{"NAME", 'C', 10, 0, 0}});
    for (int n : {1, 2}) {
      Select(n);
      UseOptions options;
      options.alias = "J" + std::to_string(n);
      UseTable(table, options);
      ASSERT_EQ(ErrorCode, 0) << ErrorDetail;
    }
    savedRegion = std::exchange(RegionLockWait, std::chrono::milliseconds(50));
    savedStale = std::exchange(StaleWait, std::chrono::milliseconds(50));
  }
  void TearDown() override {
    RegionLockWait = savedRegion;
    StaleWait = savedStale;
    EngineTest::TearDown();
  }
  void login(Semaphore& s, int area) {
    Select(area);
    s.login(*Area());
  }
  std::array<std::uint8_t, 4> bytes() const {
    std::array<std::uint8_t, 4> b{};
    std::ifstream(file(), std::ios::binary).read(reinterpret_cast<char*>(b.data()), 4);
    return b;
  }
  std::string file() const { return SemaphoreFileName(table).string(); }
  // Runs `body`, which must fail through IndexError with `code` and a text holding `part`.
  template <typename F>
  void expectError(std::uint16_t code, const std::string& part, F body) {
    try {
      body();
      ADD_FAILURE() << "no error";
    } catch (const EQuenError& e) {
      const std::string text = std::string(e.what()) + " " + ErrorDetail;
      EXPECT_EQ(ErrorCode, code) << text;
      EXPECT_NE(text.find(part), std::string::npos) << text;
    }
    ErrorCode = 0;
  }

  std::string table;
  Semaphore one, two;
  std::chrono::milliseconds savedRegion{}, savedStale{};
};

TEST_F(SemaphoreTest, UsersJoinAndTheLastOneDeletesTheFile) {
  EXPECT_EQ(SemaphoreFileName("/data/CLIENT.DBF").string(), "/data/CLIENT.@S@");
  login(one, 1);
  login(two, 2);
  EXPECT_EQ(bytes(), (std::array<std::uint8_t, 4>{2, 0, 0, 0}));
  Select(1);
  one.logout();
  EXPECT_EQ(bytes()[0], 1);
  Select(2);
  two.logout();
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SemaphoreTest, AFileLeftByAProcessThatDiedIsResetByTheNextFirstLogin) {
  std::ofstream(file(), std::ios::binary).write("\x03\x01\x07\x00", 4);
  login(one, 1);
  EXPECT_EQ(bytes(), (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  // Joined while someone holds it, the file keeps its counts; a reader count that nobody
  // is present for is stale and keeps no writer out.
  std::ofstream(file(), std::ios::binary | std::ios::in).write("\x01\x03", 2);
  login(two, 2);
  two.lockWrite();
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  two.unlockWrite();
  EXPECT_EQ(bytes(), (std::array<std::uint8_t, 4>{2, 0, 1, 0}));
}

// A process killed inside a read or a write bracket leaves its count in the file; the next
// writer of another process goes ahead at once instead of waiting for the stale time-out.
// A writer leaves its mark only once it began to change the index: killed before, it left
// nothing the next one should repair.
TEST_F(SemaphoreTest, AProcessKilledInsideABracketKeepsNobodyWaiting) {
  if (testing_support::childRole() == "bracket") {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &bracket = args.at(0), &path = args.at(1);
    Select(3);
    UseTable(path, {});
    Semaphore mine;
    login(mine, 3);
    if (bracket.starts_with("write")) {
      mine.lockWrite();
      if (bracket == "write index") mine.markWriting();
    } else {
      mine.incRead(bracket == "read");
    }
    ::raise(SIGKILL);
  }
  for (const std::string bracket : {"read", "write index", "write record", "descent"}) {
    SCOPED_TRACE(bracket);
    login(one, 1);
    const int child = testing_support::startChild("SemaphoreTest.AProcessKilledInsideABracketKeepsNobodyWaiting",
                                                  "bracket", {bracket, table});
    ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
    const bool counted = bracket == "read" || bracket == "write index";
    EXPECT_EQ(bytes()[1], counted ? 1 : 0) << "the dead process's count is still there";
    StaleWait = std::chrono::seconds(5);
    EXPECT_NO_THROW(one.lockWrite()) << ErrorDetail;
    EXPECT_EQ(one.deadHolderFound(), counted);
    one.unlockWrite();
    EXPECT_EQ(bytes()[1], 0);
    Select(1);
    one.logout();
  }
}

TEST_F(SemaphoreTest, ReadsNestAndWritersWaitForOthersReads) {
  login(one, 1);
  login(two, 2);
  one.incRead();
  one.incRead();
  EXPECT_EQ(bytes()[1], 1) << "a nested read counts once";
  expectError(1202, "second timeout, cannot read: " + file(), [&] { two.lockWrite(); });
  two.unlockWrite();
  one.decRead();
  one.decRead();
  EXPECT_EQ(bytes()[1], 0);
  expectError(254, "Unbalanced IncRead/DecRead", [&] { one.decRead(); });

  // A writer holds the region for its whole bracket: the other's reads wait and time out.
  // Its mark goes to the file once it begins to change the index.
  two.lockWrite();
  EXPECT_EQ(bytes()[1], 0);
  two.markWriting();
  EXPECT_EQ(bytes()[1], 1);
  expectError(1202, "Cannot lock index semaphore file", [&] { one.incRead(); });
  one.decRead();
  two.unlockWrite();
  EXPECT_EQ(bytes(), (std::array<std::uint8_t, 4>{2, 0, 1, 0}));
  expectError(254, "Unbalanced Lock/Unlock", [&] { two.unlockWrite(); });

  // The update shows once to the other area, never to the writer.
  EXPECT_TRUE(one.changed());
  EXPECT_FALSE(one.changed());
  EXPECT_FALSE(two.changed());
  // A writer's own read does not keep it out.
  one.incRead();
  one.lockWrite();
  one.unlockWrite();
  EXPECT_EQ(bytes()[1], 1) << "its read stays counted";
  one.decRead();
  EXPECT_TRUE(two.changed());
}

// A single descent holds the region shared: uncounted, yet it keeps writers out as a count
// does, waits for a writer's bracket and for an announced writer, and survives its own
// process's write.
TEST_F(SemaphoreTest, ASingleDescentHoldsTheRegionSharedWithoutCounting) {
  login(one, 1);
  login(two, 2);
  one.incRead(false);
  one.incRead();  // nested: the outer kind holds
  EXPECT_EQ(bytes()[1], 0) << "not counted";
  expectError(1202, "Cannot lock index semaphore file", [&] { two.lockWrite(); });
  two.unlockWrite();
  two.incRead(false);  // descents share the region
  two.decRead();
  one.decRead();
  one.decRead();
  two.lockWrite();
  two.unlockWrite();

  // A writer's bracket keeps a descent out.
  two.lockWrite();
  expectError(1202, "Cannot lock index semaphore file", [&] { one.incRead(false); });
  one.decRead();
  two.unlockWrite();
  EXPECT_TRUE(one.changed());

  // The update counter is read on entering, as a count-in reads it.
  two.lockWrite();
  two.unlockWrite();
  one.incRead(false);
  EXPECT_TRUE(one.changed());
  EXPECT_FALSE(one.changed());

  // Its own write inside the descent leaves the region shared again, not free.
  one.lockWrite();
  one.unlockWrite();
  EXPECT_EQ(bytes()[1], 0);
  expectError(1202, "Cannot lock index semaphore file", [&] { two.lockWrite(); });
  two.unlockWrite();
  one.decRead();

  // A writer announced on its byte goes first.
  os::File other;
  ASSERT_EQ(other.open(file(), os::Access::ReadWrite, os::Share::DenyNone), 0);
  ASSERT_EQ(other.lock(Semaphore::kWriterByte, 1), 0);
  expectError(1202, "second timeout, cannot read", [&] { one.incRead(false); });
  one.decRead();
  other.unlock(Semaphore::kWriterByte, 1);
  one.incRead(false);
  one.decRead();
  expectError(254, "Unbalanced IncRead/DecRead", [&] { one.decRead(); });
}

// Between the posts of a write run the bracket stays taken and the counter still: the run's
// updates show once, when it goes. Another area of this process (to the lock layer another
// process) that wants the region makes it go at once, as do the run's end and a logout.
TEST_F(SemaphoreTest, ABracketKeptForAWriteRunGoesBackWhenThisProcessWantsTheRegion) {
  const auto counter = [&] { return bytes()[2] | bytes()[3] << 8; };
  login(one, 1);
  login(two, 2);
  const int before = counter();
  {
    const WriteRun run;
    for (int post = 0; post < 2; ++post) {
      one.lockWrite();
      one.markWriting();
      one.unlockWrite(true);
    }
    EXPECT_EQ(bytes()[1], 1) << "still taken";
    EXPECT_EQ(counter(), before);
    two.incRead(false);
    EXPECT_EQ(bytes()[1], 0);
    EXPECT_EQ(counter(), before + 1) << "both posts, shown once";
    EXPECT_TRUE(two.changed());
    two.decRead();
    one.lockWrite();
    one.markWriting();
    one.unlockWrite(true);
    EXPECT_EQ(bytes()[1], 1);
  }
  EXPECT_EQ(bytes()[1], 0) << "the run's end lets go";
  EXPECT_EQ(counter(), before + 2);
  two.lockWrite();
  two.unlockWrite();

  {
    const WriteRun run;
    one.lockWrite();
    one.unlockWrite(true);
    Select(1);
    one.logout();
    EXPECT_EQ(bytes()[0], 1);
    EXPECT_EQ(bytes()[1], 0) << "a logout lets go first";
    EXPECT_EQ(counter(), before + 4);
  }
  // Outside a run nothing is kept.
  two.lockWrite();
  two.unlockWrite(WriteRun::Open());
  EXPECT_EQ(bytes()[1], 0);
}

// Another process that waits for a kept bracket knocks, and the keeper lets go at its next
// post's end; a keeper killed inside its run leaves a count the next writer takes as dead.
TEST_F(SemaphoreTest, AKeeperLetsGoWhenAnotherProcessKnocks) {
  if (testing_support::childRole() == "keeper") {
    const std::vector<std::string> args = testing_support::childArgs();
    Select(3);
    UseTable(args.at(0), {});
    Semaphore mine;
    login(mine, 3);
    RegionLockWait = std::chrono::seconds(10);
    const WriteRun run;
    mine.lockWrite();
    mine.markWriting();
    mine.unlockWrite(true);
    std::ofstream(args.at(1)) << "kept";
    for (;;) {  // posts of the run, until killed
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      mine.lockWrite();
      mine.unlockWrite(true);
    }
  }
  login(one, 1);
  const std::string ready = table + ".kept";
  const int child = testing_support::startChild("SemaphoreTest.AKeeperLetsGoWhenAnotherProcessKnocks", "keeper", {table, ready});
  ASSERT_TRUE(Retry(std::chrono::seconds(20), [&] { return std::filesystem::exists(ready); }));
  EXPECT_EQ(bytes()[1], 1);
  RegionLockWait = std::chrono::seconds(5);
  EXPECT_NO_THROW(one.incRead(false)) << ErrorDetail;
  EXPECT_TRUE(one.changed()) << "the keeper's updates show when it lets go";
  one.decRead();
  ::kill(child, SIGKILL);
  EXPECT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
  StaleWait = std::chrono::seconds(5);
  EXPECT_NO_THROW(one.lockWrite()) << ErrorDetail;
  one.unlockWrite();
  EXPECT_EQ(bytes()[1], 0);
}

TEST_F(SemaphoreTest, AWriterThatMissedAnUpdateStillSeesIt) {
  login(one, 1);
  login(two, 2);
  one.lockWrite();
  one.unlockWrite();
  two.lockWrite();  // without looking first
  two.unlockWrite();
  EXPECT_TRUE(two.changed()) << "the first writer's update is still news";
}

// A count in the semaphore file that nobody present holds was left by a process that died
// inside its bracket: entering a read (either kind) or the write bracket says so, once. A
// live reader's count only says that others read.
TEST_F(SemaphoreTest, ACountLeftByTheDeadIsNoticedOnce) {
  login(one, 1);
  login(two, 2);
  const auto leaveCount = [&](char readers) {
    std::fstream f(file(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1);
    f.put(readers);
  };
  struct Case {
    const char* entry;
    std::function<void()> enter, leave;
  } cases[] = {
      {"single descent", [&] { two.incRead(false); }, [&] { two.decRead(); }},
      {"read run", [&] { two.incRead(true); }, [&] { two.decRead(); }},
      {"write", [&] { two.lockWrite(); }, [&] { two.unlockWrite(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    leaveCount(1);
    c.enter();
    EXPECT_TRUE(two.deadHolderFound());
    EXPECT_FALSE(two.deadHolderFound());
    EXPECT_FALSE(two.othersReadingFound());
    c.leave();
    if (c.entry == std::string("write")) continue;  // a writer waits for live readers
    leaveCount(0);
    one.incRead(true);  // counted and present
    c.enter();
    EXPECT_FALSE(two.deadHolderFound());
    EXPECT_TRUE(two.othersReadingFound()) << "a dead count could hide among these";
    EXPECT_FALSE(two.othersReadingFound());
    c.leave();
    one.decRead();
  }
}

// Who waits for the region while another process repairs the index is shown a status window
// saying so; a wait for a plain write shows none.
TEST_F(SemaphoreTest, AWaitForARepairShowsIt) {
  std::vector<std::string> shown;
  SetRepairWindow([&](const std::string& caption) {
    shown.push_back(caption);
    return std::make_shared<int>(0);
  });
  login(one, 1);
  login(two, 2);
  const std::string caption = "Repairing the index of " + Area()->fileName;
  for (const bool repair : {true, false}) {
    SCOPED_TRACE(repair ? "repair" : "write");
    shown.clear();
    one.lockWrite();
    if (repair) one.repairing(true);
    expectError(1202, "Cannot lock index semaphore file", [&] { two.incRead(false); });
    two.decRead();
    EXPECT_EQ(shown, repair ? std::vector<std::string>{caption} : std::vector<std::string>{});
    one.repairing(false);
    one.unlockWrite();
  }
  SetRepairWindow({});
}

}  // namespace
}  // namespace qn
