// Aged receivables, detailed (each open invoice in its aging column under its client) and
// summary (a line a client); client and report totals with the clients' fund balances.
#include "company/reports/aged_receivables.h"
#include "engine/storage/text.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using company::billing::AgingColumn;
using company::reports::AgedInvoice;
using company::reports::AgedTotals;
using company::reports::ClientAging;
using report::Justify;
using report::TCanvas;

// Current, Over 30, Over 60, Over 90, Total AR and Fund Balance.
std::vector<Column> amountColumns(std::uint8_t lines) {
  // There are four aging columns, 1.05 inches wide, starting at 3.15 and spaced 1.15 apart. Total
  // AR and Fund Balance follow, 1.1 inches wide at 7.75 and 8.95; every column is right-justified
  // with the given box lines.
  std::vector<Column> columns;
  for (double at : {3.15, 4.3, 5.45, 6.6}) columns.push_back({at, 1.05, R, lines});
  for (double at : {7.75, 8.95}) columns.push_back({at, 1.1, R, lines});
  return columns;
}

// first is taken by value, so the caller's list stays unchanged.
std::vector<Column> joined(std::vector<Column> first, const std::vector<Column>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

QStringList amounts(const std::array<data::Currency, 4>& columns, data::Currency total, data::Currency fund) {
  QStringList texts;
  for (data::Currency c : columns) texts << MoneyText(c);
  // Six texts in the order of amountColumns: the four aging columns, then the total, then the
  // fund.
  return texts << MoneyText(total) << MoneyText(fund);
}

std::array<data::Currency, 4> columnsOf(const company::billing::AgingSums& sums) {
  return {sums.column(AgingColumn::Current), sums.column(AgingColumn::Over30), sums.column(AgingColumn::Over60),
          sums.column(AgingColumn::Over90)};
}

QStringList invoiceRow(const AgedInvoice& invoice) {
  QStringList row{QString::number(invoice.number), ReportRun::text(data::DateToStr(invoice.date)),
                  ReportRun::text(data::DateToStr(invoice.due))};
  // The unpaid amount goes only in the invoice's own aging column, with $0.00 in the other three,
  // and then again as its total. A credit of 20.50 over 90 days gives $0.00 $0.00 $0.00 ($20.50)
  // ($20.50).
  for (AgingColumn c : {AgingColumn::Current, AgingColumn::Over30, AgingColumn::Over60, AgingColumn::Over90})
    row << MoneyText(c == invoice.column ? invoice.unpaid : data::Currency());
  return row << MoneyText(invoice.unpaid);
}

void drawClient(ReportRun& run, TCanvas& c, AgedTotals& report) {
  qn::TQnTable& client = run.tables.Client;
  const bool detailed = run.ReportDetailed;
  const std::string number = qn::RTrim(client.FieldByName("NUMBER").AsString());
  const ClientAging aging = company::reports::AgeClientInvoices(run.tables.Invoice, number, run.today);
  // A client with no invoices listed prints no heading and no ID.
  if (!aging.invoices.empty()) {
    if (detailed) {
      c.RestoreTabs(1);
      c.SetBold(true);
      c.Print(Row({ReportRun::text(number), ReportRun::text(client.FieldByName("PHONE").AsString())}));
      c.SetBold(false);
      c.NewLine();
      c.RestoreTabs(3);
      for (const AgedInvoice& invoice : aging.invoices) {
        c.Println(Row(invoiceRow(invoice)));
        // After an invoice line, a new page starts when one line or none remains.
        if (c.LinesLeft() <= 1) c.NewPage();
      }
    } else {
      c.RestoreTabs(5);
      c.Print(Row({ReportRun::text(number)}));
    }
  }
  const data::Currency fund = client.FieldByName("FUNDBAL").AsCurrency();
  // A client whose aging is settled gets no figures; in detailed mode it also gets no totals line.
  if (!aging.Settled()) {
    const QStringList figures = amounts(columnsOf(aging.sums), aging.sums.total(), fund);
    if (detailed) {
      c.NewLine();
      c.RestoreTabs(4);
      c.SetBold(true);
      c.Println(Row(QStringList{ReportRun::text(number) + " Total:", "", ""} + figures));
      c.NewLine();
    } else {
      c.RestoreTabs(5);  // the figures follow the client's ID on its line
      c.Println(Row(QStringList{"", ""} + figures));
    }
    c.SetBold(false);
  } else if (!detailed && !aging.invoices.empty()) {
    c.NewLine();  // open invoices that net to nothing: the ID stands alone on its line
  }
  // Every client walked is passed to the report's totals, settled ones and ones without invoices
  // included.
  report.add(aging, fund);
  if (c.LinesLeft() <= 1) c.NewPage();
}

}  // namespace

void DefineAgedReceivables(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    run.walkers.FirstRecordFound = run.walkers.NextClientInRange(true);
    // In detailed mode set 1 holds the client ID and the phone. In summary mode it holds a
    // 2.6-inch ID column, then the six amount columns, with bottom rules under the titles.
    if (run.ReportDetailed)
      SaveColumns(c, 1, {{0.45, 2}, {2.85, 1.5}});
    else
      SaveColumns(c, 1, joined({{0.45, 2.6}}, amountColumns(0)), TCanvas::BoxBottom);
    // Set 2 titles the invoice columns with bottom rules and set 3 lays out invoice rows. Set 4
    // adds top rules over the amounts for the totals lines. Set 5 is the summary line: the ID is
    // 1.7 inches wide, then comes an empty column at 2.25.
    SaveColumns(c, 2, joined({{0.45, 0.8}, {1.35, 0.8}, {2.25, 0.8}}, amountColumns(0)), TCanvas::BoxBottom);
    SaveColumns(c, 3, joined({{0.45, 0.8}, {1.25, 0.8}, {2.25, 0.8}}, amountColumns(0)));
    SaveColumns(c, 4, joined({{0.45, 0.8}, {1.25, 0.8}, {2.25, 0.8}}, amountColumns(TCanvas::BoxTop)));
    SaveColumns(c, 5, joined({{0.45, 1.7}, {2.25, 0.8}}, amountColumns(0)));
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    const QString client = ReportRun::text(run.session.Terms.TermClient) + " ID";
    PrintHeaderStandard(run, c);
    c.SetBold(true);
    c.RestoreTabs(1);
    if (run.ReportDetailed) {
      c.Println(Row({client, "Phone Number"}));
      c.RestoreTabs(2);
      c.Print("\tInvoice No.\tTran. Date\tDue Date\tCurrent\tOver 30\tOver 60\tOver 90\tTotal AR\tFund Balance");
    } else {
      c.Print(Row({client, "Current", "Over 30", "Over 60", "Over 90", "Total AR", "Fund Balance"}));
    }
    // The body starts lower, at 1.8 inches, when two title lines are printed.
    StartBody(run, c, run.ReportDetailed ? 1.8 : 1.6);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    AgedTotals report;
    // The first client was already found in OnBeforePrint; each step moves to the next client in
    // range until the table ends.
    for (; !run.tables.Client.Eof(); run.walkers.NextClientInRange(false)) drawClient(run, c, report);
    // A new page starts when two or fewer lines remain before the blank lines and the totals.
    if (c.LinesLeft() <= 2) c.NewPage();
    c.NewLine();
    c.NewLine();
    c.SetFont(run.font(), 9);
    c.SetBold(true);
    c.RestoreTabs(4);
    // The three empty cells skip set 4's number and date columns.
    c.Println(Row(QStringList{"Report Totals:", "", ""} + amounts(report.columns, report.total(), report.fund)));
    c.NewLine();
    c.SetBold(false);
  };
}

}  // namespace reports
