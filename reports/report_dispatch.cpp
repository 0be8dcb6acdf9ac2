/*
 * Holds the table of built-in reports and looks a report up by comparing its name with each
 * entry's name after the company's terms are put in. FindReport is a linear scan that returns the
 * first match. OptionGroupsFor falls back to every group when nothing matches. DispatchReport
 * first resets the engine to the standard header and footer, portrait, with no other handlers. It
 * then applies the matched entry's orientation, grouping, detail flag and slip index, and calls
 * its define function last.
 */
#include "reports/report_dispatch.h"

#include <iterator>

#include "company/terminology.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Orientation;

// Client reports show client range, cycle and subtitle; kSlipGroups is every group but client
// range and cycle, so 255 & ~3 gives 252.
constexpr unsigned kClientGroups = ClientRangeGroup | CycleGroup | SubtitleGroup;
constexpr unsigned kSlipGroups = AllGroups & ~(ClientRangeGroup | CycleGroup);

// To add a report: one entry here (its name in the default words, the option groups its
// dialog shows, its drawing function and what the run needs), and the drawing function,
// declared in report_drawings.h, in a file of its own. The catalogue lists the report by
// its node in company/reports/report_catalogue.h.
const ReportEntry kReports[] = {
    {"Client Listing", kClientGroups, DefineClientListing},
    {"Activity Listing", ActivityRangeGroup | SubtitleGroup, DefineActivityListing},
    {"Timekeeper Listing", TimekeeperRangeGroup | SubtitleGroup, DefineTimekeeperListing},
    {"Project Listing", ProjectRangeGroup | SubtitleGroup, DefineProjectListing},
    {"Aged Receivables Report - Detailed", kClientGroups, DefineAgedReceivables,
     Orientation::Landscape, "", "", true, true, false, true},
    {"Aged Receivables Report - Summary", kClientGroups, DefineAgedReceivables,
     Orientation::Landscape, "", "", false, true, false, true},
    {"Slip Listing by Client", AllGroups, DefineSlipReport, Orientation::Landscape, "SL_CLIENT", "byClient", true},
    {"Slip Summary by Client", AllGroups, DefineSlipReport, Orientation::Portrait, "SL_CLIENT", "byClient", false},
    {"Slip Listing by Activity", kSlipGroups, DefineSlipReport,
     Orientation::Landscape, "SL_ACTONLY", "byActivity", true},
    {"Slip Summary by Activity", kSlipGroups, DefineSlipReport,
     Orientation::Portrait, "SL_ACTONLY", "byActivity", false},
    {"Slip Listing by Timekeeper", kSlipGroups, DefineSlipReport,
     Orientation::Landscape, "SL_EMPLOY", "byTimekeeper", true},
    {"Slip Summary by Timekeeper", kSlipGroups, DefineSlipReport,
     Orientation::Portrait, "SL_EMPLOY", "byTimekeeper", false},
    {"Slip Listing by Number", AllGroups, DefineSlipReport, Orientation::Landscape, "SL_NUMBER", "bySlip", true},
    {"Time Entry Worksheet", 0, DefineTimeEntryWorksheet},
    {"Activity Totals", kSlipGroups, DefineActivityTotals, Orientation::Portrait, "SL_ACTONLY"},
    {"Invoice Report", kClientGroups | DateRangeGroup, DefineInvoiceReport, Orientation::Portrait, "", "", false, true},
    {"Sales Tax Report", DateRangeGroup | SubtitleGroup, DefineSalesTax, Orientation::Portrait, "SL_INVOICE", "", false,
     true},
    {"Payment Report", kClientGroups | DateRangeGroup, DefinePaymentReport,
     Orientation::Portrait, "", "", false, false, true},
    {"Project Budget to Actual", AllGroups, DefineBudgetToActual, Orientation::Landscape},
};

}  // namespace

const ReportEntry* FindReport(const std::string& name, const company::Terminology& terms) {
  // Terms are put into each name on every call, so a name matches only in the company's current
  // words.
  for (const ReportEntry& entry : kReports)
    if (company::SubstituteTerms(entry.name, terms) == name) return &entry;
  return nullptr;
}

unsigned OptionGroupsFor(const std::string& name, const company::Terminology& terms) {
  const ReportEntry* entry = FindReport(name, terms);
  // An unknown name gets every group rather than none, so its dialog still shows options.
  return entry ? entry->groups : AllGroups;
}

void DispatchReport(ReportRun& run, report::ReportDefinition& engine) {
  run.engine = &engine;
  // Clearing every handler first keeps a reused engine from keeping another report's body or
  // before-print handler.
  engine.OnBeforePrint = nullptr;
  engine.OnPrint = nullptr;
  engine.OnPrintPage = nullptr;
  // These lambdas hold run by reference, so run must outlive the engine's Execute.
  engine.OnPrintHeader = [&run](report::TCanvas& canvas) { PrintHeaderStandard(run, canvas); };
  engine.OnPrintFooter = [&run](report::TCanvas& canvas) { PrintFooterStandard(run, canvas); };
  engine.orientation = Orientation::Portrait;
  const ReportEntry* entry = FindReport(run.SelectedReportName, run.session.Terms);
  if (!entry) return;
  engine.orientation = entry->orientation;
  // An empty grouping or slip order leaves the run's value as it was; for example, Activity Totals
  // sets a slip order but no grouping.
  if (*entry->grouping) run.ReportGrouping = entry->grouping;
  run.ReportDetailed = entry->detailed;
  if (*entry->slipOrder) run.tables.Slip.SetIndexName(entry->slipOrder);
  // define runs last, so it sees orientation, grouping and the slip index already set and adds its
  // handlers on top of the standard header and footer.
  if (entry->define) entry->define(run, engine);
}

}  // namespace reports
