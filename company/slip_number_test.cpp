/*
 * Tests slip numbering across processes. Children run SlipNumberChild.Run from this same test
 * binary; each either saves slips or holds the Track record's lock. The fixture reads NEXTSLIP
 * before and after to check that numbers are distinct, consecutive and unchanged after a refusal
 * or a timeout. SetUp makes the status delay a real sleep, so lock waits take real time. TearDown
 * restores SlipCounterWait because one test shortens it.
 */
#include "company/slip_number.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "company/catalogue_testing.h"
#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace company {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SlipNumberTest : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    qn::StatusCallbacks callbacks = recorder();
    // The delay callback sleeps for real, so the polling while the counter is locked actually
    // waits.
    callbacks.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    qn::SetStatusCallbacks(callbacks);
  }
  void TearDown() override {
    SlipCounterWait = 10s;
    CompanyFixture::TearDown();
  }
  // Opens and closes its own Track table each time, so reading the counter never keeps its record
  // open.
  double nextSlip() {
    qn::TQnTable track("TblTrack");
    EXPECT_TRUE(OpenTrackTable(session, track));
    const double next = track.FieldByName("NEXTSLIP").AsFloat();
    track.Close();
    return next;
  }
  // Starts a child that holds the Track record's lock until it is killed.
  int startHolder() {
    // The holder creates this file only once it has the lock. The wait is at most 3000 × 10 ms.
    const fs::path ready = dir.path() / "holder-ready";
    const int pid = testing_support::startChild("SlipNumberChild.Run", "hold", {session.CompanyFolder.string(), ready.string()});
    for (int wait = 0; !fs::exists(ready) && wait < 3000; ++wait) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(ready));
    return pid;
  }
};

// A process of the multi-process tests: "save N" appends N numbered slips; "hold" keeps the
// counter record locked until it is killed.
TEST(SlipNumberChild, Run) {
  const std::string role = testing_support::childRole();
  // When the test runner starts this test directly, there is no child role, so it does nothing.
  if (role.empty()) GTEST_SKIP() << "runs only as a child of the slip number tests";
  const std::vector<std::string> args = testing_support::childArgs();
  const Session session = StartCompanyChild(args);
  // For "hold" the second argument is the path of the ready file; for a saver it is the number of
  // slips to save.
  const std::string extra = args.at(1);
  try {
    if (role == "hold") {
      qn::TQnTable track("TblTrack");
      if (!OpenTrackTable(session, track)) std::_Exit(3);
      // Edit takes the record's lock. The process then sleeps forever, so only killing it frees
      // the lock.
      track.Edit();
      std::ofstream(extra).close();
      for (;;) std::this_thread::sleep_for(1s);
    }
    qn::TQnTable slips("TblSlip");
    if (!OpenSlipTable(session, slips)) std::_Exit(3);
    // Two savers append to the same Slip table at once, so each must wait for the other's append
    // lock instead of failing.
    WaitForSlipAppends(slips);
    for (int n = 0; n < std::stoi(extra); ++n) {
      slips.Append();
      // The role goes into SL_CLIENT so the parent can count each child's slips.
      slips.FieldByName("SL_CLIENT").SetAsString(role);
      // Distinct exit codes tell the failures apart: 3 a table would not open, 4 the counter
      // stayed locked, 5 an exception, 6 an error code left set.
      if (!PostSlip(session, slips)) std::_Exit(4);
    }
    slips.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", role.c_str(), e.what());
    std::_Exit(5);
  }
  std::_Exit(qn::ErrorCode == 0 ? 0 : 6);
}

TEST_F(SlipNumberTest, TwoProcessesSavingAtOnceGetDistinctConsecutiveNumbers) {
  const double first = nextSlip();
  const int a = testing_support::startChild("SlipNumberChild.Run", "A", {session.CompanyFolder.string(), "200"});
  const int b = testing_support::startChild("SlipNumberChild.Run", "B", {session.CompanyFolder.string(), "200"});
  // Both children must exit with 0 within 180 seconds.
  ASSERT_EQ(testing_support::waitChildren({a, b}, 180s), (std::vector<int>{0, 0}));

  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  std::set<double> numbers;
  int fromA = 0;
  for (slips.First(); !slips.Eof(); slips.Next()) {
    numbers.insert(slips.FieldByName("SL_NUMBER").AsFloat());
    fromA += slips.FieldByName("SL_CLIENT").AsString() == "A";
  }
  slips.Close();
  // 400 distinct numbers running from first to first + 399 means none was shared and none skipped.
  EXPECT_EQ(numbers.size(), 400u) << "no number is shared";
  EXPECT_EQ(fromA, 200);
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(*numbers.begin(), first);
  EXPECT_EQ(*numbers.rbegin(), first + 399) << "no number is skipped";
  EXPECT_EQ(nextSlip(), first + 400);
}

TEST_F(SlipNumberTest, ASlipIsNumberedOnceAndKeepsItsNumber) {
  const double first = nextSlip();
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  for (int n = 0; n < 2; ++n) {
    slips.Append();
    ASSERT_TRUE(PostSlip(session, slips));
    EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), first + n);
  }
  slips.Edit();
  slips.FieldByName("SL_CLIENT").SetAsString("edited");
  ASSERT_TRUE(PostSlip(session, slips));
  // A slip that already has a number is staged as an edit and keeps it, and the counter does not
  // move.
  EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), first + 1) << "an edited slip keeps its number";
  EXPECT_EQ(slips.FieldByName("SL_CLIENT").AsString(), "edited");
  slips.Close();
  EXPECT_EQ(nextSlip(), first + 2);
}

// A run's post that takes a number and is then refused gives the number back, but only where
// that cannot hand it out twice.
TEST_F(SlipNumberTest, ARefusedPostGivesItsNumberBackWhenNobodyTookOneSince) {
  struct Case {
    const char* what;
    bool anotherTakesOne;  // while the save is under way
    bool refusedAfterTheWrite;
    int nextAfter;         // NEXTSLIP after the failed save, counted from the first number
    int numberOfTheNext;   // the number the next save gets
  };
  // First case: the post is refused in BeforePost, the counter still holds first + 1, so the
  // number goes back and the next save reuses first. Second: another table takes first + 1 during
  // the failed save, leaving the counter at first + 2, so nothing goes back. Third: AfterPost
  // throws once the slip is stored in Browse state, so its number is kept.
  const Case cases[] = {
      {"refused, nobody took a number since", false, false, 0, 0},
      {"refused after another user took a number", true, false, 2, 2},
      {"the slip stored, an error after the post", false, true, 1, 1},
  };
  for (const Case& c : cases) {
    const double first = nextSlip();
    qn::TQnTable slips("TblSlip"), track("TblTrack");
    ASSERT_TRUE(OpenSlipTable(session, slips) && OpenTrackTable(session, track));
    const auto fail = [this, &c](data::DataSet&) {
      if (c.anotherTakesOne) {
        qn::TQnTable other("TblTrack");
        // A second Track table in the same process stands in for another user taking a number.
        if (OpenTrackTable(session, other)) TakeNextSlipNumber(other);
      }
      throw qn::EQuenError("refused");
    };
    (c.refusedAfterTheWrite ? slips.AfterPost : slips.BeforePost) = fail;
    slips.Append();
    slips.FieldByName("SL_CLIENT").SetAsString("failed");
    EXPECT_THROW(PostNewSlip(track, slips), qn::EQuenError) << c.what;
    EXPECT_EQ(nextSlip(), first + c.nextAfter) << c.what;
    slips.Cancel();
    slips.BeforePost = slips.AfterPost = nullptr;
    slips.Append();
    ASSERT_TRUE(PostNewSlip(track, slips)) << c.what;
    EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), first + c.numberOfTheNext) << c.what;
    std::multiset<double> numbers;
    for (slips.First(); !slips.Eof(); slips.Next()) numbers.insert(slips.FieldByName("SL_NUMBER").AsFloat());
    slips.Close();
    track.Close();
    // Whichever case applies, the next save's number must appear on exactly one slip.
    EXPECT_EQ(numbers.count(first + c.numberOfTheNext), 1u) << c.what << ": no number is given twice";
  }
}

TEST_F(SlipNumberTest, ALockedCounterRefusesAfterTheWaitWithAStatusWindowAndChangesNothing) {
  const double first = nextSlip();
  const int holder = startHolder();
  // At 1.5 s the wait passes the one-second threshold for the status window, and the test stays
  // short.
  SlipCounterWait = 1500ms;
  qn::TQnTable track("TblTrack");
  ASSERT_TRUE(OpenTrackTable(session, track));
  EXPECT_EQ(TakeNextSlipNumber(track), std::nullopt);
  ASSERT_FALSE(status.progress.empty()) << "a status window shows once a second has passed";
  EXPECT_EQ(status.progress.front(), "Waiting for the next slip number...");
  track.Close();

  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.Append();
  // PostSlip gives false with the slip still in insert and SL_NUMBER still 0.
  EXPECT_FALSE(PostSlip(session, slips));
  EXPECT_EQ(slips.State(), data::DataSetState::Insert) << "nothing is posted";
  EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), 0) << "no number is stored in the slip";
  slips.Cancel();
  EXPECT_EQ(slips.RecordCount(), 0);
  slips.Close();
  ::kill(holder, SIGKILL);
  testing_support::waitChild(holder);
  EXPECT_EQ(nextSlip(), first);
}

TEST_F(SlipNumberTest, AHolderKilledWhileHoldingTheCounterDelaysTheOtherByLessThanASecond) {
  const double first = nextSlip();
  const int holder = startHolder();
  qn::TQnTable track("TblTrack");
  ASSERT_TRUE(OpenTrackTable(session, track));
  std::thread killer([holder] {
    std::this_thread::sleep_for(300ms);
    ::kill(holder, SIGKILL);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::int64_t> number = TakeNextSlipNumber(track);
  const auto waited = std::chrono::steady_clock::now() - start;
  killer.join();
  testing_support::waitChild(holder);
  EXPECT_EQ(number, static_cast<std::int64_t>(first));
  // The kill comes at 300 ms. Polling then retries every 20 ms, so the take should finish well
  // under a second later.
  EXPECT_LT(waited, 1300ms) << "300 ms until the kill, then under a second";
  track.Close();
  EXPECT_EQ(nextSlip(), first + 1);
}

}  // namespace
}  // namespace company
