// The selections of the invoice, sales tax and payment reports over one small set of
// receivables.
#include "company/reports/invoice_report.h"

#include <gtest/gtest.h>

#include <map>

#include "company/layouts.h"
#include "company/reports/payment_report.h"
#include "company/reports/sales_tax.h"
#include "company/sample_company_testing.h"
#include "company/table_writer.h"
#include "engine/storage/text.h"

namespace company::reports {
namespace {

// Writes small client, invoice, slip and payment tables into the sample company's folder and opens
// them. It then sets the report range to the whole of 2026, so each test only walks or looks up
// records.
class ReceivablesReportTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    const std::filesystem::path folder = session.CompanyFolder;
    {
      TableWriter t(folder, "Sample_Client.dbf", Layout(Table::Client));
      for (const char* number : {"ADAMS", "BAKER", "COLE"}) {
        t.text("NUMBER", number).text("NAME", std::string(number) + " Ltd").number("CYCLE", 1).text("ACTIVE", "Y");
        t.append();
      }
      t.buildIndex();
    }
    {
      // Invoice, client, year and month; amount, tax and unpaid in cents.
      const struct {
        int number;
        const char* client;
        int year, month;
        std::int64_t amount, tax, unpaid;
      } invoices[] = {{1, "ADAMS", 2025, 11, 10000, 500, 0},   {2, "ADAMS", 2026, 2, 20000, 1000, 5000},
                      {5, "ADAMS", 2025, 12, 7000, 0, 7000},   {6, "ADAMS", 2026, 3, 3000, 150, 3000},
                      {4, "BAKER", 2026, 4, 4000, 200, 4000},  {3, "COLE", 2025, 6, 1000, 0, 1000}};
      TableWriter t(folder, "Sample_Invoice.dbf", Layout(Table::Invoice));
      for (const auto& i : invoices) {
        // Invoices fall on the 15th and are due on the 28th of their month; the cents are written
        // as currency by dividing by 100.0, so 10000 becomes 100.00.
        t.number("INV_NUMBER", i.number).text("INV_CLIENT", i.client).date("INV_DATE", i.year, i.month, 15);
        t.date("INV_DUE", i.year, i.month, 28).number("INV_OTOTAL", i.amount / 100.0);
        t.number("INV_TAXAMT", i.tax / 100.0).number("INV_UTOTAL", i.unpaid / 100.0);
        t.append();
      }
      t.buildIndex();
    }
    {
      // Slips tie a total to an invoice number: invoice 2 has a taxable, a non-taxable and a
      // blank-flagged slip, and slip 4 names invoice 12, which no invoice row has.
      const struct {
        int number, invoice;
        const char* taxable;
        double total;
      } slips[] = {{1, 2, "Y", 100}, {2, 2, "N", 50}, {3, 2, "", 25}, {4, 12, "Y", 999}, {5, 6, "Y", 30}};
      TableWriter t(folder, "Sample_Slip.dbf", Layout(Table::Slip));
      for (const auto& s : slips) {
        t.number("SL_NUMBER", s.number).number("SL_INVOICE", s.invoice).text("SL_TAXABLE", s.taxable);
        t.number("SL_TOTAL", s.total);
        t.append();
      }
      t.buildIndex();
    }
    {
      // Payment 1 carries an adjustment and a fund amount besides its check amount, payment 2
      // falls in 2025, and payment 3 has no detail rows.
      const struct {
        int unique;
        const char* client;
        int year, month;
        std::int64_t amount, adjustment, fund;
      } payments[] = {{1, "ADAMS", 2026, 3, 10000, 500, 1000}, {2, "ADAMS", 2025, 11, 999, 0, 0},
                      {3, "ADAMS", 2026, 4, 2000, 0, 0},       {4, "BAKER", 2026, 5, 4000, 0, 0}};
      TableWriter t(folder, "Sample_PaymentH.dbf", Layout(Table::PaymentH));
      for (const auto& p : payments) {
        t.number("PMT_UNIQUE", p.unique).text("PMT_CLIENT", p.client).date("PMT_DATE", p.year, p.month, 1);
        // Each check number is CHK plus the payment's unique number, which is what the payment
        // test's expected text names.
        t.text("PMT_CHECK", "CHK" + std::to_string(p.unique)).text("PMT_DESC", "Payment");
        t.number("PMT_AMOUNT", p.amount / 100.0).number("PMT_ADJ", p.adjustment / 100.0);
        t.number("PMT_FUND", p.fund / 100.0);
        t.append();
      }
      t.buildIndex();
    }
    {
      TableWriter t(folder, "Sample_PaymentD.dbf", Layout(Table::PaymentD));
      // Detail rows are not grouped by payment: payment 1's applications to invoices 2 and 6 sit
      // on either side of payment 4's.
      for (const auto& [unique, invoice, amount] :
           std::vector<std::tuple<int, int, double>>{{1, 2, 60}, {4, 4, 40}, {1, 6, 55}, {2, 1, 9.99}}) {
        t.number("UNIQUE", unique).number("INVNUM", invoice).number("AMTPOSTED", amount);
        t.append();
      }
      t.buildIndex();
    }
    // All three opens must succeed, or the fixture stops before the options are built from the
    // open tables.
    ASSERT_TRUE(tables.Open(session) && tables.OpenInvoices(session) && tables.OpenPayments(session));
    options = DefaultOptions(tables);
    options.StartDate = data::EncodeDate(2026, 1, 1);
    options.EndDate = data::EncodeDate(2026, 12, 31);
  }
  // Calls `visit` on each client of the range, the client table standing on it.
  template <class Visit>
  void eachClient(RecordWalkers& walkers, Visit visit) {
    // The first call starts the walk with true and every later one continues it with false. The
    // client number is trimmed of trailing blanks so it matches the map keys and texts the tests
    // build.
    for (walkers.NextClientInRange(true); !tables.Client.Eof(); walkers.NextClientInRange(false))
      visit(qn::RTrim(tables.Client.FieldByName("NUMBER").AsString()));
  }
  ReportTables tables;
  ReportOptions options;
};

TEST_F(ReceivablesReportTest, InvoicesOfEachClientWithinTheDateRangeOnly) {
  RecordWalkers walkers(tables, options);
  std::map<std::string, std::vector<int>> shown;
  InvoiceSums report;
  eachClient(walkers, [&](const std::string& client) {
    for (const InvoiceLine& line : ClientInvoicesInRange(tables, walkers)) {
      shown[client].push_back(line.number);
      report.add(line);
    }
  });
  // ADAMS's invoices of 2025 before, between and after its recent ones are left out; COLE has
  // none in the range.
  EXPECT_EQ(shown, (std::map<std::string, std::vector<int>>{{"ADAMS", {2, 6}}, {"BAKER", {4}}}));
  // 27000 cents, from invoices 2, 6 and 4 only; the out-of-range invoices 1, 5 and 3 add nothing.
  EXPECT_EQ(report.amount, data::Currency::FromCents(20000 + 3000 + 4000));
  EXPECT_EQ(report.tax, data::Currency::FromCents(1000 + 150 + 200));
  EXPECT_EQ(report.unpaid, data::Currency::FromCents(5000 + 3000 + 4000));
}

TEST_F(ReceivablesReportTest, SalesOfAnInvoiceSplitByTaxableSlips) {
  tables.Slip.SetIndexName("SL_INVOICE");
  const struct Case {
    int invoice;
    std::int64_t taxable, nonTaxable;
  } cases[] = {{2, 10000, 7500}, {6, 3000, 0}, {1, 0, 0}, {12, 99900, 0}, {7, 0, 0}};
  // Invoice 2 shows a blank taxable flag counted as non-taxable (50 + 25 = 75.00), and invoice 12
  // has slips but no invoice. Invoices 1 and 7 have no slips and give zero.
  for (const Case& c : cases) {
    const InvoiceSales sales = SalesOfInvoice(tables.Slip, c.invoice);
    EXPECT_EQ(sales.taxable, data::Currency::FromCents(c.taxable)) << c.invoice;
    EXPECT_EQ(sales.nonTaxable, data::Currency::FromCents(c.nonTaxable)) << c.invoice;
  }
}

TEST_F(ReceivablesReportTest, PaymentsWithinTheDateRangeWithTheirApplications) {
  RecordWalkers walkers(tables, options);
  std::string shown;
  data::Currency report;
  eachClient(walkers, [&](const std::string& client) {
    for (const PaymentLine& p : ClientPaymentsInRange(tables, walkers)) {
      // A payment's total is its amount plus adjustment plus fund: CHK1 is 100.00 + 5.00 + 10.00 =
      // 115.00, and its two applications follow it.
      shown += client + " " + p.check + " " + p.total().ToString(2) + ":";
      for (const PaymentApplication& a : p.applied)
        shown += " #" + std::to_string(a.invoice) + "=" + a.amount.ToString(2);
      shown += "; ";
      report += p.total();
    }
  });
  // CHK2 of 2025 lies outside the range; CHK3 was applied to nothing.
  EXPECT_EQ(shown, "ADAMS CHK1 115.00: #2=60.00 #6=55.00; ADAMS CHK3 20.00:; BAKER CHK4 40.00: #4=40.00; ");
  // The report sum adds only the three in-range payments; payment 2's 9.99 applied to invoice 1 is
  // not counted.
  EXPECT_EQ(report, data::Currency::FromCents(11500 + 2000 + 4000));
}

}  // namespace
}  // namespace company::reports
