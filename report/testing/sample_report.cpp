/*
 * Builds the sample slip listing from the engine's events. Before printing, three tab sets are
 * saved for the page header to restore. Each page header draws the title, the column titles and a
 * rule, then lowers the top margin below them. The body prints the rows, and the footer prints the
 * page numbers and a fixed line.
 */
#include "report/testing/sample_report.h"

namespace report::testing {

// The number is padded with zeros to four digits: row 7 gives "Client 0007".
QString SampleClient(int row) { return QString("Client %1").arg(row, 4, 10, QChar('0')); }

QString SampleAmount(int row) {
  // The result stays under 1000000 cents, so amounts stay below 10000.00. Row 3 gives 23757 cents,
  // printed as "237.57", with the cents padded to two digits.
  const int cents = (row * 7919) % 1000000;
  return QString("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar('0'));
}

void SetUpSampleReport(ReportDefinition& engine, int rows) {
  engine.Title = "Sample Slip Listing";
  engine.OnBeforePrint = [](TCanvas& c) {
    c.SetMargins({0.5, 0.5, 0.5, 0.75});
    c.ClearTabs();
    c.SetTab(0.5, Justify::Left, 2.5, 5, TCanvas::BoxBottom, 0);
    c.SetTab(3.0, Justify::Center, 2.0, 5, TCanvas::BoxBottom, 0);
    c.SetTab(5.0, Justify::Right, kAmountRight - 5.0, 5, TCanvas::BoxBottom, 0);
    // Set 1 puts bottom rules under the column titles, set 2 has no rules and is for rows, and set
    // 3 boxes every cell for the fifth rows.
    c.SaveTabs(1);
    c.ClearTabs();
    c.SetTab(0.5, Justify::Left, 2.5, 5, 0, 0);
    c.SetTab(3.0, Justify::Center, 2.0, 5, 0, 0);
    c.SetTab(5.0, Justify::Right, kAmountRight - 5.0, 5, 0, 0);
    c.SaveTabs(2);
    c.ClearTabs();
    c.SetTab(0.5, Justify::Left, 2.5, 5, TCanvas::BoxAll, 20);
    c.SetTab(3.0, Justify::Center, 2.0, 5, TCanvas::BoxAll, 20);
    c.SetTab(5.0, Justify::Right, kAmountRight - 5.0, 5, TCanvas::BoxAll, 20);
    c.SaveTabs(3);
  };
  engine.OnPrintHeader = [](TCanvas& c) {
    c.SetTopMargin(0.5);
    c.Home();
    c.SetFont("Times New Roman", 16);
    c.SetBold(true);
    c.SetFontColor(0x000080);
    c.ClearTabs();
    c.SetTab(0.5, Justify::Center, 7.0, 0, 0, 0);
    c.PrintTab("Sample Slip Listing");
    c.NewLine();
    c.SetFontColor(0);
    c.SetFont("Arial", 10);
    c.RestoreTabs(1);
    c.Println("\tClient\tStatus\tAmount");
    c.SetBold(false);
    c.SetPen(0, 0.02);
    c.MoveTo(0.5, c.YPos() - 0.15);
    c.LineTo(kAmountRight, c.YPos() - 0.15);
    c.SetPen(0, 0.01);
    // The body starts at 1.3 inches, below the title, the column titles and the rule; Home moves
    // to that new top.
    c.SetTopMargin(1.3);
    c.Home();
  };
  engine.OnPrintFooter = [](TCanvas& c) {
    c.SetFont("Arial", 8);
    c.SetBold(false);
    c.PrintFooter(QString("Page %1 of %2").arg(c.CurrentPage()).arg(TCanvas::PageCountText()), Justify::Right);
    c.PrintFooter("Printed for the tests", Justify::Left);
  };
  engine.OnPrint = [rows](TCanvas& c) {
    c.SetFont("Arial", 10);
    for (int i = 0; i < rows; ++i) {
      // A new page starts when two or fewer lines remain.
      if (c.LinesLeft() <= 2) c.NewPage();
      // Rows 4, 9, 14 and so on take the boxed set 3; every other row takes set 2.
      c.RestoreTabs(i % 5 == 4 ? 3 : 2);
      c.Println("\t" + SampleClient(i) + "\tStatus " + QString::number(i % 3) + "\t" + SampleAmount(i));
      // A rule follows every tenth row (9, 19 and so on), drawn 0.15 inch above the position the
      // row left.
      if (i % 10 == 9) {
        c.MoveTo(0.5, c.YPos() - 0.15);
        c.LineTo(kAmountRight, c.YPos() - 0.15);
      }
    }
  };
}

}  // namespace report::testing
