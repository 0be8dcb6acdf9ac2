// Invoice runs of two workstations: real processes on one company.
#include <gtest/gtest.h>


#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_testing.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The child's session: the company "Acme" in the folder of its first argument, the installed
// folder in its second.
Session ChildSession(const std::vector<std::string>& args) {
  Session session = StartCompanyChild(args);
  session.InstalledFolder = args.at(1);
  return session;
}

// A second workstation presses Preview: exits 0 when it got the work tables, 1 when it was
// told another user is printing, 2 on any other failure.
TEST(InvoiceChild, StartsARun) {
  if (testing_support::childRole() != "run") GTEST_SKIP() << "runs only as a child of the invoice process tests";
  const Session session = ChildSession(testing_support::childArgs());
  InvoiceWorkTables work(session);
  switch (work.Prepare()) {
    case InvoiceWorkTables::Outcome::Ready: std::_Exit(0);
    case InvoiceWorkTables::Outcome::HeldByOther: std::_Exit(1);
    case InvoiceWorkTables::Outcome::Failed: std::_Exit(2);
  }
  std::_Exit(3);
}

// Another user edits slip 2 (a new total) and deletes slip 3.
TEST(InvoiceChild, ChangesSlips) {
  if (testing_support::childRole() != "change") GTEST_SKIP() << "runs only as a child of the invoice process tests";
  const Session session = ChildSession(testing_support::childArgs());
  qn::TQnTable slips("TblSlip");
  if (!OpenSlipTable(session, slips)) std::_Exit(3);
  slips.SetIndexName("SL_NUMBER");
  try {
    const auto seek = [&slips](double number) {
      slips.SetKey();
      slips.FieldByName("SL_NUMBER").SetAsFloat(number);
      return slips.GotoKey();
    };
    if (!seek(2)) std::_Exit(4);
    slips.Edit();
    slips.FieldByName("SL_TOTAL").SetAsCurrency(Money("99.00"));
    slips.Post();
    if (!seek(3)) std::_Exit(5);
    slips.Delete();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "change: %s\n", error.what());
    std::_Exit(6);
  }
  std::_Exit(0);
}

class InvoiceProcessesTest : public InvoiceFixture {
 protected:
  void SetUp() override {
    InvoiceFixture::SetUp();
    activity("WORK", "Consulting");
    client("ACME");
    client("BETA");
    slip(1, "ACME", "", "WORK", dec1, "10.00");
    slip(2, "ACME", "", "WORK", dec1 + 1, "20.00");
    slip(3, "BETA", "", "WORK", dec1 + 2, "30.00");
    slip(4, "BETA", "", "WORK", dec1 + 3, "40.00");
  }
  int child(const std::string& test, const std::string& role) {
    const int pid = testing_support::startChild("InvoiceChild." + test, role,
                                                {session.CompanyFolder.string(), session.InstalledFolder.string()});
    return testing_support::waitChildren({pid}, 60s).front();
  }
  // Slip number -> status and invoice, as stored.
  std::map<long, std::pair<int, long>> slipStates() {
    std::map<long, std::pair<int, long>> states;
    qn::TQnTable slips("TblSlipCheck");
    EXPECT_TRUE(OpenSlipTable(session, slips));
    for (slips.First(); !slips.Eof(); slips.Next())
      states[static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat())] = {
          slips.FieldByName("SL_STATUS").AsInteger(), static_cast<long>(slips.FieldByName("SL_INVOICE").AsFloat())};
    return states;
  }
};

TEST_F(InvoiceProcessesTest, ASecondWorkstationIsRefusedWhileARunHoldsItsWorkFiles) {
  pass1(criteria());
  ASSERT_EQ(invoices.size(), 2u);
  const std::string workFile = session.CompanyFolder / "Acme_Slipwk.dbf";
  const auto before = fs::file_size(workFile);

  EXPECT_EQ(child("StartsARun", "run"), 1);

  // The run's files are still there and still its own.
  EXPECT_EQ(fs::file_size(workFile), before);
  EXPECT_EQ(ReadInvoices(work->invoices()).size(), 2u);
  EXPECT_EQ(ReadLines(work->slips()).size(), 4u);
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  EXPECT_TRUE(result.problems.empty());

  // Once the run is over, the next workstation gets them.
  generator.reset();
  work.reset();
  EXPECT_EQ(child("StartsARun", "run"), 0);
}

TEST_F(InvoiceProcessesTest, ASlipChangedAfterThePrintIsNotBilledAndIsNamed) {
  pass1(criteria());
  ASSERT_EQ(invoices.size(), 2u);  // ACME 100 with slips 1 and 2, BETA 101 with 3 and 4
  ASSERT_EQ(child("ChangesSlips", "change"), 0);

  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  ASSERT_EQ(result.problems.size(), 4u);
  EXPECT_EQ(result.problems[0].rfind("Slip 2 (invoice 100) was changed", 0), 0u) << result.problems[0];
  EXPECT_EQ(result.problems[1].rfind("Slip 3 (invoice 101) was deleted", 0), 0u) << result.problems[1];
  // Both invoices no longer match what was printed.
  EXPECT_EQ(result.problems[2].rfind("Invoice 100 no longer holds", 0), 0u) << result.problems[2];
  EXPECT_EQ(result.problems[3].rfind("Invoice 101 no longer holds", 0), 0u) << result.problems[3];
  const auto states = slipStates();
  EXPECT_EQ(states.at(1), std::make_pair(9, 100L));
  EXPECT_EQ(states.at(2), std::make_pair(2, -1L));  // still ready, billed on no invoice
  EXPECT_EQ(states.count(3), 0u);
  EXPECT_EQ(states.at(4), std::make_pair(9, 101L));
}

}  // namespace
}  // namespace company::billing
