#pragma once
// The built-in reports: for each, the option groups its dialog shows, the tables and orders
// it needs and the function that sets its handlers. The options dialog and its Print,
// Preview and To File buttons find a report here by the catalogue node's text.
#include <string>

#include "company/session.h"
#include "report/engine.h"
#include "reports/report_run.h"

namespace reports {

// The groups of the options dialog.
enum OptionGroup : unsigned {
  ClientRangeGroup = 1,
  CycleGroup = 2,
  ActivityRangeGroup = 4,
  ProjectRangeGroup = 8,
  TimekeeperRangeGroup = 16,
  DateRangeGroup = 32,
  SlipStatusGroup = 64,
  SubtitleGroup = 128,
  AllGroups = 255,
};

struct ReportEntry {
  const char* name;  // in the default words; found with the company's words put in
  unsigned groups;   // OptionGroup flags
  // Sets the report's handlers on the engine, which already carries the standard header and
  // footer; nullptr: the run draws them alone.
  void (*define)(ReportRun& run, report::ReportDefinition& engine) = nullptr;
  report::Orientation orientation = report::Orientation::Portrait;
  const char* slipOrder = "";  // the slip table's tag for the run; "" leaves it on SL_NUMBER
  const char* grouping = "";   // ReportGrouping
  bool detailed = false;       // ReportDetailed
  bool invoices = false;       // opens the invoice table (on INV_CLIENT)
  bool payments = false;       // opens the payment tables
  bool agingSubtitle = false;  // the subtitle starts as "Aging as of " + today
};

// The entry whose name, in the company's words, is `name`; nullptr for none. The first match
// wins, so two reports whose names the words make alike resolve as the table orders them.
const ReportEntry* FindReport(const std::string& name, const company::Terminology& terms);

// The groups the options dialog shows for `name` (every group for a name no report has).
unsigned OptionGroupsFor(const std::string& name, const company::Terminology& terms);

// Sets up `engine` for the run's report: the standard header and footer, portrait, no other
// handler; then the report's handlers, orientation, slip order and grouping. A name no
// report has runs the standard header and footer alone.
void DispatchReport(ReportRun& run, report::ReportDefinition& engine);

}  // namespace reports
