/*
 * Sets up a report definition so the ledger update is computed while the report draws.
 * OnBeforePrint saves five tab layouts on the canvas. OnPrintHeader and OnPrintFooter draw each
 * page's title block, column headings and page, date and user footer. OnPrint runs the journal
 * calculation, printing each transaction and its postings through the sink, then the journal entry
 * lines and totals on a new page. A shared flag is reset before printing and set before that page
 * break, and it tells the header which headings to draw.
 */
#include "billing/gl_report.h"

#include <algorithm>
#include <memory>

#include "company/helpers.h"
#include "platform/data/number_format.h"
#include "ui/table_text.h"

namespace billing {
namespace {

using report::Justify;
using report::TCanvas;

// The left margin, which is also the first column's position and the title block's left edge.
constexpr double kLeft = 0.45;
// Numbers under which the tab layouts are saved and restored on the canvas; kDetail is 1 and the
// rest follow in order.
enum TabSet { kDetail = 1, kDetailHeading, kJournal, kJournalHeading, kJournalTotals };

struct Column {
  double position, width;
  Justify justify;
};
// The detail columns are Description, Number, Date, client, Amount (right-justified) and Account.
// Each position leaves 0.1 after the previous column ends, for example 0.45 + 0.8 = 1.25 and the
// next column starts at 1.35.
constexpr Column kDetailColumns[] = {{0.45, 0.8, Justify::Left},  {1.35, 1.7, Justify::Left},
                                     {3.15, 0.7, Justify::Left},  {3.95, 1.6, Justify::Left},
                                     {5.65, 1.0, Justify::Right}, {6.75, 1.3, Justify::Left}};
// The journal columns are account, description, debit and credit, with the two amounts
// right-justified; 0.45 + 1.5 = 1.95 leaves the same 0.1 gap before 2.05.
constexpr Column kJournalColumns[] = {{0.45, 1.5, Justify::Left},
                                      {2.05, 2.0, Justify::Left},
                                      {4.15, 1.4, Justify::Right},
                                      {5.65, 1.4, Justify::Right}};

QString money(data::Currency value) { return ui::fromTable(company::Trim(data::FormatMoney(value))); }
QString date(data::TDateTime day) { return ui::fromTable(company::YyyymmddToDateText(company::DateToYyyymmdd(day))); }

double bottomMargin(const TCanvas& c) { return std::max(c.BottomWaste() + 0.15, 0.5); }

// `lines` gives each tab's box lines from its index.
template <std::size_t N, class Lines>
void saveTabs(TCanvas& c, int set, const Column (&columns)[N], Lines lines) {
  c.ClearTabs();
  // `lines(i)` chooses the box lines drawn for column i; the rest of each column comes from its
  // entry in `columns`.
  for (std::size_t i = 0; i < N; ++i) c.SetTab(columns[i].position, columns[i].justify, columns[i].width, 2, lines(i), 0);
  c.SaveTabs(set);
}

}  // namespace

void SetUpGlReport(report::ReportDefinition& report, const company::Session& session, GlJournalRun run) {
  report.Title = "Update Ledger Balances Report";
  report.orientation = report::Orientation::Portrait;
  const auto journalPages = std::make_shared<bool>(false);
  const std::string font = session.ReportFontName.empty() ? "Arial" : session.ReportFontName;
  const std::string company = session.CurrentCompanyName, user = session.CurrentUserID;
  const std::string client = session.Terms.TermClient.empty() ? "Client" : session.Terms.TermClient;

  // The flag is cleared so that a second printing of the same definition starts again with detail
  // headings.
  report.OnBeforePrint = [journalPages](TCanvas& c) {
    *journalPages = false;
    c.SetMargins({kLeft, 0.5, 0.45, bottomMargin(c)});
    const auto none = [](std::size_t) { return std::uint8_t{0}; };
    const auto bottom = [](std::size_t) { return static_cast<std::uint8_t>(TCanvas::BoxBottom); };
    saveTabs(c, kDetail, kDetailColumns, none);
    saveTabs(c, kDetailHeading, kDetailColumns, bottom);
    saveTabs(c, kJournal, kJournalColumns, none);
    saveTabs(c, kJournalHeading, kJournalColumns, bottom);
    // Only columns 2 and 3 (Debit and Credit) get a top line, which draws the rule above the two
    // sums.
    saveTabs(c, kJournalTotals, kJournalColumns,
             [](std::size_t i) { return static_cast<std::uint8_t>(i >= 2 ? TCanvas::BoxTop : 0); });
  };
  // Font, company, user and client are copied into this callback at setup.
  report.OnPrintHeader = [=](TCanvas& c) {
    report::PrintTitleBlock(c, font, ui::fromTable(company), "Update Ledger Balances Report", kLeft, c.PageWidth() - 0.45, 0);
    c.SetFont(font, 8);
    c.SetBold(true);
    // Body text starts at 1.4 under one heading line, or at 1.8 under the detail pages' two
    // heading lines.
    double body = 1.4;
    c.SetTopMargin(1.2);
    c.Home();
    if (*journalPages) {
      c.RestoreTabs(kJournalHeading);
      c.Println("\tG/L Account\tDescription\tDebit\tCredit");
    } else {
      c.RestoreTabs(kDetail);
      // The first heading line puts "Transaction" over Description and Number and "G/L" over
      // Account; the empty tabs skip Date, client and Amount.
      c.Println("\tTransaction\tTransaction\t\t\t\tG/L");
      c.RestoreTabs(kDetailHeading);
      c.Println(ui::fromTable("\tDescription\tNumber\tDate\t" + client + "\tAmount\tAccount"));
      body = 1.8;
    }
    c.SetBold(false);
    c.SetFont(font, 9);
    c.SetTopMargin(body);
    c.Home();
  };
  report.OnPrintFooter = [=](TCanvas& c) {
    c.SetFont(font, 8);
    c.SetBold(false);
    c.SetBottomMargin(c.BottomWaste() + 0.15);
    c.PrintFooter(QString("Page %1").arg(c.CurrentPage()), Justify::Right);
    c.PrintFooter(ui::fromTable("Date: " + company::YyyymmddToDateText(company::DateToYyyymmdd(company::CurrentDate())) +
                                "   User: " + user),
                  Justify::Left);
    c.SetBottomMargin(bottomMargin(c));
  };
  // `run` is moved into the callback and is called once each time the report prints.
  report.OnPrint = [run = std::move(run), journalPages](TCanvas& c) {
    c.RestoreTabs(kDetail);
    // `run` calls the sink once per transaction. Its line fills the first four columns, and each
    // posting line starts at the fourth column with description, amount and account.
    const company::billing::GlJournal entry = run([&c](const company::billing::GlTransaction& t) {
      c.Println(ui::fromTable("\t" + t.kind + "\t" + t.reference + "\t") + date(t.date) + "\t" + ui::fromTable(t.client));
      for (const company::billing::GlPosting& p : t.postings) {
        c.Println("\t\t\t\t" + ui::fromTable(p.description) + "\t" + money(p.amount) + "\t" + ui::fromTable(p.account));
        // The page break is checked after every posting and happens once two or fewer lines
        // remain.
        if (c.LinesLeft() <= 2) c.NewPage();
      }
    });
    *journalPages = true;
    // The flag is set before the break so that the new page's header already shows the journal
    // headings.
    c.NewPage();
    c.RestoreTabs(kJournal);
    c.NewLine();
    c.NewLine();
    c.SetBold(true);
    c.Println("\tJournal Entry:");
    c.SetBold(false);
    // A zero amount prints blank, so each line shows only its debit or its credit.
    const auto amount = [](data::Currency value) { return value == data::Currency() ? QString() : money(value); };
    for (const company::billing::GlJournalLine& line : entry.lines)
      c.Println(ui::fromTable("\t" + line.account + "\t" + line.description + "\t") + amount(line.debit) + "\t" +
                amount(line.credit));
    c.RestoreTabs(kJournalTotals);
    // Three tabs skip the indent, account and description, which puts the sums under Debit and
    // Credit with the rule from kJournalTotals.
    c.Println("\t\t\t" + money(entry.debits) + "\t" + money(entry.credits));
  };
}

}  // namespace billing
