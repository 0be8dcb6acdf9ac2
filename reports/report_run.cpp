/*
 * Supplies the layout every built-in report shares: margins set before printing, a centred
 * three-line header over a rule, a footer with page, date and user, and the text forms of money,
 * hours and whole numbers. Each helper draws on the canvas it is given and reads the font,
 * company, user and subtitle through the ReportRun.
 */
#include "reports/report_run.h"

#include <algorithm>

#include "company/helpers.h"
#include "platform/data/number_format.h"
#include "ui/table_text.h"

namespace reports {

using report::Justify;
using report::TCanvas;

namespace {

constexpr double kLeft = 0.45;

// The canvas's BottomWaste plus 0.15 in.
double bottomMargin(const TCanvas& canvas) { return canvas.BottomWaste() + 0.15; }

}  // namespace

ReportRun::ReportRun(const company::Session& theSession, company::reports::ReportTables& theTables,
                     company::reports::ReportOptions theOptions)
    : session(theSession), tables(theTables), options(std::move(theOptions)), walkers(theTables, options),
      today(company::CurrentDate()) {}

const std::string& ReportRun::font() const {
  static const std::string kDefault = "Arial";
  // An empty session font falls back to Arial; the static keeps the returned reference valid after
  // the call.
  return session.ReportFontName.empty() ? kDefault : session.ReportFontName;
}

QString ReportRun::text(const std::string& bytes) { return ui::fromTable(bytes); }

void StandardBeforePrint(ReportRun& run, TCanvas& canvas) {
  if (run.engine) run.engine->StatusFormat = "Printing\rDocument\ron the\r%d\ron %t\rpage %p";
  canvas.SetLeftMargin(kLeft);
  canvas.SetRightMargin(kLeft);
  canvas.SetTopMargin(0.5);
  // The 0.5 floor holds unless waste plus 0.15 exceeds it, e.g. 0.4 + 0.15 = 0.55.
  canvas.SetBottomMargin(std::max(bottomMargin(canvas), 0.5));
}

void PrintHeaderStandard(const ReportRun& run, TCanvas& canvas) {
  const double right = canvas.PageWidth() - kLeft;
  canvas.SetTopMargin(0.5);
  canvas.Home();
  canvas.ClearTabs();
  canvas.SetFontColor(0);
  // One centred tab spans from the left margin to 0.45 in short of the right edge, so every "\t"
  // line is centred on the page.
  canvas.SetTab(kLeft, Justify::Center, right - kLeft, 5, 0, 0);
  canvas.SetFont(run.font(), 11);
  canvas.SetBold(true);
  canvas.Print("\t" + ReportRun::text(run.session.CurrentCompanyName));
  canvas.SetFont(run.font(), 16);
  canvas.SetBold(true);
  canvas.NewLine();
  canvas.Print("\t" + ReportRun::text(run.SelectedReportName));
  canvas.NewLine();
  canvas.SetFont(run.font(), 11);
  canvas.SetBold(true);
  canvas.Println("\t" + ReportRun::text(run.options.Subtitle));
  canvas.SetBold(false);
  canvas.MoveTo(kLeft, canvas.YPos() + 0.03);
  canvas.LineTo(right, canvas.YPos() + 0.03);
  canvas.SetFont(run.font(), 8);
  // Raising the top margin to 1.4 and homing again starts the report's own lines below the header.
  canvas.SetTopMargin(1.4);
  canvas.Home();
}

void PrintFooterStandard(const ReportRun& run, TCanvas& canvas) {
  canvas.SetFont(run.font(), 8);
  // The margin drops to the footer's place so PrintFooter draws there, then goes back to the
  // body's floor.
  canvas.SetBottomMargin(bottomMargin(canvas));
  canvas.PrintFooter(QString("Page %1").arg(canvas.CurrentPage()), Justify::Right);
  canvas.PrintFooter(ReportRun::text("Date: " + data::DateToStr(run.today) + "   User: " + run.session.CurrentUserID),
                     Justify::Left);
  canvas.SetBottomMargin(std::max(bottomMargin(canvas), 0.5));
}

QString MoneyText(data::Currency amount) { return ReportRun::text(company::Trim(data::FormatMoney(amount))); }
QString HoursText(double hours) { return ReportRun::text(data::FormatNumber("0.00", hours)); }
QString WholeText(double value) { return ReportRun::text(data::FormatNumber("0", value)); }

}  // namespace reports
