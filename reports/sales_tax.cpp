// The sales tax report: each invoice of the date range with its taxable and non-taxable
// sales and its tax, and their totals.
#include "company/reports/sales_tax.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Justify;
using report::TCanvas;

}  // namespace

void DefineSalesTax(ReportRun& run, report::ReportDefinition& engine) {
  // Orders invoices by number and stands on the first one in the date range; when none is found,
  // OnPrint prints nothing.
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    run.tables.Invoice.SetIndexName("INV_NUMBER");
    run.walkers.FirstRecordFound = run.walkers.InvoiceInDateRange(true);
    // Set 1 boxes the column titles, set 2 boxes only the money columns of the totals row, and set
    // 3 is for the invoice rows; every column is right-aligned.
    const std::vector<Column> columns = {{0.45, 1, R}, {1.55, 1.2, R}, {2.85, 1.2, R}, {4.15, 1.2, R}};
    SaveColumns(c, 1, columns, TCanvas::BoxBottom);
    constexpr std::uint8_t bottom = TCanvas::BoxBottom;
    SaveColumns(c, 2, {{0.45, 1, R}, {1.55, 1.2, R, bottom}, {2.85, 1.2, R, bottom}, {4.15, 1.2, R, bottom}});
    SaveColumns(c, 3, columns);
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    PrintHeaderStandard(run, c);
    c.RestoreTabs(1);
    c.SetBold(true);
    c.Print("\tInvoice No.\tTaxable Sales\tNon-Taxable Sales\tTax Amount");
    StartBody(run, c, 1.6);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    qn::TQnTable& invoice = run.tables.Invoice;
    data::Currency taxable, nonTaxable, tax;
    // Moves to the next invoice in range after each row until the table ends, adding each row to
    // the three totals.
    for (; !invoice.Eof(); run.walkers.InvoiceInDateRange(false)) {
      c.RestoreTabs(3);
      const int number = invoice.FieldByName("INV_NUMBER").AsInteger();
      // The two sales figures are summed from the invoice's slips, while the tax is the invoice's
      // own field.
      const company::reports::InvoiceSales sales = company::reports::SalesOfInvoice(run.tables.Slip, number);
      const data::Currency invoiceTax = invoice.FieldByName("INV_TAXAMT").AsCurrency();
      c.Println(Row({QString::number(number), MoneyText(sales.taxable), MoneyText(sales.nonTaxable),
                     MoneyText(invoiceTax)}));
      taxable += sales.taxable;
      nonTaxable += sales.nonTaxable;
      tax += invoiceTax;
      // A new page starts once two or fewer lines remain.
      if (c.LinesLeft() <= 2) c.NewPage();
    }
    c.NewLine();
    c.RestoreTabs(2);
    // The totals row starts with an empty cell, so unlike the other reports' total lines it
    // carries no words before its amounts.
    c.Println(Row({"", MoneyText(taxable), MoneyText(nonTaxable), MoneyText(tax)}));
  };
}

}  // namespace reports
