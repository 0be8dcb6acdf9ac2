#pragma once
// What a built-in report reads while it runs, and the page layout every report shares: the
// first step of each before-print handler, the standard header (company, report name and
// subtitle over a rule) and the standard footer (page number, date and user). Lengths are
// inches from the paper's edges.
#include <QString>
#include <string>

#include "company/reports/record_walkers.h"
#include "company/session.h"
#include "platform/data/currency.h"
#include "report/engine.h"

namespace reports {

struct ReportRun {
  ReportRun(const company::Session& session, company::reports::ReportTables& tables,
            company::reports::ReportOptions options);
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  const company::Session& session;
  company::reports::ReportTables& tables;
  const company::reports::ReportOptions options;
  company::reports::RecordWalkers walkers;
  std::string SelectedReportName;  // the node's text, the company's words in it
  std::string ReportGrouping;      // "byClient", "byTimekeeper", "byActivity", "bySlip" or empty
  bool ReportDetailed = false;
  data::TDateTime today = 0;       // the date the footer shows
  report::ReportDefinition* engine = nullptr;  // the engine running the report

  const std::string& font() const;
  // A text of the company's tables (Windows-1252) for the canvas.
  static QString text(const std::string& bytes);
};

// Status text, margins (left and right 0.45, top 0.5, bottom above the printer's unprintable
// part and at least 0.5).
void StandardBeforePrint(ReportRun& run, report::TCanvas& canvas);
// Draws the header and leaves the canvas at 1.4 in 8 points for the report's column titles.
void PrintHeaderStandard(const ReportRun& run, report::TCanvas& canvas);
void PrintFooterStandard(const ReportRun& run, report::TCanvas& canvas);

// Money as reports write it ("%8.2m": the user's money format, two decimals), hours ("%8.2f")
// and whole numbers ("%8.0f"); right-justified tabs place them.
QString MoneyText(data::Currency amount);
QString HoursText(double hours);
QString WholeText(double value);

}  // namespace reports
