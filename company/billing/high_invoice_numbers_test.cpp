// Every operation that finds an invoice or a payment by its number acts on invoice 100000
// itself, beside invoice 1 of another client. Each test states the defence first (the right
// record changed, or a refusal naming the number, and invoice 1 untouched), then that the
// right record was changed.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "company/billing/gl_update.h"
#include "company/billing/high_invoice_numbers_testing.h"
#include "company/billing/invoice_deletion.h"
#include "company/billing/invoice_reprint.h"
#include "company/billing/payment.h"
#include "company/number_search.h"

namespace company::billing {
namespace {

using data::Currency;

// True when the refusal's text contains the number as IntText writes it, so a refusal only counts
// as a defence when it names the invoice in question.
bool Names(const std::string& refusal, long number) { return refusal.find(IntText(number)) != std::string::npos; }

// Each helper opens its own table through the catalogue's opener and walks it to the end, so every
// check reads the records as the operation under test left them on disk.
class HighInvoiceNumbersTest : public HighInvoiceNumbersFixture {
 protected:
  // The value of `field` of the record of `table` whose `key` holds `number`, read in
  // record order; empty when none does.
  std::optional<std::string> valueOf(Opener open, const char* key, long number, const char* field) {
    qn::TQnTable table("TblRead");
    // Deleted records are hidden, so an invoice or slip removed by a deletion reads as absent
    // (nullopt, or not counted).
    table.HideDeletedRecs = true;
    EXPECT_TRUE(open(session, table));
    // A plain walk comparing every record rather than a search by number, so the check does not go
    // through the kind of search these tests exercise; the first match in record order wins.
    for (table.First(); !table.Eof(); table.Next())
      if (table.FieldByName(key).AsFloat() == number) return Trim(table.FieldByName(field).AsString());
    return std::nullopt;
  }
  // INV_UTOTAL of the invoice as text; nullopt once the invoice no longer exists.
  std::optional<std::string> unpaid(long invoice) { return valueOf(OpenInvoiceTable, "INV_NUMBER", invoice, "INV_UTOTAL"); }
  // How many visible records hold `number` in `key`; zero when none do.
  int count(Opener open, const char* key, long number) {
    qn::TQnTable table("TblCount");
    table.HideDeletedRecs = true;
    EXPECT_TRUE(open(session, table));
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) n += table.FieldByName(key).AsFloat() == number ? 1 : 0;
    return n;
  }
  // Invoice 1, its slip and its archived copy as the fixture wrote them.
  void expectInvoice1Untouched() {
    // A missing invoice 1 reads as 0 and so fails against its 75.
    EXPECT_EQ(Money(unpaid(1).value_or("0").c_str()), Money("75"));
    EXPECT_EQ(valueOf(OpenSlipTable, "SL_NUMBER", kInvoice1Slip, "SL_INVOICE"), "1");
    EXPECT_EQ(valueOf(OpenSlipTable, "SL_NUMBER", kInvoice1Slip, "SL_STATUS"), "9");
    // Exactly one archived header and one archived line for invoice 1, neither removed nor
    // duplicated.
    EXPECT_EQ(count(OpenArchiveHTable, "INV_NUMBER", 1), 1);
    EXPECT_EQ(count(OpenArchiveDTable, "SL_INVOICE", 1), 1);
  }
};

// A check, and funds the client received before, applied to invoice 100000.
TEST_F(HighInvoiceNumbersTest, APaymentLowersInvoice100000AndNeverInvoice1) {
  // The check and the funds amounts are given as text for Money; one case pays 40 by check, the
  // other 30 from the client's funds.
  struct Case {
    const char *name, *check, *funds;
  };
  for (const Case& c : {Case{"check", "40", "0"}, Case{"funds", "0", "30"}}) {
    SCOPED_TRACE(c.name);
    // Read afresh for each case, since the first case has already lowered the unpaid total.
    const Currency before = Money(unpaid(kHigh).value_or("0").c_str());
    goToClient(highClient);
    clients.Edit();
    // The fund balance is reset to 100 before each case, so the 30 the funds case applies is
    // available.
    clients.FieldByName("FUNDBAL").SetAsCurrency(Money("100"));
    clients.Post();
    qn::TQnTable work("TblWork"), invoices("TblInvoice");
    std::string refusal;
    ASSERT_TRUE(OpenPaymentWorkTable(session, work, refusal)) << refusal;
    ASSERT_TRUE(OpenInvoiceTable(session, invoices));
    BeginPayment(clients, invoices, work);
    PaymentEntry entry{"REF", "Paid", CurrentDate(), Money(c.check), Money(c.funds), Currency()};
    const Currency amount = entry.total();
    bool ticked = false;
    // The `!ticked` condition stops the walk after the first work row of invoice 100000, so the
    // amount is applied to one row only.
    for (work.First(); !work.Eof() && !ticked; work.Next())
      if (work.FieldByName("INV_NUMBER").AsFloat() == kHigh) {
        SetAmountToApply(work, amount, entry.total());
        ticked = true;
      }
    ASSERT_TRUE(ticked);
    const SavedPayment saved = SavePayment(session, clients, work, entry);
    work.Close();
    DeletePaymentWorkTable(session);
    // Leaves the client record in browse, so the next case's Edit starts from a clean state.
    if (clients.State() != data::DataSetState::Browse) clients.Cancel();

    const Currency after = Money(unpaid(kHigh).value_or("0").c_str());
    // The defence: either the unpaid total dropped by exactly the amount, or the refusal names
    // 100000; the two checks after it then require the drop itself.
    EXPECT_TRUE(saved.refusal.empty() ? after == before - amount : Names(saved.refusal, kHigh)) << saved.refusal;
    expectInvoice1Untouched();
    EXPECT_EQ(saved.refusal, "");
    EXPECT_EQ(after, before - amount);
  }
}

TEST_F(HighInvoiceNumbersTest, DeletingInvoice100000ReleasesItsSlipsAndLeavesInvoice1) {
  // The invoice needs slips, or releasing them could not be observed.
  const int slips = count(OpenSlipTable, "SL_INVOICE", kHigh);
  ASSERT_GT(slips, 0);
  goToClient(highClient);
  const std::string refusal = DeleteInvoiceReversing(session, clients, kHigh);
  // Deleted means the invoice, its slips, its archived header and its archived lines are all gone.
  const bool deleted = !unpaid(kHigh) && count(OpenSlipTable, "SL_INVOICE", kHigh) == 0 &&
                       count(OpenArchiveHTable, "INV_NUMBER", kHigh) == 0 && count(OpenArchiveDTable, "SL_INVOICE", kHigh) == 0;
  // A refusal must name 100000 and must leave the invoice in place.
  EXPECT_TRUE(refusal.empty() ? deleted : Names(refusal, kHigh) && unpaid(kHigh)) << refusal;
  expectInvoice1Untouched();
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(deleted);
}

// Whatever the search: invoice 1 is another client's and is not deleted from this one.
TEST_F(HighInvoiceNumbersTest, AnotherClientsInvoiceIsNotDeleted) {
  goToClient(highClient);
  // The exact refusal text is checked, so any change to its wording fails this test.
  EXPECT_EQ(DeleteInvoiceReversing(session, clients, 1),
            "Invoice 1 is not an invoice of this Client.  The invoice was not deleted.");
  expectInvoice1Untouched();
}

TEST_F(HighInvoiceNumbersTest, TheReprintCopiesInvoice100000AndItsLinesFromTheArchive) {
  // A null result means the reprint's work tables could not be set up.
  const std::unique_ptr<InvoiceWorkTables> work = ReprintTables(session);
  ASSERT_TRUE(work);
  ASSERT_EQ(work->Prepare(), InvoiceWorkTables::Outcome::Ready);
  const std::string refusal = CopyArchivedInvoice(session, kHigh, *work);
  const auto numbers = [](qn::TQnTable& table, const char* field) {
    std::vector<double> held;
    for (table.First(); !table.Eof(); table.Next()) held.push_back(table.FieldByName(field).AsFloat());
    return held;
  };
  // One copy of 100000 for each archived line, so the comparison below checks both the count and
  // each SL_INVOICE in the work table.
  const std::vector<double> lines(static_cast<std::size_t>(count(OpenArchiveDTable, "SL_INVOICE", kHigh)), kHigh);
  ASSERT_FALSE(lines.empty());
  const bool copied = numbers(work->invoices(), "INV_NUMBER") == std::vector<double>{kHigh} &&
                      numbers(work->slips(), "SL_INVOICE") == lines;
  EXPECT_TRUE(refusal.empty() ? copied : Names(refusal, kHigh)) << refusal;
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(copied);
}

// On either basis invoice 100000's revenue goes to the activities of its own slips: as it
// is invoiced (accrual), and as a payment to it comes in (cash); a payment numbered 100000
// (to invoice 99999) is read with its own lines.
TEST_F(HighInvoiceNumbersTest, TheGeneralLedgerPostsInvoice100000ToItsOwnActivities) {
  // Two payments: unique 99999 applied to invoice 100000 (check TOHIGH), and unique 100000 applied
  // to invoice 99999 (check NUMBEREDHIGH). The init-captures are needed because a structured
  // binding cannot be captured directly before C++20.
  for (const auto& [unique, invoice, check] : {std::tuple{99999L, kHigh, "TOHIGH"}, std::tuple{kHigh, 99999L, "NUMBEREDHIGH"}}) {
    append(OpenPaymentHTable, [&, check = check, unique = unique](data::DataSet& r) {
      r.FieldByName("PMT_UNIQUE").SetAsFloat(unique);
      r.FieldByName("PMT_CLIENT").SetAsString(highClient);
      r.FieldByName("PMT_CHECK").SetAsString(check);
      r.FieldByName("PMT_DATE").SetAsDateTime(CurrentDate());
      r.FieldByName("PMT_AMOUNT").SetAsCurrency(Money("40"));
      r.FieldByName("POSTEDSTAT").SetAsInteger(0);
    });
    append(OpenPaymentDTable, [&, unique = unique, invoice = invoice](data::DataSet& r) {
      r.FieldByName("UNIQUE").SetAsFloat(unique);
      r.FieldByName("INVNUM").SetAsFloat(invoice);
      r.FieldByName("AMTPOSTED").SetAsCurrency(Money("40"));
    });
  }
  clients.Close();
  // Postings with these descriptions are not revenue; every other description counts as revenue
  // and must be one of the expected activities.
  const std::set<std::string> notRevenue{"Accounts Receivable", "Sales Tax", "Cash", "Prepaid Escrow"};
  // The descriptions of a transaction's revenue postings, each among `activities`.
  const auto postsTo = [&](const std::vector<GlTransaction>& run, const std::string& kind, const std::string& reference,
                           const std::set<std::string>& activities) {
    for (const GlTransaction& t : run) {
      if (t.kind != kind || t.reference != reference) continue;
      int revenue = 0;
      for (const GlPosting& p : t.postings) {
        if (notRevenue.contains(p.description)) continue;
        if (!activities.contains(p.description)) return false;
        ++revenue;
      }
      // Only the first transaction of that kind and reference is judged: true when it has at least
      // one revenue posting and all of them fall in the set; false when no transaction matches.
      return revenue > 0;
    }
    return false;
  };
  const std::set<std::string> highActivities = activitiesOf(kHigh), otherActivities = activitiesOf(99999);
  // Accrual (2) first, then cash (1). Setup is rewritten before each GlUpdate reads it. The first
  // run never finalizes, so its records stay at 2 and the cash run takes them again.
  for (const int accountingType : {2, 1}) {
    SCOPED_TRACE(accountingType == 2 ? "accrual" : "cash");
    set(OpenSetupTable, "ACCTGTYPE", accountingType);
    GlUpdate update(session);
    ASSERT_TRUE(update.ReadSetup());
    ASSERT_EQ(update.OpenAlone(), GlAccess::Held);
    ASSERT_TRUE(update.MakeWorkCopy());
    std::vector<GlTransaction> run;
    std::string refusal;
    try {
      update.Calculate([&run](const GlTransaction& t) { run.push_back(t); });
    } catch (const NumberMismatch& mismatch) {
      refusal = mismatch.what();
    }
    // On the cash basis, TOHIGH's revenue must follow invoice 100000's slips, and NUMBEREDHIGH's
    // must follow invoice 99999's, which proves it was read with its own lines under unique
    // 100000.
    const bool right = accountingType == 2 ? postsTo(run, "Invoice", IntText(kHigh), highActivities)
                                           : postsTo(run, "Payment", "TOHIGH", highActivities) &&
                                                 postsTo(run, "Payment", "NUMBEREDHIGH", otherActivities);
    EXPECT_TRUE(refusal.empty() ? right : Names(refusal, kHigh)) << refusal;
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(right);
  }
}

}  // namespace
}  // namespace company::billing
