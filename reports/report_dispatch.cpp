#include "reports/report_dispatch.h"

#include <iterator>

#include "company/terminology.h"
#include "reports/report_drawings.h"

namespace reports {

namespace {

using report::Orientation;

constexpr unsigned kClientGroups = ClientRangeGroup | CycleGroup | SubtitleGroup;
constexpr unsigned kSlipGroups = AllGroups & ~(ClientRangeGroup | CycleGroup);

// To add a report: one entry here (its name in the default words, the option groups its
// dialog shows, its drawing function and what the run needs), and the drawing function,
// declared in report_drawings.h, in a file of its own. The catalogue lists the report by
// its node in company/reports/report_catalogue.h.
const ReportEntry kReports[] = {
    {.name = "Client Listing", .groups = kClientGroups, .define = DefineClientListing},
    {.name = "Activity Listing", .groups = ActivityRangeGroup | SubtitleGroup, .define = DefineActivityListing},
    {.name = "Timekeeper Listing", .groups = TimekeeperRangeGroup | SubtitleGroup, .define = DefineTimekeeperListing},
    {.name = "Project Listing", .groups = ProjectRangeGroup | SubtitleGroup, .define = DefineProjectListing},
    {.name = "Aged Receivables Report - Detailed", .groups = kClientGroups, .orientation = Orientation::Landscape,
     .detailed = true, .invoices = true, .agingSubtitle = true},
    {.name = "Aged Receivables Report - Summary", .groups = kClientGroups, .orientation = Orientation::Landscape,
     .invoices = true, .agingSubtitle = true},
    {.name = "Slip Listing by Client", .groups = AllGroups, .orientation = Orientation::Landscape,
     .slipOrder = "SL_CLIENT", .grouping = "byClient", .detailed = true},
    {.name = "Slip Summary by Client", .groups = AllGroups, .slipOrder = "SL_CLIENT", .grouping = "byClient"},
    {.name = "Slip Listing by Activity", .groups = kSlipGroups, .orientation = Orientation::Landscape,
     .slipOrder = "SL_ACTONLY", .grouping = "byActivity", .detailed = true},
    {.name = "Slip Summary by Activity", .groups = kSlipGroups, .slipOrder = "SL_ACTONLY", .grouping = "byActivity"},
    {.name = "Slip Listing by Timekeeper", .groups = kSlipGroups, .orientation = Orientation::Landscape,
     .slipOrder = "SL_EMPLOY", .grouping = "byTimekeeper", .detailed = true},
    {.name = "Slip Summary by Timekeeper", .groups = kSlipGroups, .slipOrder = "SL_EMPLOY",
     .grouping = "byTimekeeper"},
    {.name = "Slip Listing by Number", .groups = AllGroups, .orientation = Orientation::Landscape,
     .slipOrder = "SL_NUMBER", .grouping = "bySlip", .detailed = true},
    {.name = "Time Entry Worksheet", .groups = 0, .define = DefineTimeEntryWorksheet},
    {.name = "Activity Totals", .groups = kSlipGroups, .slipOrder = "SL_ACTONLY"},
    {.name = "Invoice Report", .groups = kClientGroups | DateRangeGroup, .invoices = true},
    {.name = "Sales Tax Report", .groups = DateRangeGroup | SubtitleGroup, .slipOrder = "SL_INVOICE",
     .invoices = true},
    {.name = "Payment Report", .groups = kClientGroups | DateRangeGroup, .payments = true},
    {.name = "Project Budget to Actual", .groups = AllGroups, .define = DefineBudgetToActual,
     .orientation = Orientation::Landscape},
};

}  // namespace

const ReportEntry* FindReport(const std::string& name, const company::Terminology& terms) {
  for (const ReportEntry& entry : kReports)
    if (company::SubstituteTerms(entry.name, terms) == name) return &entry;
  return nullptr;
}

unsigned OptionGroupsFor(const std::string& name, const company::Terminology& terms) {
  const ReportEntry* entry = FindReport(name, terms);
  return entry ? entry->groups : AllGroups;
}

void DispatchReport(ReportRun& run, report::ReportDefinition& engine) {
  run.engine = &engine;
  engine.OnBeforePrint = nullptr;
  engine.OnPrint = nullptr;
  engine.OnPrintPage = nullptr;
  engine.OnPrintHeader = [&run](report::TCanvas& canvas) { PrintHeaderStandard(run, canvas); };
  engine.OnPrintFooter = [&run](report::TCanvas& canvas) { PrintFooterStandard(run, canvas); };
  engine.orientation = Orientation::Portrait;
  const ReportEntry* entry = FindReport(run.SelectedReportName, run.session.Terms);
  if (!entry) return;
  engine.orientation = entry->orientation;
  if (*entry->grouping) run.ReportGrouping = entry->grouping;
  run.ReportDetailed = entry->detailed;
  if (*entry->slipOrder) run.tables.Slip.SetIndexName(entry->slipOrder);
  if (entry->define) entry->define(run, engine);
}

}  // namespace reports
