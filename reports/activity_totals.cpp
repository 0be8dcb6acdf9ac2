// Activity totals: each activity's hours and billings over the slips the options select.
#include "company/reports/activity_totals.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Justify;
using report::TCanvas;

}  // namespace

void DefineActivityTotals(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    // Moves to the first activity in range; OnPrint draws nothing when none is found.
    run.walkers.FirstRecordFound = run.walkers.NextActivityInRange(true);
    // Set 1 adds bottom rules under the titles and set 2 is plain for rows. Set 3 keeps the same
    // places with top rules over the two figures for the totals line.
    const std::vector<Column> columns = {{0.45, 1.5}, {2.05, 2.5}, {4.65, 1.2, R}, {5.95, 1.2, R}};
    SaveColumns(c, 1, columns, TCanvas::BoxBottom);
    SaveColumns(c, 2, columns);
    constexpr std::uint8_t top = TCanvas::BoxTop;
    SaveColumns(c, 3, {{0.45, 1.5}, {2.05, 2.5}, {4.65, 1.2, R, top}, {5.95, 1.2, R, top}});
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    PrintHeaderStandard(run, c);
    c.RestoreTabs(1);
    c.SetBold(true);
    c.Print(Row({ReportRun::text(run.session.Terms.TermActivity), "Description", "Total Hours", "Total Billings"}));
    StartBody(run, c, 1.6);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    qn::TQnTable& activity = run.tables.Activity;
    const company::reports::SlipTotals report =
        company::reports::WalkActivityTotals(run.tables, run.walkers, [&](const company::reports::SlipTotals& t) {
          c.RestoreTabs(2);
          c.Println(Row({ReportRun::text(activity.FieldByName("ACTIVITY").AsString()),
                         ReportRun::text(activity.FieldByName("DESC").AsString()), HoursText(t.hours),
                         MoneyText(t.money)}));
          // Checked after each line, so a new page starts once two or fewer lines remain.
          if (c.LinesLeft() <= 2) c.NewPage();
        });
    c.NewLine();
    c.SetBold(true);
    c.RestoreTabs(3);
    c.Println(Row({"Report Totals:", "", HoursText(report.hours), MoneyText(report.money)}));
    c.SetBold(false);
  };
}

}  // namespace reports
