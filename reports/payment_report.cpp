// The payment report: each client's payments of the date range with the invoices they were
// applied to, client and report totals.
#include "company/reports/payment_report.h"
#include "engine/storage/text.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using company::reports::PaymentApplication;
using company::reports::PaymentLine;
using report::Justify;
using report::TCanvas;

// Draws the current client's payments in the date range and returns their summed totals. A client
// with no such payments draws nothing and adds a default-constructed amount.
data::Currency drawClient(ReportRun& run, TCanvas& c) {
  const std::vector<PaymentLine> payments = company::reports::ClientPaymentsInRange(run.tables, run.walkers);
  if (payments.empty()) return {};
  const QString name = ReportRun::text(qn::AllTrim(run.tables.Client.FieldByName("NAME").AsString()));
  c.RestoreTabs(2);
  c.SetBold(true);
  c.Println(Row({name}));
  c.NewLine();
  c.SetBold(false);
  data::Currency total;
  for (const PaymentLine& p : payments) {
    // Seven cells on tab set 2: reference, date, description, check amount, adjustment, from funds
    // and the payment's total.
    c.Println(Row({ReportRun::text(p.check), ReportRun::text(data::DateToStr(p.date)), ReportRun::text(p.description),
                   MoneyText(p.amount), MoneyText(p.adjustment), MoneyText(p.fromFunds), MoneyText(p.total())}));
    total += p.total();
    // A payment with no applications gets no empty line after it, so the next payment or the total
    // follows directly.
    if (p.applied.empty()) continue;
    for (const PaymentApplication& a : p.applied) {
      // Empty first and second cells put the invoice under Description and its amount under Check
      // Amt.
      c.Println(Row({"", "", "Invoice #" + QString::number(a.invoice), MoneyText(a.amount)}));
      // Only the application rows check for a page break.
      if (c.LinesLeft() <= 2) c.NewPage();
    }
    c.NewLine();
  }
  // Set 3 has two columns: the label, and a top-boxed total under Total.
  c.RestoreTabs(3);
  c.NewLine();
  c.SetBold(true);
  c.Println(Row({name + " Total:", MoneyText(total)}));
  c.NewLine();
  c.SetBold(false);
  return total;
}

}  // namespace

void DefinePaymentReport(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    run.walkers.FirstRecordFound = run.walkers.NextClientInRange(true);
    // R right-justifies the four money columns.
    const std::vector<Column> columns = {{0.45, 1},       {1.55, 0.8},     {2.45, 1.7},    {4.25, 0.85, R},
                                         {5.2, 0.85, R}, {6.15, 0.85, R}, {7.1, 0.95, R}};
    SaveColumns(c, 1, columns, TCanvas::BoxBottom);
    SaveColumns(c, 2, columns);
    // Totals use set 3. Header line one uses set 4 and header line two uses set 1, which boxes its
    // bottom.
    SaveColumns(c, 3, {{0.45, 1}, {7.1, 0.95, R, TCanvas::BoxTop}});
    SaveColumns(c, 4, columns);
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    PrintHeaderStandard(run, c);
    c.RestoreTabs(4);
    c.SetBold(true);
    c.Println("\tReference No.\tPayment Date\tDescription\tCheck Amt.\tAdjustments\tFrom Funds\tTotal");
    c.RestoreTabs(1);
    c.Print("\t\t\tInvoice Applied To\tAmount Applied\t\t\t");
    StartBody(run, c, 1.8);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    data::Currency report;
    // Each client in range adds its total. With payments of 100 and 25 in range, for example, the
    // client and the report both come to 125.
    for (; !run.tables.Client.Eof(); run.walkers.NextClientInRange(false)) {
      report += drawClient(run, c);
      if (c.LinesLeft() <= 2) c.NewPage();
    }
    c.RestoreTabs(3);
    c.NewLine();
    c.SetBold(true);
    c.Println(Row({"Report Totals:", MoneyText(report)}));
    c.SetBold(false);
  };
}

}  // namespace reports
