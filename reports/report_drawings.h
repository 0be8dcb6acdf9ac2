#pragma once
// The drawing of each built-in report: a function that sets the report's handlers on the
// engine (before-print, header after the standard one, body; or a page at a time). Each is
// listed once in the dispatcher's table (report_dispatch.cpp).
#include "report/engine.h"
#include "reports/report_run.h"

namespace reports {

void DefineClientListing(ReportRun& run, report::ReportDefinition& engine);
void DefineActivityListing(ReportRun& run, report::ReportDefinition& engine);
void DefineTimekeeperListing(ReportRun& run, report::ReportDefinition& engine);
void DefineProjectListing(ReportRun& run, report::ReportDefinition& engine);
void DefineTimeEntryWorksheet(ReportRun& run, report::ReportDefinition& engine);
void DefineBudgetToActual(ReportRun& run, report::ReportDefinition& engine);
void DefineSlipReport(ReportRun& run, report::ReportDefinition& engine);
void DefineActivityTotals(ReportRun& run, report::ReportDefinition& engine);
void DefineAgedReceivables(ReportRun& run, report::ReportDefinition& engine);
void DefineInvoiceReport(ReportRun& run, report::ReportDefinition& engine);
void DefineSalesTax(ReportRun& run, report::ReportDefinition& engine);
void DefinePaymentReport(ReportRun& run, report::ReportDefinition& engine);

}  // namespace reports
