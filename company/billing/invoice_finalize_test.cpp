#include "company/billing/invoice_finalize.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "company/billing/invoice_testing.h"
#include "company/counters.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "tests/file_bytes.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file of the company folder with a checksum of its bytes.
std::map<std::string, std::size_t> CompanyFiles(const std::string& folder) {
  std::map<std::string, std::size_t> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = std::hash<std::string>()(testing_support::ReadWholeFile(entry.path()));
  return files;
}

class InvoiceSampleTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    sample.slips = 300;
    SampleCompanyFixture::SetUp();
    qn::TQnTable track("TblTrack");
    ASSERT_TRUE(OpenTrackTable(session, track));
    track.First();
    track.Edit();
    track.FieldByName("NEXTINV").SetAsFloat(100);
    track.Post();
  }
  // Pass 1 over the clients up to `lastClient` (every one when empty), every date.
  void pass1(const std::string& lastClient = "") {
    work = std::make_unique<InvoiceWorkTables>(session);
    ASSERT_EQ(work->Prepare(), InvoiceWorkTables::Outcome::Ready) << work->error();
    generator = std::make_unique<InvoiceGenerator>(session);
    ASSERT_TRUE(generator->OpenTables());
    InvoiceCriteria c;
    const std::vector<std::string> ids = generator->ClientIds();
    c.beginClient = ids.front();
    c.endClient = lastClient.empty() ? ids.back() : lastClient;
    c.today = company::CurrentDate();
    c.beginDate = RangeBegin(0, c.today);
    c.endDate = RangeEnd(0, c.today);
    qn::TQnTable track("TblTrack");
    ASSERT_TRUE(OpenTrackTable(session, track));
    next = generator->Pass1(c, ReadCounters(track).nextInvoice, *work);
    invoices = ReadInvoices(work->invoices());
    lines = ReadLines(work->slips());
  }
  std::unique_ptr<InvoiceWorkTables> work;
  std::unique_ptr<InvoiceGenerator> generator;
  long next = 0;
  std::vector<InvoiceRow> invoices;
  std::vector<LineRow> lines;
};

TEST_F(InvoiceSampleTest, APreviewThatIsNotFinalizedLeavesEveryCompanyFileAsItWas) {
  const std::map<std::string, std::size_t> before = CompanyFiles(session.CompanyFolder);
  pass1();
  ASSERT_FALSE(invoices.empty());
  generator.reset();
  work.reset();  // "Do Not Finalize Invoices": the window lets the run go, and its work files
  EXPECT_EQ(CompanyFiles(session.CompanyFolder), before);
  // The next run gives the same numbers.
  pass1();
  EXPECT_EQ(invoices.front().number, 100);
}

TEST_F(InvoiceSampleTest, AFinalizedRunBillsPostsCountsQueuesAndArchives) {
  pass1();
  ASSERT_GE(invoices.size(), 3u);
  const std::string owing = invoices[1].client, last = invoices[2].client;
  {
    // The second client still owes an older invoice: its balance prints on the new one.
    qn::TQnTable old("TblInvoice");
    ASSERT_TRUE(OpenInvoiceTable(session, old));
    old.Append();
    old.FieldByName("INV_CLIENT").SetAsString(owing);
    old.FieldByName("INV_NUMBER").SetAsFloat(5000);
    old.FieldByName("INV_OTOTAL").SetAsCurrency(Money("123.45"));
    old.FieldByName("INV_UTOTAL").SetAsCurrency(Money("123.45"));
    old.Post();
  }
  pass1(last);  // the first three clients with ready slips
  ASSERT_EQ(invoices.size(), 3u);
  EXPECT_EQ(invoices[1].unpaid, Money("123.45"));
  const std::string projectTotals = "['%s %.2f' % (r['PJ_CODE'], r['PJ_TOTCHG']) for r in sorted(t('Project'), key=lambda r: r['PJ_CODE'])]";
  std::map<std::string, data::Currency> projectCharges;  // before the run: those of the slips billed before
  {
    std::istringstream before(dbfread(projectTotals));
    for (std::string code, amount; before >> code >> amount;) projectCharges[code] = Money(amount.c_str());
  }
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, true);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  EXPECT_TRUE(result.counterStored);
  generator.reset();
  work.reset();

  // What python3-dbfread reads back.
  std::ostringstream expected;
  for (const InvoiceRow& row : invoices)
    expected << row.number << " " << row.client << " " << row.total.ToString(2) << " " << row.total.ToString(2) << "\n";
  EXPECT_EQ(dbfread("['%d %s %.2f %.2f' % (r['INV_NUMBER'], r['INV_CLIENT'], r['INV_OTOTAL'], r['INV_UTOTAL'])"
                    " for r in t('Invoice') if r['INV_NUMBER'] < 1000]"),
            expected.str());
  std::ostringstream archived;
  for (const InvoiceRow& row : invoices) archived << row.number << " " << row.unpaid.ToString(2) << "\n";
  EXPECT_EQ(dbfread("['%d %.2f' % (r['INV_NUMBER'], r['INV_UTOTAL']) for r in t('ArchiveH') if r['INV_NUMBER'] < 1000]"),
            archived.str());
  // Each printed slip billed on the invoice that printed it.
  std::vector<std::pair<long, long>> billed;  // invoice, slip
  for (const LineRow& line : lines) {
    billed.emplace_back(line.invoice, line.slip);
    if (!line.project.empty()) projectCharges[line.project] += line.total;
  }
  std::sort(billed.begin(), billed.end());
  std::ostringstream billedText;
  for (const auto& [invoice, slip] : billed) billedText << slip << " 9 " << invoice << "\n";
  EXPECT_EQ(dbfread("['%d %d %d' % (r['SL_NUMBER'], r['SL_STATUS'], r['SL_INVOICE']) for r in"
                    " sorted(t('Slip'), key=lambda r: (r['SL_INVOICE'], r['SL_NUMBER'])) if 100 <= r['SL_INVOICE'] < 1000]"),
            billedText.str());
  EXPECT_EQ(dbfread("['%d' % len([r for r in t('ArchiveD') if 100 <= r['SL_INVOICE'] < 1000])]"),
            std::to_string(lines.size()) + "\n");
  // Each project's totals grew by its slips of the run.
  std::ostringstream charges;
  for (const auto& [code, total] : projectCharges) charges << code << " " << total.ToString(2) << "\n";
  EXPECT_EQ(dbfread(projectTotals), charges.str());
  EXPECT_EQ(dbfread("[r['NEXTINV'] for r in t('Track')]"), "103\n");
  // Each invoiced client once in the queue, whether it was there before or not.
  std::ostringstream queued;
  for (const InvoiceRow& row : invoices) queued << row.client << " 1\n";
  std::string ids;
  for (const InvoiceRow& row : invoices) ids += "'" + row.client + "',";
  EXPECT_EQ(dbfread("['%s %d' % (c, [r['NUMBER'] for r in t('Labels')].count(c)) for c in [" + ids + "]]"),
            queued.str());
}

class InvoiceCounterTest : public InvoiceFixture {};

TEST_F(InvoiceCounterTest, TheCounterOnlyRisesAndALockedOneIsNamed) {
  qn::TQnTable track("TblTrack"), other("TblTrackOther");
  ASSERT_TRUE(OpenTrackTable(session, track));
  ASSERT_TRUE(OpenTrackTable(session, other));
  const struct {
    long stored, next, after;
  } cases[] = {{100, 103, 103}, {110, 103, 110}, {103, 103, 103}};
  for (const auto& c : cases) {
    track.First();
    track.Edit();
    track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(c.stored));
    track.Post();
    EXPECT_TRUE(StoreNextInvoiceNumber(track, c.next));
    EXPECT_EQ(ReadCounters(track).nextInvoice, c.after) << c.stored << " " << c.next;
  }
  // Held by another user all along: not stored, and the user is told the number.
  const int wait = RecordLockWaitMs;
  RecordLockWaitMs = 50;
  other.First();
  other.Edit();
  EXPECT_FALSE(StoreNextInvoiceNumber(track, 120));
  other.Cancel();
  RecordLockWaitMs = wait;
  EXPECT_EQ(ReadCounters(track).nextInvoice, 103);
  EXPECT_EQ(CounterNotStoredText(120),
            "The next invoice number could not be stored.  Please enter 120 as the next invoice number in the company "
            "preferences.");
}

}  // namespace
}  // namespace company::billing
