// Deleting an invoice with the reversal of its posting, refused while any of its records is
// held elsewhere (by another window or another process).
#include "company/billing/invoice_deletion.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "company/billing/payment_testing.h"
#include "company/helpers.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

// PAYCO has invoices 9001 (250) and 9002 (80) with three slips. Project AUDIT holds 3.3 hours and
// 330, the sums of all three slips, so removing 9001's slips leaves exactly 9103's 0.8 and 80.
// Each invoice has an archived header, and each slip has an archived line.
class InvoiceDeletionTest : public ReceivablesFixture {
 protected:
  void SetUp() override {
    ReceivablesFixture::SetUp();
    addInvoice("PAYCO", 9001, "250", "250");
    addInvoice("PAYCO", 9002, "80", "80");
    addSlip({9101, "PAYCO", "AUDIT", 9, 9001, data::EncodeDate(2026, 6, 1), "1.5", "150", "0"});
    addSlip({9102, "PAYCO", "AUDIT", 9, 9001, data::EncodeDate(2026, 6, 2), "1", "100", "0"});
    addSlip({9103, "PAYCO", "AUDIT", 9, 9002, data::EncodeDate(2026, 6, 3), "0.8", "80", "0"});
    qn::TQnTable projects("TblProjectSeed");
    ASSERT_TRUE(OpenProjectTable(session, projects));
    projects.Append();
    projects.FieldByName("PJ_CODE").SetAsString("AUDIT");
    projects.FieldByName("PJ_CLIENT").SetAsString("PAYCO");
    projects.FieldByName("PJ_TOTHOUR").SetAsFloat(3.3);
    projects.FieldByName("PJ_TOTCHG").SetAsFloat(330);
    projects.FieldByName("PJ_STARTDT").SetAsDateTime(data::EncodeDate(2026, 6, 1));
    projects.Post();
    // The sample company must already hold both archive tables, or the opens below would not test
    // the deletion.
    for (const char* table : {"ArchiveH", "ArchiveD"})
      ASSERT_TRUE(std::filesystem::exists(tablePath(table))) << table;
    qn::TQnTable headers("TblArchiveHSeed"), lines("TblArchiveDSeed");
    ASSERT_TRUE(OpenArchiveHTable(session, headers));
    ASSERT_TRUE(OpenArchiveDTable(session, lines));
    for (long invoice : {9001, 9002}) {
      headers.Append();
      headers.FieldByName("INV_CLIENT").SetAsString("PAYCO");
      headers.FieldByName("INV_NUMBER").SetAsInteger(invoice);
      headers.Post();
    }
    for (const auto& [slip, invoice] : {std::pair{9101, 9001}, {9102, 9001}, {9103, 9002}}) {
      lines.Append();
      lines.FieldByName("SL_NUMBER").SetAsInteger(slip);
      lines.FieldByName("SL_INVOICE").SetAsInteger(invoice);
      lines.Post();
    }
    // Puts `clients` on PAYCO; DeleteInvoiceReversing reads the client id from that record.
    goToClient("PAYCO");
  }
  // What the company holds of the client's invoices, slips, project and archive.
  std::string facts() {
    // Five lists, one per printed line: invoice numbers, slips with their status and invoice, the
    // project's totals and start date, and the archived headers and lines. The filters above 9000
    // leave out the sample company's own archive rows.
    return dbfread(
        "[sorted(int(i['INV_NUMBER']) for i in t('Invoice') if i['INV_CLIENT'] == 'PAYCO'), "
        "[(int(s['SL_NUMBER']), s['SL_STATUS'], int(s['SL_INVOICE'])) for s in t('Slip') if s['SL_CLIENT'] == 'PAYCO'], "
        "[(p['PJ_TOTHOUR'], p['PJ_TOTCHG'], str(p['PJ_STARTDT'])) for p in t('Project') if p['PJ_CLIENT'] == 'PAYCO'], "
        "sorted(int(h['INV_NUMBER']) for h in t('ArchiveH') if h['INV_NUMBER'] > 9000), "
        "sorted(int(d['SL_NUMBER']) for d in t('ArchiveD') if d['SL_NUMBER'] > 9000)]");
  }
  // The facts as set up, expected again after any refused deletion.
  const std::string untouched =
      "[9001, 9002]\n[(9101, 9, 9001), (9102, 9, 9001), (9103, 9, 9002)]\n[(3.3, 330.0, '2026-06-01')]\n"
      "[9001, 9002]\n[9101, 9102, 9103]\n";
};

TEST_F(InvoiceDeletionTest, TheSlipsGoBackTheProjectComesDownAndTheArchiveCopyGoes) {
  ASSERT_EQ(facts(), untouched);
  EXPECT_EQ(DeleteInvoiceReversing(session, clients, 9001), "");
  // Browse means the client edit was posted and the lock returned.
  EXPECT_EQ(clients.State(), data::DataSetState::Browse) << "the client's lock is given back";
  // 9001's slips are back at status 2 with invoice -1; the project's 3.3 − 2.5 = 0.8 hours and 330
  // − 250 = 80, with its start date unchanged; only 9002's archive rows remain.
  EXPECT_EQ(facts(), "[9002]\n[(9101, 2, -1), (9102, 2, -1), (9103, 9, 9002)]\n[(0.8, 80.0, '2026-06-01')]\n"
                     "[9002]\n[9103]\n");
}

// Each case holds one record in edit through a second table of the same process. The deletion must
// return that record's message and leave every fact untouched.
TEST_F(InvoiceDeletionTest, NothingChangesWhileARecordIsHeldElsewhere) {
  struct Case {
    const char* what;
    bool (*open)(const Session&, qn::TQnTable&);
    const char* tag;
    std::vector<std::pair<std::string, std::string>> key;
    const char* refusal;
  } cases[] = {
      {"slip", OpenSlipTable, "SL_NUMBER", {{"SL_NUMBER", "9102"}},
       "Slip 9102 is in use by another user or window.  The invoice was not deleted."},
      {"project", OpenProjectTable, "CLIENT_COD", {{"PJ_CLIENT", "PAYCO"}, {"PJ_CODE", "AUDIT"}},
       "The Project AUDIT is in use by another user or window.  The invoice was not deleted."},
      {"invoice", OpenInvoiceTable, "INV_NUMBER", {{"INV_NUMBER", "9001"}},
       "Invoice 9001 is in use by another user or window.  The invoice was not deleted."},
      {"client", OpenClientTable, "NUMBER", {{"NUMBER", "PAYCO"}}, "The Client record is locked.  Try again later."},
  };
  for (const Case& c : cases) {
    // Names the failing case in any assertion message.
    SCOPED_TRACE(c.what);
    qn::TQnTable other("TblOther");
    ASSERT_TRUE(c.open(session, other));
    other.SetIndexName(c.tag);
    ASSERT_TRUE(other.FindKey(other.KeyOf(c.key)));
    other.Edit();
    EXPECT_EQ(DeleteInvoiceReversing(session, clients, 9001), c.refusal);
    EXPECT_EQ(clients.State(), data::DataSetState::Browse);
    // The hold is released before the facts are read, so the next case starts with nothing held.
    other.Cancel();
    EXPECT_EQ(facts(), untouched);
  }
}

TEST_F(InvoiceDeletionTest, AnInvoiceWithAPaymentAppliedIsKept) {
  // Unpaid 40 against a total of 100 means a payment was applied.
  addInvoice("PAYCO", 9003, "100", "40");
  EXPECT_EQ(DeleteInvoiceReversing(session, clients, 9003), kInvoicePaid);
  EXPECT_EQ(clients.State(), data::DataSetState::Browse);
  // 9003 is still listed with the other two invoices.
  EXPECT_EQ(dbfread("[int(i['INV_NUMBER']) for i in t('Invoice') if i['INV_CLIENT'] == 'PAYCO']"), "9001\n9002\n9003\n");
}

// Another workstation holds one of the invoice's slips in its slip window.
TEST_F(InvoiceDeletionTest, ASlipHeldByAnotherProcessLeavesEverythingUnchanged) {
  namespace fs = std::filesystem;
  // In the child process this test instead holds slip 9101 in edit, signals "held" with a file,
  // and waits up to 6000 × 10 ms = 60 s for a "release" file.
  if (testing_support::childRole() == "slip holder") {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string& signals = args.at(1);
    session.CompanyFolder = args.at(0);
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", "9101"}})));
    slips.Edit();
    std::ofstream(signals + "/held").close();
    for (int wait = 0; !fs::exists(signals + "/release"); ++wait) {
      ASSERT_LT(wait, 6000);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    slips.Cancel();
    return;
  }
  // The parent side: the signal files live in a folder both processes can see.
  const fs::path signals = dir.path() / "signals";
  fs::create_directories(signals);
  const int child = testing_support::startChild("InvoiceDeletionTest.ASlipHeldByAnotherProcessLeavesEverythingUnchanged",
                                                "slip holder", {session.CompanyFolder.string(), signals.string()});
  // Waits up to 60 s for the child to hold the slip; the assertion after the loop fails if it
  // never did.
  for (int wait = 0; !fs::exists(signals / "held") && wait < 6000; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(signals / "held"));
  // The slip held by another process is refused like one held in this process, with the same
  // message.
  EXPECT_EQ(DeleteInvoiceReversing(session, clients, 9001),
            "Slip 9101 is in use by another user or window.  The invoice was not deleted.");
  EXPECT_EQ(facts(), untouched);
  std::ofstream(signals / "release").close();
  // The child must exit with code 0 within 60 s after it is released.
  EXPECT_EQ(testing_support::waitChildren({child}, std::chrono::seconds(60)), std::vector<int>{0});
  // Once the slip is free the same deletion succeeds, so the refusal came only from the lock.
  EXPECT_EQ(DeleteInvoiceReversing(session, clients, 9001), "") << "once the slip is free";
}

}  // namespace
}  // namespace company::billing
