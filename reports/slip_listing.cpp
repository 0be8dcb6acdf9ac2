// The slip listings and summaries: slips grouped by client, activity or timekeeper (or all
// by number), a row a slip with group totals in the listings, a row a group in the
// summaries, and the report's totals.
#include "company/reports/slip_listing.h"
#include "company/slip_rules.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using company::reports::SlipGrouping;
using company::reports::SlipLine;
using company::reports::SlipTotals;
using report::Justify;
using report::TCanvas;
constexpr Justify C = Justify::Center;

QString word(const std::string& text) { return ReportRun::text(text); }

// Draws what WalkSlipReport hands to the sink: detailed listings print a group heading, a row per
// slip and a bold total line per group; summaries print one row per group at groupEnd; the listing
// by number prints only slip rows.
class SlipDrawing : public company::reports::SlipReportSink {
 public:
  SlipDrawing(ReportRun& run, TCanvas& canvas, SlipGrouping grouping)
      : run_(run), c_(canvas), grouping_(grouping), detailed_(run.ReportDetailed) {}

  void groupStart() override {
    // Summaries and the listing by number have no group headings.
    if (!detailed_ || grouping_ == SlipGrouping::BySlip) return;
    c_.RestoreTabs(1);
    c_.SetBold(true);
    QStringList heading{word(key())};
    // By client the heading is the code alone; timekeeper and activity headings add the name, as
    // groupTitles does.
    if (grouping_ != SlipGrouping::ByClient) heading << word(name());
    c_.Println(Row(heading));
    c_.NewLine();
    c_.SetBold(false);
  }
  void slip(const SlipLine& s) override {
    c_.RestoreTabs(3);
    // Summaries still receive each slip and print nothing for it, but the page check runs all the
    // same.
    if (detailed_)
      c_.Println(Row({QString::number(s.number), word(data::DateToStr(s.date)), word(s.activity), word(s.project),
                      word(s.staff), word(company::reports::SlipTypeText(s.type)),
                      word(company::SlipStatusName(s.status)), HoursText(s.hours), MoneyText(s.rate),
                      MoneyText(s.total)}));
    if (c_.LinesLeft() <= 1) c_.NewPage();
  }
  void groupEnd(const SlipTotals& t) override {
    // One summary row per group on tab set 6: code, name, hours and total.
    if (!detailed_) {
      c_.RestoreTabs(6);
      c_.Println(Row({word(key()), word(name()), HoursText(t.hours), MoneyText(t.money)}));
    } else if (grouping_ != SlipGrouping::BySlip) {
      c_.NewLine();
      c_.SetBold(true);
      c_.RestoreTabs(4);
      c_.Println(Row({word(key()) + " Total:", HoursText(t.hours), MoneyText(t.money)}));
      c_.NewLine();
    }
    // Bold is turned off in every branch, including the listing by number, which never set it.
    c_.SetBold(false);
    if (c_.LinesLeft() <= 1) c_.NewPage();
  }

 private:
  std::string key() const { return company::reports::SlipGroupKey(run_.tables, grouping_); }
  std::string name() const { return company::reports::SlipGroupName(run_.tables, grouping_); }
  ReportRun& run_;
  TCanvas& c_;
  SlipGrouping grouping_;
  bool detailed_;
};

// Sets 2 and 3 share the slip columns, boxed for the titles and plain for the rows, and sets 5 and
// 6 do the same for the summary columns.
void saveTabs(TCanvas& c, bool detailed) {
  SaveColumns(c, 1, {{0.45, 2.5}, {3.45, 1}});
  const std::vector<Column> slips = {{0.45, 0.5}, {1.05, 0.7},  {1.85, 1.5},   {3.45, 1.5},   {5.05, 1},
                                     {6.15, 0.7, C}, {6.95, 1, C}, {8.05, 0.7, R}, {8.85, 0.8, R}, {9.75, 0.8, R}};
  SaveColumns(c, 2, slips, TCanvas::BoxBottom);
  SaveColumns(c, 3, slips);
  constexpr std::uint8_t top = TCanvas::BoxTop;
  // Listing totals sit under the slip Hours and Total columns at 8.05 and 9.75; summary totals sit
  // under the summary columns at 6.15 and 7.15.
  if (detailed)
    SaveColumns(c, 4, {{0.45, 2}, {8.05, 0.7, R, top}, {9.75, 0.8, R, top}});
  else
    SaveColumns(c, 4, {{0.45, 2}, {6.15, 0.9, R, top}, {7.15, 0.9, R, top}});
  const std::vector<Column> groups = {{0.45, 2.8}, {3.35, 2.7}, {6.15, 0.9, R}, {7.15, 0.9, R}};
  SaveColumns(c, 5, groups, TCanvas::BoxBottom);
  SaveColumns(c, 6, groups);
}

// The words naming a group's code and name in the titles.
QStringList groupTitles(const company::Terminology& t, SlipGrouping grouping) {
  switch (grouping) {
    // A single title; the summary header adds Name so that its four columns line up.
    case SlipGrouping::ByClient: return {word(t.TermClient) + " ID"};
    case SlipGrouping::ByTimekeeper: return {word(t.TermTimekeeper) + " ID", "Name"};
    case SlipGrouping::ByActivity: return {word(t.TermActivity) + " Code", "Description"};
    // No group title by number, so the detailed header skips the group line.
    case SlipGrouping::BySlip: break;
  }
  return {};
}

}  // namespace

void DefineSlipReport(ReportRun& run, report::ReportDefinition& engine) {
  // The grouping is captured by value, but run is captured by reference and must outlive the
  // engine's callbacks.
  const SlipGrouping grouping = company::reports::SlipGroupingOf(run.ReportGrouping);
  engine.OnBeforePrint = [&run, grouping](TCanvas& c) {
    StandardBeforePrint(run, c);
    // When no group is found, OnPrint prints nothing.
    run.walkers.FirstRecordFound = company::reports::FirstSlipGroup(run.tables, run.walkers, grouping);
    saveTabs(c, run.ReportDetailed);
  };
  engine.OnPrintHeader = [&run, grouping](TCanvas& c) {
    const company::Terminology& t = run.session.Terms;
    PrintHeaderStandard(run, c);
    c.SetBold(true);
    if (run.ReportDetailed) {
      c.RestoreTabs(1);
      if (grouping != SlipGrouping::BySlip) c.Println(Row(groupTitles(t, grouping)));
      c.RestoreTabs(2);
      c.Print(Row({"Slip", "Date", word(t.TermActivity), word(t.TermProject), word(t.TermTimekeeper), "Type",
                   "Status", "Hours", "Rate", "Total"}));
    } else {
      c.RestoreTabs(5);
      QStringList titles = groupTitles(t, grouping);
      // Only the by-client titles have one entry; Name pads them to the four summary columns.
      if (titles.size() == 1) titles << "Name";
      c.Print(Row(titles << "Hours" << "Total"));
    }
    // Two title lines but for the listing by number and the summaries.
    StartBody(run, c, run.ReportDetailed && grouping != SlipGrouping::BySlip ? 1.8 : 1.6);
  };
  engine.OnPrint = [&run, grouping](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    SlipDrawing drawing(run, c, grouping);
    // The walk returns the totals over all groups, which are printed on set 4 after two blank
    // lines.
    const SlipTotals report = company::reports::WalkSlipReport(run.tables, run.walkers, grouping, drawing);
    c.RestoreTabs(4);
    c.NewLine();
    c.NewLine();
    // The 9-point font set for the totals line is left in place.
    c.SetFont(run.font(), 9);
    c.SetBold(true);
    c.Println(Row({"Report Totals:", HoursText(report.hours), MoneyText(report.money)}));
    c.NewLine();
    c.SetBold(false);
  };
}

}  // namespace reports
