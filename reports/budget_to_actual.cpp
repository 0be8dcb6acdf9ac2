// Project budget to actual: each client's projects with estimated against actual hours and
// billings and the days a finished project ran over its estimated end, with client and
// report totals.
#include "company/reports/record_walkers.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Justify;
using report::TCanvas;

// Estimated and actual hours and billings, and days over.
struct Totals {
  // Holds one project's figures or a sum of them; daysOver adds the days of each finished project.
  double estimatedHours = 0, actualHours = 0, daysOver = 0;
  data::Currency estimated, actual;
  void add(const Totals& t) {
    estimatedHours += t.estimatedHours;
    actualHours += t.actualHours;
    daysOver += t.daysOver;
    estimated += t.estimated;
    actual += t.actual;
  }
  // Five cells, each after a tab, in set 3's figure columns: estimated and actual hours, estimated
  // and actual billings, and days over. The three variance and status columns of the rows have no
  // place here.
  QString text() const {
    return "\t" + HoursText(estimatedHours) + "\t" + HoursText(actualHours) + "\t" + MoneyText(estimated) + "\t" +
           MoneyText(actual) + "\t" + WholeText(daysOver);
  }
};

Totals projectFigures(qn::TQnTable& p) {
  Totals t;
  t.estimatedHours = p.FieldByName("PJ_ESTHOUR").AsFloat();
  t.actualHours = p.FieldByName("PJ_TOTHOUR").AsFloat();
  t.estimated = p.FieldByName("PJ_ESTCOST").AsCurrency();
  t.actual = p.FieldByName("PJ_TOTCHG").AsCurrency();
  const data::TDateTime done = p.FieldByName("PJ_DONEDT").AsDateTime(), due = p.FieldByName("PJ_ESTDATE").AsDateTime();
  // Days over count only when both the done date and the estimated end are non-zero. Finishing
  // early gives a negative count: two days before the estimate gives -2.
  t.daysOver = done != 0 && due != 0 ? done - due : 0;
  return t;
}

void drawClient(ReportRun& run, TCanvas& c, Totals& report) {
  qn::TQnTable &client = run.tables.Client, &project = run.tables.Project;
  const std::string number = company::reports::CodeOf(client, "NUMBER");
  // A client with no project in range prints nothing and adds nothing.
  if (!run.walkers.NextClientProjectInRange(true)) return;
  Totals totals;
  // The loop runs while the project table, indexed by client in OnBeforePrint, stays on this
  // client's projects; only the first project prints the client's ID above it.
  for (bool first = true; !project.Eof() && company::reports::CodeOf(project, "PJ_CLIENT") == number; first = false) {
    c.RestoreTabs(1);
    if (first) {
      c.SetBold(true);
      c.Print("\t" + ReportRun::text(number));
      c.SetBold(false);
      c.NewLine();
    }
    const Totals figures = projectFigures(project);
    // Variances are actual minus estimated: 12 estimated hours and 15 actual hours give 3.
    c.Println("\t" + ReportRun::text(project.FieldByName("PJ_DESC").AsString()) + "\t" +
              (project.FieldByName("PJ_DONEDT").AsDateTime() != 0 ? "Completed" : "Pending") + "\t" +
              HoursText(figures.estimatedHours) + "\t" + HoursText(figures.actualHours) + "\t" +
              HoursText(figures.actualHours - figures.estimatedHours) + "\t" + MoneyText(figures.estimated) + "\t" +
              MoneyText(figures.actual) + "\t" + MoneyText(figures.actual - figures.estimated) + "\t" +
              WholeText(figures.daysOver));
    totals.add(figures);
    report.add(figures);
    // Advances before the page check, so the loop's test sees the next project.
    run.walkers.NextClientProjectInRange(false);
    if (c.LinesLeft() <= 1) c.NewPage();
  }
  c.RestoreTabs(3);
  c.NewLine();
  c.SetBold(true);
  c.Println("\t" + ReportRun::text(number) + " Total:" + totals.text());
  c.NewLine();
  c.SetBold(false);
  if (c.LinesLeft() <= 1) c.NewPage();
}

}  // namespace

void DefineBudgetToActual(ReportRun& run, report::ReportDefinition& engine) {
  engine.OnBeforePrint = [&run](TCanvas& c) {
    StandardBeforePrint(run, c);
    // The walk in drawClient needs the projects ordered by client.
    run.tables.Project.SetIndexName("PJ_CLIENT");
    run.walkers.FirstRecordFound = run.walkers.NextClientInRange(true);
    const std::vector<Column> rows = {{0.45, 2.2},  {2.75, 1, Justify::Center}, {3.85, 0.9, R}, {4.85, 0.9, R},
                                      {5.85, 0.9, R}, {6.85, 0.9, R}, {7.85, 0.9, R}, {8.85, 0.9, R}, {9.85, 0.7, R}};
    SaveColumns(c, 1, rows);
    // Set 1 serves the rows and the first title line, and set 2 rules the second title line
    // underneath. Set 3 puts top rules over the five summed figures.
    SaveColumns(c, 2, rows, TCanvas::BoxBottom);
    constexpr std::uint8_t top = TCanvas::BoxTop;
    SaveColumns(c, 3,
                {{0.45, 2.2}, {3.85, 0.9, R, top}, {4.85, 0.9, R, top}, {6.85, 0.9, R, top}, {7.85, 0.9, R, top},
                 {9.85, 0.7, R, top}});
  };
  engine.OnPrintHeader = [&run](TCanvas& c) {
    const company::Terminology& t = run.session.Terms;
    PrintHeaderStandard(run, c);
    c.RestoreTabs(1);
    c.SetBold(true);
    // The first title line leaves the variance columns empty; the second fills them.
    c.Println("\t" + ReportRun::text(t.TermClient) + " ID\t" + ReportRun::text(t.TermProject) +
              "\tEstimated\tActual\t\tEstimated\tActual\t\tDays");
    c.RestoreTabs(2);
    c.Print("\t" + ReportRun::text(t.TermProject) +
            " Description\tStatus\tHours\tHours\tVariance\tBillings\tBillings\tVariance\tOver");
    c.SetFont(run.font(), 9);
    c.SetTopMargin(1.8);
    c.Home();
    c.SetBold(false);
  };
  engine.OnPrint = [&run](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    Totals report;
    for (; !run.tables.Client.Eof(); run.walkers.NextClientInRange(false)) drawClient(run, c, report);
    // A new page starts when three or fewer lines remain before the two blank lines and the report
    // total.
    if (c.LinesLeft() <= 3) c.NewPage();
    c.NewLine();
    c.NewLine();
    c.RestoreTabs(3);
    c.SetBold(true);
    c.Println("\tReport Total:" + report.text());
    c.SetBold(false);
  };
}

}  // namespace reports
