/*
 * Fills a ReportDefinition with callbacks for the proforma auto-billing listing. The entries move
 * into a shared vector that OnPrint captures. Font, terminology, company name and user are copied
 * at setup, so the callbacks never read the session later. OnBeforePrint sets margins and saves
 * two tab sets from the same columns. The header prints its title block and column heads with set
 * 1, and OnPrint prints rows and the bold total with set 2.
 */
#include "timeentry/proforma_listing.h"

#include <algorithm>
#include <memory>

#include "company/helpers.h"
#include "platform/data/number_format.h"
#include "ui/table_text.h"

namespace timeentry {
namespace {

using report::Justify;
using report::TCanvas;

constexpr double kLeft = 0.45;

struct Column {
  double position, width;
  Justify justify;
};
// Eight columns, one for each tab-separated field; each line starts with a tab, so the first field
// lands in the first column.
constexpr Column kColumns[] = {{0.45, 2.2, Justify::Left},  {2.75, 1.5, Justify::Left},  {4.35, 1.5, Justify::Left},
                               {5.95, 0.7, Justify::Right}, {6.75, 0.7, Justify::Right}, {7.55, 1.0, Justify::Right},
                               {8.65, 1.2, Justify::Center}, {9.95, 0.6, Justify::Center}};

QString money(data::Currency value) { return ui::fromTable(company::Trim(data::FormatMoney(value))); }
QString hours(double value) { return ui::fromTable(company::Trim(data::FormatNumber(",0.00", value))); }

// At least 0.5, or 0.15 above the unprintable band when that is larger: a BottomWaste of 0.5 gives
// 0.65.
double bottomMargin(const TCanvas& c) { return std::max(c.BottomWaste() + 0.15, 0.5); }

}  // namespace

void SetUpProformaListing(report::ReportDefinition& report, const company::Session& session,
                          std::vector<company::AutoBillingEntry> entries) {
  report.Title = "Proforma Auto Entry Report";
  report.orientation = report::Orientation::Landscape;
  // Shared so that copies of the OnPrint lambda all refer to one moved-in vector.
  const auto lines = std::make_shared<std::vector<company::AutoBillingEntry>>(std::move(entries));
  const std::string font = session.ReportFontName.empty() ? "Arial" : session.ReportFontName;
  const company::Terminology terms = session.Terms;
  const std::string company = session.CurrentCompanyName, user = session.CurrentUserID;

  report.OnBeforePrint = [](TCanvas& c) {
    c.SetMargins({kLeft, 0.5, 0.45, bottomMargin(c)});
    for (int set : {1, 2}) {
      c.ClearTabs();
      for (const Column& col : kColumns)
        c.SetTab(col.position, col.justify, col.width, 2, set == 1 ? TCanvas::BoxBottom : 0, 0);
      c.SaveTabs(set);
    }
  };
  report.OnPrintHeader = [=](TCanvas& c) {
    report::PrintTitleBlock(c, font, ui::fromTable(company), "Proforma Auto Entry Report", kLeft, c.PageWidth() - 0.45, 5);
    c.SetFont(font, 8);
    c.SetTopMargin(1.4);
    c.Home();
    c.RestoreTabs(1);
    c.SetBold(true);
    c.Println(ui::fromTable("\t" + terms.TermClient + "\t" + terms.TermActivity + "\t" + terms.TermProject +
                            "\tRate\tHours\tAmount\t" + terms.TermTimekeeper + "\tCycle"));
    c.SetFont(font, 9);
    // Rows start at 1.6, below the heading line printed from 1.4.
    c.SetTopMargin(1.6);
    c.Home();
    c.SetBold(false);
  };
  report.OnPrintFooter = [=](TCanvas& c) {
    c.SetFont(font, 8);
    c.SetBold(false);
    c.SetBottomMargin(c.BottomWaste() + 0.15);
    c.PrintFooter(QString("Page %1 of %2").arg(c.CurrentPage()).arg(TCanvas::PageCountText()), Justify::Right);
    c.PrintFooter(ui::fromTable("Date: " + company::YyyymmddToDateText(company::DateToYyyymmdd(company::CurrentDate())) +
                                "   User: " + user),
                  Justify::Left);
    c.SetBottomMargin(bottomMargin(c));
  };
  report.OnPrint = [lines](TCanvas& c) {
    double totalHours = 0;
    data::Currency totalAmount;
    for (const company::AutoBillingEntry& e : *lines) {
      // Fewer than three lines left starts a new page before the row.
      if (c.LinesLeft() < 3) c.NewPage();
      c.RestoreTabs(2);
      const company::AutoBillingSlot& s = e.values;
      c.Println("\t" + ui::fromTable(e.clientName) + "\t" + ui::fromTable(s.activity) + "\t" +
                ui::fromTable(s.project) + "\t" + money(data::Currency::FromDouble(s.rate)) + "\t" + hours(s.hours) +
                "\t" + money(data::Currency::FromDouble(s.total)) + "\t" + ui::fromTable(s.timekeeper) + "\t" +
                QString::number(s.cycle));
      totalHours += s.hours;
      totalAmount += data::Currency::FromDouble(s.total);
    }
    if (c.LinesLeft() < 3) c.NewPage();
    c.RestoreTabs(2);
    c.SetBold(true);
    // The four tabs after the label skip the activity, project and rate columns, so hours land
    // under Hours and the amount under Amount.
    c.Println(QString("\tTotal (%1 entries)\t\t\t\t").arg(lines->size()) + hours(totalHours) + "\t" + money(totalAmount));
    c.SetBold(false);
  };
}

}  // namespace timeentry
