#include "company/billing/invoice_finalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "company/billing/invoice_testing.h"
#include "company/counters.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "company/transaction.h"
#include "engine/storage/locks.h"
#include "engine/storage/work_area.h"
#include "tests/file_bytes.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file of the company folder with a checksum of its bytes.
std::map<std::string, std::size_t> CompanyFiles(const fs::path& folder) {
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
  // The first client pass 1 offers.
  std::string generatorFirstClient() {
    InvoiceGenerator clients(session);
    EXPECT_TRUE(clients.OpenTables());
    return clients.ClientIds().front();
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
  const fs::path archiveMemos = fs::path(tablePath("ArchiveD")).replace_extension(".dbt");
  const std::uintmax_t memoBytes = fs::file_size(archiveMemos);
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, true);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  EXPECT_TRUE(result.finalized);
  EXPECT_EQ(result.firstInvoice, 100);
  // The archive's memo file grew by the archived lines' memos, each written once.
  const std::string memoBlocks = dbfread(
      "[sum((len(m.encode('cp1252')) + 8 + 511) // 512 for r in t('ArchiveD') if 100 <= r['SL_INVOICE'] < 1000"
      " for m in (r['SL_DESCINT'], r['SL_DESCCLN']) if m)]");
  ASSERT_GT(std::stoul(memoBlocks), 0u) << "no line has a memo";
  EXPECT_LE(fs::file_size(archiveMemos), 512 * ((memoBytes + 511) / 512 + std::stoul(memoBlocks)));
  EXPECT_EQ(result.lastInvoice, 102);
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

// NEXTINV rises with the invoices that use it and only then: a counter another run raised
// meanwhile stays, and one held by another user all along finalizes nothing at all.
TEST_F(InvoiceSampleTest, TheCounterOnlyRisesAndAHeldOneFinalizesNothing) {
  pass1();
  const std::map<std::string, std::size_t> before = CompanyFiles(session.CompanyFolder);
  qn::TQnTable other("TblTrackOther");
  ASSERT_TRUE(OpenTrackTable(session, other));
  other.First();
  other.Edit();
  const int wait = RecordLockWaitMs;
  RecordLockWaitMs = 50;
  FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, true);
  RecordLockWaitMs = wait;
  EXPECT_FALSE(result.finalized);
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems.front(),
            "The invoices were not finalized: The next invoice number is in use by another user.");
  EXPECT_EQ(CompanyFiles(session.CompanyFolder), before);

  other.FieldByName("NEXTINV").SetAsFloat(5000);
  other.Post();
  result = FinalizeInvoices(session, *generator, *work, next, true);
  EXPECT_TRUE(result.finalized);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  EXPECT_EQ(dbfread("[r['NEXTINV'] for r in t('Track')]"), "5000\n");
}

// A program has 33 open tables (work areas) for all its windows. Beside the run's own, a month
// end's other windows hold 12: the main window 3, Receive Payments 3, a Slip window 5 and the
// Print Invoices window's client list 1. A finalize works with 16 held so, and with one more
// is refused before it writes anything, saying what to do.
TEST_F(InvoiceSampleTest, AFinalizeHasRoomBesideTheMonthEndsWindowsAndIsRefusedWhenTablesRunOut) {
  pass1();
  const std::map<std::string, std::size_t> before = CompanyFiles(session.CompanyFolder);
  for (const auto& [held, finalizes] : {std::pair{17, false}, std::pair{16, true}}) {
    SCOPED_TRACE(held);
    std::vector<std::unique_ptr<qn::TQnTable>> windows;
    for (int n = 0; n < held; ++n) {
      windows.push_back(std::make_unique<qn::TQnTable>("TblWindow"));
      ASSERT_TRUE(OpenSetupTable(session, *windows.back()));
    }
    const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, true);
    windows.clear();
    EXPECT_EQ(result.finalized, finalizes);
    if (finalizes) {
      EXPECT_TRUE(result.problems.empty()) << result.problems.front();
      EXPECT_EQ(dbfread("[r['NEXTINV'] for r in t('Track')]"), std::to_string(next) + "\n");
    } else {
      EXPECT_EQ(result.problems, std::vector<std::string>{std::string("The invoices were not finalized: ") + kCloseOtherWindows});
      EXPECT_EQ(CompanyFiles(session.CompanyFolder), before);
    }
    EXPECT_TRUE(informations.empty() && warnings.empty()) << (informations.empty() ? warnings : informations).front();
  }
}

// A slip another user changed after printing is not billed and comes off its invoice: the
// company's invoice and its archive charge exactly the slips that were billed, and the user
// is told to reprint it. An invoice whose only slip is left out is not added at all, and the
// user is told it was not written.
TEST_F(InvoiceSampleTest, ASlipLeftOutComesOffItsInvoice) {
  pass1();
  // An invoice of several lines and one of a single line.
  std::map<long, int> lineCount;
  for (const LineRow& line : lines) ++lineCount[line.invoice];
  const auto several = std::find_if(lines.begin(), lines.end(), [&](const LineRow& l) { return lineCount[l.invoice] > 1; });
  const auto single = std::find_if(lines.begin(), lines.end(), [&](const LineRow& l) { return lineCount[l.invoice] == 1; });
  ASSERT_NE(several, lines.end());
  ASSERT_NE(single, lines.end());
  for (long slip : {several->slip, single->slip}) {
    qn::TQnTable slips("TblOtherUser");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", std::to_string(slip)}})));
    slips.Edit();
    slips.FieldByName("SL_HOURS").SetAsFloat(slips.FieldByName("SL_HOURS").AsFloat() + 1);
    slips.Post();
  }
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  ASSERT_TRUE(result.finalized) << result.problems.front();
  const std::string text = [&] {
    std::string all;
    for (const std::string& line : result.problems) all += line + "\n";
    return all;
  }();
  EXPECT_NE(text.find("Invoice " + std::to_string(several->invoice) + " no longer holds"), std::string::npos) << text;
  EXPECT_NE(text.find("Invoice " + std::to_string(single->invoice) + " was not written: it held only the slips above.  "
                      "Discard its printed copy; the next run of the invoices bills those slips.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Invoice " + std::to_string(single->invoice) + " no longer holds"), std::string::npos) << text;
  generator.reset();
  work.reset();
  // Each company invoice is its archived lines plus its tax, and no left-out slip is billed.
  EXPECT_EQ(dbfread("[i['INV_NUMBER'] for i in t('Invoice') if i['INV_NUMBER'] >= 100 and abs(i['INV_OTOTAL'] - i['INV_TAXAMT'] - "
                    "sum(l['SL_TOTAL'] for l in t('ArchiveD') if l['SL_INVOICE'] == i['INV_NUMBER'])) > 0.001]"),
            "");
  EXPECT_EQ(dbfread("[i['INV_NUMBER'] for i in t('Invoice') if i['INV_NUMBER'] == " + std::to_string(single->invoice) + "]"), "");
  EXPECT_EQ(dbfread("[(s['SL_STATUS'], s['SL_INVOICE']) for s in t('Slip') if s['SL_NUMBER'] in (" +
                    std::to_string(several->slip) + ", " + std::to_string(single->slip) + ")]"),
            "(2, -1)\n(2, -1)\n");
  EXPECT_EQ(dbfread("[l['SL_NUMBER'] for l in t('ArchiveD') if l['SL_NUMBER'] in (" + std::to_string(several->slip) + ", " +
                    std::to_string(single->slip) + ")]"),
            "");
}

// A run whose every invoice lost all its slips to other users finalized nothing: it says so
// and names no invoice as finalized.
TEST_F(InvoiceSampleTest, ARunWhoseEveryInvoiceIsDroppedFinalizesNothing) {
  pass1(generatorFirstClient());
  ASSERT_FALSE(lines.empty());
  for (const LineRow& line : lines) {
    qn::TQnTable slips("TblOtherUser");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", std::to_string(line.slip)}})));
    slips.Edit();
    slips.FieldByName("SL_HOURS").SetAsFloat(slips.FieldByName("SL_HOURS").AsFloat() + 1);
    slips.Post();
  }
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  EXPECT_FALSE(result.finalized);
  EXPECT_EQ(result.firstInvoice, 0);
  for (const InvoiceRow& invoice : invoices)
    EXPECT_EQ(std::count(result.problems.begin(), result.problems.end(),
                         "Invoice " + std::to_string(invoice.number) +
                             " was not written: it held only the slips above.  Discard its printed copy; the next run "
                             "of the invoices bills those slips."),
              1);
}

// A finalize in batches whose apply of one batch is cut short (another user kept the Invoice
// table's appends) completes that batch later and names the printed invoices of the batches
// after it as not finalized, to be run again.
TEST_F(InvoiceSampleTest, ABatchedFinalizeCutShortNamesThePrintedInvoicesNotFinalized) {
  pass1();
  const std::vector<InvoiceGenerator::Batch> batches = generator->Batches(1);
  ASSERT_GE(batches.size(), 3u);
  const std::size_t whole = std::exchange(FinalizeBatchSlips, 1);
  const int wait = std::exchange(RecordLockWaitMs, 0);
  qn::TQnTable other("TblOtherUser");
  ASSERT_TRUE(OpenInvoiceTable(session, other));
  int saves = 0;
  FinalizeProgress progress;
  progress.stage = [&](const std::string& label, int) {
    if (label == "Saving the Invoices..." && ++saves == 2) {
      qn::Select(other.AreaNumber());
      ASSERT_TRUE(qn::ALock());
    }
  };
  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false, progress);
  FinalizeBatchSlips = whole;
  RecordLockWaitMs = wait;
  other.Close();
  ASSERT_TRUE(result.finalized);
  EXPECT_EQ(result.lastInvoice, batches[1].lastInvoice);
  ASSERT_EQ(result.problems.size(), 2u) << testing::PrintToString(result.problems);
  EXPECT_TRUE(result.problems[0].starts_with("The invoice finalize could not be completed: ")) << result.problems[0];
  EXPECT_EQ(result.problems[1], "Invoices " + std::to_string(batches[2].firstInvoice) + " to " +
                                    std::to_string(batches.back().lastInvoice) +
                                    " were not finalized.  Run the invoices again to finalize them.");
}

// Slips another user deleted or still holds after the print, and slips whose project another
// user holds, are not billed and are named for their cause (a deleted slip as deleted though
// its deleter still holds it); every other slip of the run is billed.
TEST_F(InvoiceSampleTest, SlipsGoneOrHeldAfterThePrintAreNamedForTheirCause) {
  pass1();
  std::vector<LineRow> details;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(details), [](const LineRow& l) { return !l.project.empty(); });
  ASSERT_GE(details.size(), 4u);
  const LineRow &deleted = details[0], &held = details[1], &deletedHeld = details[2];
  const auto projectOf = [](const LineRow& l) { return l.client + "|" + l.project; };
  const auto heldProject = std::find_if(details.begin() + 3, details.end(), [&](const LineRow& l) {
    return std::none_of(details.begin(), details.begin() + 3, [&](const LineRow& taken) { return projectOf(taken) == projectOf(l); });
  });
  ASSERT_NE(heldProject, details.end());

  const int wait = std::exchange(RecordLockWaitMs, 0);
  const auto slipOf = [&](qn::TQnTable& table, const LineRow& line) {
    ASSERT_TRUE(OpenSlipTable(session, table));
    table.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(table.FindKey(table.KeyOf({{"SL_NUMBER", std::to_string(line.slip)}})));
  };
  qn::TQnTable deleter("TblDeleter"), holder("TblHolder"), both("TblBoth"), projects("TblProjectHolder");
  slipOf(deleter, deleted);
  deleter.Delete();
  slipOf(holder, held);
  holder.Edit();  // its lock stays while it edits
  slipOf(both, deletedHeld);
  const int record = both.RecNo();
  both.Delete();
  qn::Select(both.AreaNumber());
  ASSERT_TRUE(qn::LockRecord(record));
  ASSERT_TRUE(OpenProjectTable(session, projects));
  projects.SetIndexName("CLIENT_COD");
  projects.SetKey();
  projects.FieldByName("PJ_CLIENT").SetAsString(heldProject->client);
  projects.FieldByName("PJ_CODE").SetAsString(heldProject->project);
  ASSERT_TRUE(projects.GotoKey());
  projects.Edit();

  const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, false);
  RecordLockWaitMs = wait;
  ASSERT_TRUE(result.finalized);
  const auto named = [](const LineRow& line, const std::string& why) {
    return "Slip " + std::to_string(line.slip) + " (invoice " + std::to_string(line.invoice) + ") " + why;
  };
  std::multiset<std::string> expected{named(deleted, "was deleted after the invoices were printed; it was not billed."),
                                      named(held, "is in use by another user; it was not billed."),
                                      named(deletedHeld, "was deleted after the invoices were printed; it was not billed.")};
  std::set<long> leftOut{deleted.slip, held.slip, deletedHeld.slip};
  for (const LineRow& line : details)
    if (projectOf(line) == projectOf(*heldProject)) {
      expected.insert(named(line, "was not billed: its project " + line.project + " is in use by another user."));
      leftOut.insert(line.slip);
    }
  std::multiset<std::string> slipProblems;
  for (const std::string& problem : result.problems)
    if (problem.starts_with("Slip ")) slipProblems.insert(problem);
  EXPECT_EQ(slipProblems, expected);
  holder.Cancel();
  projects.Cancel();
  generator.reset();
  work.reset();
  std::set<long> billedSlips;
  std::string printed;
  for (const LineRow& line : lines) {
    printed += std::to_string(line.slip) + ",";
    if (!leftOut.contains(line.slip)) billedSlips.insert(line.slip);
  }
  std::string billed;
  for (long slip : billedSlips) billed += std::to_string(slip) + "\n";
  EXPECT_EQ(dbfread("sorted(s['SL_NUMBER'] for s in t('Slip') if s['SL_STATUS'] == 9 and s['SL_NUMBER'] in {" + printed + "})"),
            billed);
}

// A run finalized a client at a time (a client of several slips is a batch of its own)
// leaves the company as the run finalized whole does.
TEST_F(InvoiceSampleTest, ARunFinalizedInBatchesEndsAsOneRunWhole) {
  const fs::path copy = dir.path() / "copy";
  fs::copy(session.CompanyFolder, copy);
  const std::string tables =
      "[r for name in ('Slip', 'Project', 'Invoice', 'Track', 'Labels', 'ArchiveH', 'ArchiveD') for r in [name] + t(name)]";
  const auto finalizeIn = [&](std::size_t slips) {
    pass1();
    const std::size_t whole = std::exchange(FinalizeBatchSlips, slips);
    const FinalizeResult result = FinalizeInvoices(session, *generator, *work, next, true);
    FinalizeBatchSlips = whole;
    EXPECT_TRUE(result.finalized && result.problems.empty()) << result.problems.front();
    generator.reset();
    work.reset();
    return std::to_string(result.firstInvoice) + " to " + std::to_string(result.lastInvoice) + "\n" + dbfread(tables);
  };
  const std::string inBatches = finalizeIn(1);
  ASSERT_GT(lines.size(), invoices.size()) << "no client has several slips";
  fs::remove_all(session.CompanyFolder);
  fs::copy(copy, session.CompanyFolder);
  EXPECT_EQ(inBatches, finalizeIn(0));
}

}  // namespace
}  // namespace company::billing
