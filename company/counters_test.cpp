/*
 * Tests the Track counters of a newly created company. The fixture sets them to 100 and 200, and a
 * separate table object reads what another workstation would see. A child process, started with
 * the role "raiser", raises NEXTSLIP while the parent still holds the values it read earlier. This
 * checks that StoreCounters compares with the stored number, not the one shown.
 */
#include "company/counters.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "company/catalogue_testing.h"
#include "company/company_files.h"
#include "company/templates.h"

namespace company {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSlipSentence =
    "The next slip number can only be increased from the current setting. Resetting to existing.";
constexpr const char* kInvoiceSentence =
    "The next invoice number can only be increased from the current setting. Resetting to existing.";

class CountersTest : public CatalogueFixture {
 protected:
  // Builds a company named Acme from the templates in the temporary folder and opens its Track
  // table. It then fixes the counters at 100 and 200 so every case starts from the same place.
  void SetUp() override {
    CatalogueFixture::SetUp();
    WriteTemplates(dir.path());
    session.InstalledFolder = dir.path();
    CreateCompany(session, MakeNewCompany("Acme", session.InstalledFolder / "Acme"), [] {});
    session.CompanyFolder = session.InstalledFolder / "Acme/";
    session.CompanyPrefix = "Acme";
    ASSERT_TRUE(OpenTrackTable(session, track));
    set({100, 200});
  }
  void set(const Counters& counters) {
    track.First();
    track.Edit();
    track.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(counters.nextSlip));
    track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(counters.nextInvoice));
    track.Post();
  }
  // What another workstation reads.
  Counters stored() {
    // A second table object on the same files reads the record from disk, not from this fixture's
    // open Track table.
    qn::TQnTable other("TblOtherTrack");
    EXPECT_TRUE(OpenTrackTable(session, other));
    return ReadCounters(other);
  }
  Session session;
  qn::TQnTable track{"TblTrack"};
};

TEST_F(CountersTest, OnlyHigherNumbersAreStoredAndLowerOnesAreNamed) {
  const std::string slipWarning = std::string("Warning!  \n\r\r") + kSlipSentence + "\n\r\r";
  // Each case gives the typed numbers, the stored numbers afterwards and the message. For
  // {50,300}, the slip number stays 100 with a warning, while 300 replaces 200 for the invoice.
  struct Case {
    Counters typed, after;
    std::string message;
  } cases[] = {
      {{100, 201}, {100, 201}, ""},
      {{150, 200}, {150, 200}, ""},
      {{100, 200}, {100, 200}, ""},
      {{99, 200}, {100, 200}, slipWarning},
      {{100, 199}, {100, 200}, kInvoiceSentence},
      {{1, 1}, {100, 200}, slipWarning + kInvoiceSentence},
      {{50, 300}, {100, 300}, slipWarning},
  };
  for (const Case& c : cases) {
    set({100, 200});
    EXPECT_EQ(StoreCounters(track, c.typed), c.message) << c.typed.nextSlip << " " << c.typed.nextInvoice;
    const Counters after = stored();
    EXPECT_EQ(after.nextSlip, c.after.nextSlip);
    EXPECT_EQ(after.nextInvoice, c.after.nextInvoice);
    // Browse shows that StoreCounters ended its edit with Post or Cancel.
    EXPECT_EQ(track.State(), data::DataSetState::Browse) << "no lock is left";
  }
}

TEST_F(CountersTest, TypedNumbersAreOneToEightDigits) {
  struct Case {
    std::string text;
    std::optional<long> value;
  } cases[] = {{"1", 1}, {" 42 ", 42}, {"99999999", 99999999}, {"00000007", 7}, {"", std::nullopt},
               {"123456789", std::nullopt}, {"-5", std::nullopt}, {"1.5", std::nullopt}, {"12a", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseCounter(c.text), c.value) << c.text;
  EXPECT_EQ(NotACounter("12a"), "'12a' is not a valid integer value.");
}

// Another workstation: takes slip numbers up to the one in its arguments.
TEST(CountersChild, RaisesTheSlipNumber) {
  // This test only does work when the counter test below starts it as a child process.
  if (testing_support::childRole() != "raiser") GTEST_SKIP() << "runs only as a child of the counter tests";
  const std::vector<std::string> args = testing_support::childArgs();
  Session session;
  session.CompanyFolder = args.at(0);
  const long to = std::stol(args.at(1));
  session.CompanyPrefix = "Acme";
  testing_support::startIndexedEngine();
  qn::TQnTable track("TblTrack");
  // _Exit ends the process without gtest's teardown, and the parent tells the outcomes apart by
  // exit code: 3 for an open failure and 0 for success.
  if (!OpenTrackTable(session, track)) std::_Exit(3);
  track.First();
  track.Edit();
  track.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(to));
  track.Post();
  std::_Exit(0);
}

TEST_F(CountersTest, ANumberTakenElsewhereWhileTheDialogIsOpenIsNeverGivenAgain) {
  const Counters shown = ReadCounters(track);  // the dialog opens with these
  ASSERT_EQ(shown.nextSlip, 100);
  // The child moves NEXTSLIP from 100 to 180 after the parent has read 100.
  const int child = testing_support::startChild("CountersChild.RaisesTheSlipNumber", "raiser",
                                                {session.CompanyFolder.string(), "180"});
  // The parent waits up to 60 seconds and requires the child to have exited with 0, so the raise
  // was posted.
  ASSERT_EQ(testing_support::waitChildren({child}, 60s), std::vector<int>{0});
  // The user typed 150, above what the dialog showed but below what was taken meanwhile.
  EXPECT_EQ(StoreCounters(track, {150, 250}), std::string("Warning!  \n\r\r") + kSlipSentence + "\n\r\r");
  // 150 is lower than 180, so 180 stays, while 250 is higher than 200 and is stored.
  EXPECT_EQ(stored().nextSlip, 180);
  EXPECT_EQ(stored().nextInvoice, 250);
}

}  // namespace
}  // namespace company
