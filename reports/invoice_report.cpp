// The invoice report: each client's invoices of the date range with amount, tax and amount
// unpaid, client and report totals.
#include "company/reports/invoice_report.h"
#include "engine/storage/text.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using company::reports::InvoiceLine;
using company::reports::InvoiceSums;
using report::Justify;
using report::TCanvas;

// Amount, tax and unpaid, in the order of the last three columns.
QStringList sumTexts(const InvoiceSums& s) { return {MoneyText(s.amount), MoneyText(s.tax), MoneyText(s.unpaid)}; }

void drawClient(ReportRun& run, TCanvas& c, InvoiceSums& report) {
  // A client with no invoice in the range draws nothing and adds nothing to the report.
  const std::vector<InvoiceLine> invoices = company::reports::ClientInvoicesInRange(run.tables, run.walkers);
  if (invoices.empty()) return;
  const QString number = ReportRun::text(qn::AllTrim(run.tables.Client.FieldByName("NUMBER").AsString()));
  c.RestoreTabs(2);
  c.SetBold(true);
  c.Println(Row({number}));
  c.SetBold(false);
  InvoiceSums client;
  for (const InvoiceLine& i : invoices) {
    c.Println(Row({QString::number(i.number), ReportRun::text(data::DateToStr(i.date)),
                   ReportRun::text(data::DateToStr(i.due)), MoneyText(i.amount), MoneyText(i.tax),
                   MoneyText(i.unpaid)}));
    client.add(i);
  }
  // The client's sums go into the report's once, after all of its lines.
  report.add(client);
  // The page is only checked after all of the client's invoice lines, before its blank line and
  // total.
  if (c.LinesLeft() <= 2) c.NewPage();
  c.NewLine();
  c.SetBold(true);
  c.RestoreTabs(3);
  c.Println(Row(QStringList{number + " Total:"} + sumTexts(client)));
  c.NewLine();
  c.SetBold(false);
}

}  // namespace

void DefineInvoiceReport(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    run.walkers.FirstRecordFound = run.walkers.NextClientInRange(true);
    const std::vector<Column> columns = {{0.45, 1.2},    {1.75, 1.2},    {3.05, 1.2},
                                         {4.35, 1.2, R}, {5.65, 1.1, R}, {6.85, 1.2, R}};
    SaveColumns(c, 1, columns, TCanvas::BoxBottom);
    SaveColumns(c, 2, columns);
    constexpr std::uint8_t top = TCanvas::BoxTop;
    // The totals set has a 2.5-inch label column, then top rules over the three amount columns at
    // 4.35, 5.65 and 6.85, where sets 1 and 2 place them.
    SaveColumns(c, 3, {{0.45, 2.5}, {4.35, 1.2, R, top}, {5.65, 1.1, R, top}, {6.85, 1.2, R, top}});
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    PrintHeaderStandard(run, c);
    c.SetBold(true);
    c.RestoreTabs(2);
    // The client ID title uses set 2, which has no rule; the invoice titles under it use set 1,
    // which has bottom rules.
    c.Println(Row({ReportRun::text(run.session.Terms.TermClient) + " ID"}));
    c.RestoreTabs(1);
    c.Print("\tInvoice No.\tInvoice Date\tDue Date\tInvoice Amount\tTax Amount\tAmount Unpaid");
    StartBody(run, c, 1.8);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    InvoiceSums report;
    for (; !run.tables.Client.Eof(); run.walkers.NextClientInRange(false)) {
      drawClient(run, c, report);
      // Checked after every client, those that drew nothing included.
      if (c.LinesLeft() <= 2) c.NewPage();
    }
    c.RestoreTabs(3);
    c.NewLine();
    c.SetBold(true);
    // No blank line follows the report total.
    c.Println(Row(QStringList{"Report Total:"} + sumTexts(report)));
    c.SetBold(false);
  };
}

}  // namespace reports
