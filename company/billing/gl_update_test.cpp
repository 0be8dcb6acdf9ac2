// The general-ledger update over a small company's tables: the posting status taken by
// step 1 and posted by step 2 (read back by python3-dbfread), the work copy, the entry file,
// a failed write, and the exclusive opens against this program's other tables and another
// process.
#include "company/billing/gl_update.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "company/catalogue.h"
#include "company/billing/gl_testing.h"
#include "company/transaction.h"
#include "platform/os/codepage.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;

class GlUpdateTest : public GlCompanyFixture {
 protected:
  // Step 1 as the window runs it; `handed` gets each transaction with the records taken
  // when it was handed on.
  GlJournal stepOne(GlUpdate& update) {
    EXPECT_TRUE(update.ReadSetup()) << testing::PrintToString(informations) << testing::PrintToString(warnings);
    EXPECT_EQ(update.OpenAlone(), GlAccess::Held);
    EXPECT_TRUE(update.MakeWorkCopy());
    handed.clear();
    return update.Calculate([&](const GlTransaction& t) {
      handed.push_back(t.kind + " " + t.reference + " after " + std::to_string(update.TakenCount()));
    });
  }
  std::vector<std::string> handed;
};

TEST_F(GlUpdateTest, StepOneTakesTheNewRecordsAndFinalizeWritesTheFileAndPostsThemTogether) {
  {
    GlUpdate update(session);
    const GlJournal journal = stepOne(update);
    EXPECT_EQ(GlEntryFileText(journal), kAccrualFile);
    // Each transaction goes on as soon as its record is taken, before the next is read.
    EXPECT_EQ(handed, (std::vector<std::string>{"Invoice 1001 after 1", "Payment 1234 after 2", "Fund Deposit Retainer after 3"}));
    EXPECT_EQ(statuses(), "[2]\n[2]\n[2, 1]\n");
    EXPECT_EQ(dbfread("[(r['ACTIVITY'], r['ACTMISC8'], r['ACTMISC9']) for r in t('ActivityWk')]"),
              "('CONSULT', -100.0, 0.0)\n('TRAVEL', 0.0, 0.0)\n");
    EXPECT_FALSE(fs::exists(session.InstalledFolder / "glentry.txt"));

    EXPECT_EQ(update.TakenCount(), 3);
    int advanced = 0;
    EXPECT_EQ(update.Finalize(journal, [&] { ++advanced; }), session.InstalledFolder / "glentry.txt");
    EXPECT_EQ(advanced, 3);
    EXPECT_EQ(entryFile(), kAccrualFile);
    EXPECT_EQ(statuses(), "[1]\n[1]\n[1, 1]\n");
  }
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) EXPECT_FALSE(fs::exists(session.CompanyFolder / (std::string("Sample_ActivityWk") + ext)));

  // Nothing is left to take: nothing is posted, and the file stays for the ledger to import.
  GlUpdate again(session);
  const GlJournal nothing = stepOne(again);
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(again.Finalize(nothing), "");
  EXPECT_EQ(entryFile(), kAccrualFile);
}

TEST_F(GlUpdateTest, ARunClosedWithoutFinalizingLeavesItsRecordsToTheNext) {
  {
    GlUpdate update(session);
    EXPECT_EQ(GlEntryFileText(stepOne(update)), kAccrualFile);
  }
  EXPECT_EQ(statuses(), "[2]\n[2]\n[2, 1]\n");
  GlUpdate next(session);
  const GlJournal journal = stepOne(next);
  EXPECT_EQ(GlEntryFileText(journal), kAccrualFile);
  EXPECT_EQ(handed.size(), 3u);
  next.Finalize(journal);
  EXPECT_EQ(statuses(), "[1]\n[1]\n[1, 1]\n");
}

// The folders given relative to the current folder (a start from the command line): the
// entry file, which the journal names from the company folder, still goes to the installed
// folder.
TEST_F(GlUpdateTest, FoldersGivenRelativeWriteTheEntryFileIntoTheInstalledFolder) {
  const fs::path installed = session.InstalledFolder, company = session.CompanyFolder;
  struct BackAtTheEnd {
    fs::path folder = fs::current_path();
    ~BackAtTheEnd() { fs::current_path(folder); }
  } back;
  fs::current_path(dir.path());
  session.InstalledFolder = installed.filename();
  session.CompanyFolder = company.filename();
  GlUpdate update(session);
  const GlJournal journal = stepOne(update);
  EXPECT_EQ(update.Finalize(journal), installed / "glentry.txt");
  EXPECT_EQ(entryFile(), kAccrualFile);
  EXPECT_EQ(statuses(), "[1]\n[1]\n[1, 1]\n");
}

TEST_F(GlUpdateTest, OnTheCashBasisTheInvoiceKeepsItsStatus) {
  writeRecords(1);
  GlUpdate update(session);
  const GlJournal journal = stepOne(update);
  EXPECT_EQ(update.basis(), GlBasis::Cash);
  EXPECT_EQ(GlEntryFileText(journal), kAccrualFile) << "the check pays the whole invoice: the same entry";
  update.Finalize(journal);
  EXPECT_EQ(statuses(), "[0]\n[1]\n[1, 1]\n");
}

TEST_F(GlUpdateTest, AFailedWriteLeavesTheRecordsTakenForTheNextRun) {
  fs::create_directories(session.InstalledFolder / "glentry.txt/in-the-way");
  GlUpdate update(session);
  const GlJournal journal = stepOne(update);
  EXPECT_THROW(update.Finalize(journal), TransactionRefused);
  EXPECT_EQ(statuses(), "[2]\n[2]\n[2, 1]\n");
}

// Each run makes the work copy of Activity anew: the index an earlier run left (named ".MDX"
// as the engine writes it) must not be taken over, or a new activity's revenue is posted to
// another activity's account.
TEST_F(GlUpdateTest, ASecondRunPostsAnActivityAddedSinceTheFirstToItsOwnAccount) {
  {
    GlUpdate update(session);
    update.Finalize(stepOne(update));
  }
  qn::TQnTable activities("TblActivitySeed"), invoices("TblInvoiceSeed"), slips("TblSlipSeed");
  ASSERT_TRUE(OpenActivityTable(session, activities));
  activities.Append();
  activities.FieldByName("ACTIVITY").SetAsString("ANALYSIS");
  activities.FieldByName("ACTGLACCT").SetAsString("4100");
  activities.Post();
  ASSERT_TRUE(OpenInvoiceTable(session, invoices));
  invoices.Append();
  invoices.FieldByName("INV_CLIENT").SetAsString("ANDERSON");
  invoices.FieldByName("INV_NUMBER").SetAsInteger(1002);
  invoices.FieldByName("INV_OTOTAL").SetAsInteger(50);
  invoices.FieldByName("POSTEDSTAT").SetAsInteger(0);
  invoices.Post();
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.Append();
  slips.FieldByName("SL_NUMBER").SetAsInteger(2);
  slips.FieldByName("SL_CLIENT").SetAsString("ANDERSON");
  slips.FieldByName("SL_ACT").SetAsString("ANALYSIS");
  slips.FieldByName("SL_TOTAL").SetAsInteger(50);
  slips.FieldByName("SL_INVOICE").SetAsInteger(1002);
  slips.FieldByName("SL_STATUS").SetAsInteger(9);
  slips.Post();
  for (qn::TQnTable* table : {&activities, &invoices, &slips}) table->Close();

  GlUpdate update(session);
  update.Finalize(stepOne(update));
  EXPECT_EQ(entryFile(), "Account Number,Debit Amount,Credit Amount\r\n1200,50.00,0.00\r\n4100,0.00,50.00\r\n");
}

TEST_F(GlUpdateTest, ATableOpenInAnotherWindowRefusesStepOneAndChangesNothing) {
  qn::TQnTable held("TblPaymentD");
  ASSERT_TRUE(OpenPaymentDTable(session, held));
  {
    GlUpdate update(session);
    ASSERT_TRUE(update.ReadSetup());
    EXPECT_EQ(update.OpenAlone(), GlAccess::InUse);
  }
  held.Close();
  EXPECT_EQ(statuses(), "[0]\n[0]\n[0, 1]\n");
  // The tables opened before the refusal were let go.
  GlUpdate update(session);
  EXPECT_EQ(update.OpenAlone(), GlAccess::Held);
  EXPECT_EQ(GlExclusiveMessage("Corrindel Time Billing"),
            "Unable to gain exclusive access to the necessary files.  Please close all Corrindel Time Billing screens "
            "currently open and make sure all users are currently logged out of Corrindel Time Billing before "
            "performing this option.");
}

TEST_F(GlUpdateTest, AMissingIndexIsMadeAgainAndAMissingTableStopsStepOne) {
  fs::remove(session.CompanyFolder / "Sample_Invoice.mdx");
  {
    GlUpdate update(session);
    EXPECT_EQ(GlEntryFileText(stepOne(update)), kAccrualFile);
  }
  fs::remove(session.CompanyFolder / "Sample_Fund.dbf");
  GlUpdate update(session);
  EXPECT_EQ(update.OpenAlone(), GlAccess::Unusable);
  EXPECT_EQ(warnings, std::vector<std::string>{"Missing File: " + os::pathText(session.CompanyFolder / "Sample_Fund.dbf")});
  EXPECT_EQ(dbfread("[r['POSTEDSTAT'] for r in t('PaymentH')]"), "2\n") << "left as the first run took it";
}

TEST_F(GlUpdateTest, AnotherProcessHoldingTheInvoicesRefusesStepOne) {
  const fs::path signals = dir.path() / "signals";
  fs::create_directories(signals);
  const int child = testing_support::startChild("GlUpdateChild.HoldsTheInvoiceTable", "gl-holder",
                                                {session.CompanyFolder.string(), signals.string()});
  for (int wait = 0; !fs::exists(signals / "ready") && wait < 6000; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(signals / "ready"));
  {
    GlUpdate update(session);
    EXPECT_EQ(update.OpenAlone(), GlAccess::InUse);
  }
  std::ofstream(signals / "go").close();
  EXPECT_EQ(testing_support::waitChildren({child}, std::chrono::seconds(60)), std::vector<int>{0});
  EXPECT_EQ(statuses(), "[0]\n[0]\n[0, 1]\n");
  GlUpdate update(session);
  EXPECT_EQ(update.OpenAlone(), GlAccess::Held) << "free again once the other process let go";
}

// The other process of the test above: holds Invoice open until told to let go.
TEST(GlUpdateChild, HoldsTheInvoiceTable) {
  if (testing_support::childRole() != "gl-holder") GTEST_SKIP() << "runs only as a child of the G/L tests";
  const std::vector<std::string> args = testing_support::childArgs();
  Session session = StartCompanyChild(args);
  session.CompanyPrefix = "Sample";
  const std::string signals = args.at(1);
  qn::TQnTable invoices("TblInvoice");
  if (!OpenInvoiceTable(session, invoices)) std::_Exit(3);
  std::ofstream(signals + "/ready").close();
  for (int wait = 0; !fs::exists(signals + "/go"); ++wait) {
    if (wait > 6000) std::_Exit(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  invoices.Close();
  std::_Exit(0);
}

}  // namespace
}  // namespace company::billing
