/*
 * Tests aging against an invoice table written into the sample company folder. write turns each
 * Row into a record whose due date and invoice date are both today minus daysPastDue, with the
 * unpaid amount given in cents. It then builds the index and opens the table on INV_CLIENT so
 * AgeClientInvoices can seek by client.
 */
#include "company/reports/aged_receivables.h"

#include <gtest/gtest.h>

#include "company/catalogue.h"
#include "company/layouts.h"
#include "company/sample_company_testing.h"
#include "company/session.h"
#include "company/table_writer.h"

namespace company::reports {
namespace {

using billing::AgingColumn;

struct Row {
  const char* client;
  int number;
  int daysPastDue;
  std::int64_t unpaidCents;
};

class AgedReceivablesTest : public SampleCompanyFixture {
 protected:
  void write(const std::vector<Row>& rows) {
    {
      TableWriter t(session.CompanyFolder, "Sample_Invoice.dbf", Layout(Table::Invoice));
      for (const Row& r : rows) {
        // A negative daysPastDue puts the due date ahead of today; -10 means due in ten days.
        const int due = static_cast<int>(today) - r.daysPastDue;
        int y = 0, m = 0, d = 0;
        data::DecodeDate(due, y, m, d);
        t.text("INV_CLIENT", r.client).number("INV_NUMBER", r.number).date("INV_DUE", y, m, d);
        t.date("INV_DATE", y, m, d).number("INV_UTOTAL", static_cast<double>(r.unpaidCents) / 100);
        t.append();
      }
      t.buildIndex();
    }
    ASSERT_TRUE(OpenInvoiceTable(session, invoice));
    invoice.SetIndexName("INV_CLIENT");
  }
  std::vector<int> numbers(const ClientAging& aging) {
    std::vector<int> result;
    for (const AgedInvoice& i : aging.invoices) result.push_back(i.number);
    return result;
  }
  const data::TDateTime today = data::EncodeDate(2026, 6, 30);
  qn::TQnTable invoice{"TblInvoice"};
};

TEST_F(AgedReceivablesTest, OpenInvoicesFallInTheirColumnsAndCreditsReduceThem) {
  // Current is 10000 + 5000 = 15000 (101, 102). Over30 is 2500 - 500 = 2000 (103 and the credit
  // 106 at 45 days). Over60 is 0, and Over90 is 1000 (104); 105 is skipped as zero.
  write({{"ADAMS", 101, -10, 10000},  // not yet due
         {"ADAMS", 102, 30, 5000},    // 30 days past due: still current
         {"ADAMS", 103, 31, 2500},
         {"ADAMS", 104, 91, 1000},
         {"ADAMS", 105, 200, 0},      // paid: never listed
         {"ADAMS", 106, 45, -500},    // a credit
         {"ADAMSON", 107, 61, 700}});
  const ClientAging aging = AgeClientInvoices(invoice, "ADAMS", today);
  EXPECT_EQ(numbers(aging), (std::vector<int>{101, 102, 103, 104, 106}));
  EXPECT_EQ(aging.invoices[2].column, AgingColumn::Over30);
  EXPECT_EQ(aging.invoices[4].column, AgingColumn::Over30);
  EXPECT_EQ(aging.invoices[4].unpaid, data::Currency::FromCents(-500));
  EXPECT_EQ(aging.sums.column(AgingColumn::Current), data::Currency::FromCents(15000));
  EXPECT_EQ(aging.sums.column(AgingColumn::Over30), data::Currency::FromCents(2000));
  EXPECT_EQ(aging.sums.column(AgingColumn::Over60), data::Currency::FromCents(0));
  EXPECT_EQ(aging.sums.column(AgingColumn::Over90), data::Currency::FromCents(1000));
  EXPECT_FALSE(aging.Settled());
  // The client match is exact after trimming, so ADAMSON's invoice never joins ADAMS and ADAMS's
  // never joins ADAMSON.
  EXPECT_EQ(numbers(AgeClientInvoices(invoice, "ADAMSON", today)), std::vector<int>{107});
  EXPECT_TRUE(AgeClientInvoices(invoice, "NOBODY", today).invoices.empty());
}

TEST_F(AgedReceivablesTest, AClientWithinFiveCentsInEveryColumnIsSettledButStillSummed) {
  // Columns: Current is 10000 (A) - 3 (EVEN, 5 days); Over30 is -6 (OVER, 40 days); Over60 is 4
  // (EVEN, 70 days); Over90 is 5 (EDGE, 100 days). Only A and OVER are unsettled, so fund is 2 ×
  // 1000. PAID lists nothing yet counts as settled.
  write({{"A", 1, 0, 10000},
         {"EVEN", 2, 70, 4}, {"EVEN", 3, 5, -3},  // 0.04 over 60, -0.03 current
         {"EDGE", 4, 100, 5},                      // exactly 0.05
         {"OVER", 5, 40, -6},                      // 0.06 of credit
         {"PAID", 6, 10, 0}});
  const struct Case {
    const char* client;
    bool settled;
    std::size_t listed;
  } cases[] = {{"A", false, 1}, {"EVEN", true, 2}, {"EDGE", true, 1}, {"OVER", false, 1}, {"PAID", true, 0}};
  AgedTotals totals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    const ClientAging aging = AgeClientInvoices(invoice, c.client, today);
    EXPECT_EQ(aging.Settled(), c.settled);
    EXPECT_EQ(aging.invoices.size(), c.listed);
    totals.add(aging, data::Currency::FromCents(1000));  // every client has 10.00 in its fund
  }
  // Every column counts every client; the fund only the clients that are not settled.
  EXPECT_EQ(totals.columns[0], data::Currency::FromCents(10000 - 3));
  EXPECT_EQ(totals.columns[1], data::Currency::FromCents(-6));
  EXPECT_EQ(totals.columns[2], data::Currency::FromCents(4));
  EXPECT_EQ(totals.columns[3], data::Currency::FromCents(5));
  EXPECT_EQ(totals.total(), data::Currency::FromCents(10000 - 3 - 6 + 4 + 5));
  EXPECT_EQ(totals.fund, data::Currency::FromCents(2000));
}

// One invoice due today is aged on later run days, which shows that a column takes days past due
// up to and including 30, 60 and 90.
TEST_F(AgedReceivablesTest, AgingFollowsTheDayOfTheRun) {
  write({{"A", 1, 0, 10000}});
  const struct Case {
    int daysLater;
    AgingColumn column;
  } cases[] = {{30, AgingColumn::Current}, {31, AgingColumn::Over30}, {61, AgingColumn::Over60},
               {90, AgingColumn::Over60}, {91, AgingColumn::Over90}};
  for (const Case& c : cases) {
    // Only the run day moves; the invoice's due date stays the same.
    const ClientAging aging = AgeClientInvoices(invoice, "A", today + c.daysLater);
    ASSERT_EQ(aging.invoices.size(), 1u);
    EXPECT_EQ(aging.invoices[0].column, c.column) << c.daysLater;
    EXPECT_EQ(aging.sums.column(c.column), data::Currency::FromCents(10000)) << c.daysLater;
  }
}

}  // namespace
}  // namespace company::reports
