// The time entry worksheet: one page of four blank slips, two across and two down, to fill
// in by hand. Its captions are fixed words, not the company's terms.
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Justify;
using report::TCanvas;

constexpr double kLeft = 0.5, kMiddle = 4.2, kRight = 7.9, kTop = 1.0, kBottom = 10.5;

struct Caption {
  double y;
  const char *atX, *atX2;  // the second column's caption 2 inches to the right
};
constexpr Caption kCaptions[] = {
    {1.1, "Client:", nullptr},
    {1.3, "Activity:", nullptr},
    {1.6, "Project:", nullptr},
    {1.9, "Timekeeper:", nullptr},
    {2.2, "Date Started:", "Time Started:"},
    {2.5, "Date Ended:", "Time Ended:"},
    {3.0, "Billing Rate:", "Billing Total:"},
    {3.4, "Completed: (  ) Yes  (  ) No", nullptr},
    {3.6, "Taxable: (  ) Yes  (  ) No", nullptr},
    {3.8, "Billing Description:", nullptr},
    {4.9, "Internal Description:", nullptr},
};
constexpr double kRules[] = {1.2, 1.5, 1.8, 2.1, 2.9, 3.2, 3.7, 4.8};

void line(TCanvas& c, double x1, double y1, double x2, double y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

void drawPage(const ReportRun& run, TCanvas& c) {
  c.SetTopMargin(0.65);
  c.SetFont(run.font(), 14);
  c.Home();
  c.SetFontColor(0xFFFFFF);
  c.ClearTabs();
  c.SetPen(0, 0.02);
  // White title on a black bar.
  c.SetTab(kLeft, Justify::Center, kRight - kLeft, 5, TCanvas::BoxAll, 100);
  c.PrintTab(" Time Entry Worksheet");
  c.ClearTabs();
  for (double y : {kTop, 5.7, kBottom}) line(c, kLeft, y, kRight, y);
  for (double x : {kLeft, kMiddle, kRight}) line(c, x, kTop, x, kBottom);
  c.SetPen(0, 0.01);
  c.SetFont(run.font(), 8);
  c.SetFontColor(0);
  for (double band : {0.0, 4.7}) {
    for (double y : kRules) line(c, kLeft, band + y, kRight, band + y);
    for (double x : {0.57, 4.27}) {
      for (const Caption& caption : kCaptions) {
        c.GotoXY(x, band + caption.y);
        c.Print(caption.atX);
        if (!caption.atX2) continue;
        c.GotoXY(x + 2, band + caption.y);
        c.Print(caption.atX2);
      }
    }
  }
}

}  // namespace

void DefineTimeEntryWorksheet(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) { StandardBeforePrint(run, c); };
  engine.OnPrintHeader = nullptr;
  engine.OnPrintFooter = nullptr;
  engine.OnPrintPage = [&run](TCanvas& c) {
    drawPage(run, c);
    return false;  // one page
  };
}

}  // namespace reports
