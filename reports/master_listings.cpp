// The four listings of master records: clients, activities, timekeepers and projects.
#include <functional>
#include <vector>

#include "engine/storage/text.h"
#include "reports/report_columns.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Justify;
using report::TCanvas;
using Walker = bool (company::reports::RecordWalkers::*)(bool first);

// Holds one listing: header tab stops (saved as set 1), row tab stops (set 2), the tab-separated
// header text, the walked table, and how one record becomes a line.
struct Listing {
  std::vector<Column> titleColumns, rowColumns;
  QString titles;
  qn::TQnTable& table;
  // The walker is called with true to move to the first record in range and with false to move to
  // the next; the table reaches Eof after the last.
  Walker walker;
  std::function<QString(qn::TQnTable&)> row;
};

QString field(qn::TQnTable& table, const char* name) {
  return ReportRun::text(table.FieldByName(name).AsString());
}
// Unlike field(), this strips surrounding blanks; the listings use it for phone and fax.
QString trimmed(qn::TQnTable& table, const char* name) {
  return ReportRun::text(qn::AllTrim(table.FieldByName(name).AsString()));
}

// A listing: a row a record of the walked table, a new page when two lines or fewer are left.
void DefineListing(ReportRun& run, report::ReportDefinition& engine, const Listing& listing) {
  // The first record is found before any page prints, and OnPrint reads that result from
  // FirstRecordFound.
  engine.OnBeforePrint = [&run, listing](TCanvas& c) {
    StandardBeforePrint(run, c);
    run.walkers.FirstRecordFound = (run.walkers.*listing.walker)(true);
    SaveColumns(c, 1, listing.titleColumns, TCanvas::BoxBottom);
    SaveColumns(c, 2, listing.rowColumns);
  };
  // After the bold titles, the font drops to 9 and the top margin moves to 1.6, so Home() starts
  // the body below the header.
  engine.OnPrintHeader = [&run, titles = listing.titles](TCanvas& c) {
    PrintHeaderStandard(run, c);
    c.RestoreTabs(1);
    c.SetBold(true);
    c.Print(titles);
    c.SetFont(run.font(), 9);
    c.SetTopMargin(1.6);
    c.Home();
    c.SetBold(false);
  };
  // Each pass prints the current record, breaks the page when two lines or fewer remain, then
  // advances; the walker leaving the table at Eof ends the loop.
  engine.OnPrint = [&run, listing](TCanvas& c) {
    if (!run.walkers.FirstRecordFound) return;
    while (!listing.table.Eof()) {
      c.RestoreTabs(2);
      c.Println(listing.row(listing.table));
      if (c.LinesLeft() <= 2) c.NewPage();
      (run.walkers.*listing.walker)(false);
    }
  };
}

QString word(const std::string& term) { return ReportRun::text(term); }

}  // namespace

// The leading tab in the titles and in every row moves the text to the first tab stop, so each
// string fills the five columns in order.
void DefineClientListing(ReportRun& run, report::ReportDefinition& engine) {
  const company::Terminology& t = run.session.Terms;
  const std::vector<Column> columns = {
      {0.45, 1.8}, {2.35, 1.7}, {4.15, 1.5}, {5.75, 1.1}, {6.95, 1.1}};
  DefineListing(run, engine,
                {columns, columns,
                 "\t" + word(t.TermClient) + " ID\t" + word(t.TermClient) + " Name\tContact Name\tPhone\tFax",
                 run.tables.Client, &company::reports::RecordWalkers::NextClientInRange, [](qn::TQnTable& r) {
                   return "\t" + field(r, "NUMBER") + "\t" + field(r, "NAME") + "\t" + field(r, "CONTACT") + "\t" +
                          trimmed(r, "PHONE") + "\t" + trimmed(r, "FAX");
                 }});
}

void DefineActivityListing(ReportRun& run, report::ReportDefinition& engine) {
  const std::vector<Column> columns = {
      {0.45, 1.75}, {2.3, 3}, {5.4, 0.5, Justify::Center}, {6.05, 1.1}, {7.25, 0.8, Justify::Center}};
  DefineListing(run, engine,
                {columns, columns,
                 "\t" + word(run.session.Terms.TermActivity) + "\tDescription\tTaxable\tG/L Acct\tType\t",
                 run.tables.Activity, &company::reports::RecordWalkers::NextActivityInRange, [](qn::TQnTable& r) {
                   // Type 1 prints as Billable, 3 as Expense, and any other value as an empty
                   // cell.
                   const int type = r.FieldByName("ACTTYPE").AsInteger();
                   return "\t" + field(r, "ACTIVITY") + "\t" + field(r, "DESC") + "\t" + field(r, "TAXABLE") + "\t" +
                          field(r, "ACTGLACCT") + "\t" + (type == 1 ? "Billable" : type == 3 ? "Expense" : "");
                 }});
}

void DefineTimekeeperListing(ReportRun& run, report::ReportDefinition& engine) {
  const std::vector<Column> columns = {
      {0.45, 1.5}, {2.05, 2}, {4.15, 1}, {5.25, 1, Justify::Right}};
  DefineListing(run, engine,
                {columns, columns, "\t" + word(run.session.Terms.TermTimekeeper) + " ID\tName\tS.S.N.\tRate 1",
                 run.tables.Staff, &company::reports::RecordWalkers::NextStaffInRange, [](qn::TQnTable& r) {
                   return "\t" + field(r, "EMPNUMBER") + "\t" + field(r, "EMPNAME") + "\t" + field(r, "SSN") + "\t" +
                          MoneyText(r.FieldByName("EMPRATE1").AsCurrency());
                 }});
}

void DefineProjectListing(ReportRun& run, report::ReportDefinition& engine) {
  const company::Terminology& t = run.session.Terms;
  // The titles get wider first and second columns than the rows, at the same starting positions.
  const std::vector<Column> titles = {{0.45, 2}, {2.55, 3}, {5.65, 2.4}};
  const std::vector<Column> rows = {{0.45, 1.5}, {2.55, 2}, {5.65, 2.4}};
  DefineListing(run, engine,
                {titles, rows,
                 "\t" + word(t.TermProject) + " Code\t" + word(t.TermProject) + " Description\t" + word(t.TermClient) +
                     " ID",
                 run.tables.Project, &company::reports::RecordWalkers::NextProjectInRange, [](qn::TQnTable& r) {
                   return "\t" + field(r, "PJ_CODE") + "\t" + field(r, "PJ_DESC") + "\t" + field(r, "PJ_CLIENT");
                 }});
}

}  // namespace reports
