#pragma once
// The slip listings and summaries (grouped by client, activity or timekeeper, or one group
// of every slip by number) and the activity totals: which slips and groups they show and
// what they add up. The drawing follows the walk through a SlipReportSink.
#include <string>

#include "company/reports/record_walkers.h"
#include "platform/data/currency.h"

namespace company::reports {

enum class SlipGrouping { ByClient, ByActivity, ByTimekeeper, BySlip };

// "byClient", "byActivity", "byTimekeeper"; anything else walks every slip by number.
SlipGrouping SlipGroupingOf(const std::string& reportGrouping);

struct SlipTotals {
  double hours = 0;
  data::Currency money;
  void add(double moreHours, data::Currency moreMoney) {
    hours += moreHours;
    money += moreMoney;
  }
};

// One slip as the listing's row shows it.
struct SlipLine {
  int number = 0;
  data::TDateTime date = 0;
  std::string activity, project, staff;
  int type = 0;  // ACTTYPE of the slip's activity; 0 when the activity is missing
  int status = 0;
  double hours = 0;
  data::Currency rate, total;
};

// "Billable", "Expense"; blank for a type the activity table does not know.
std::string SlipTypeText(int activityType);

// What the drawing does along the walk. The group's own record is current in its table
// (Client, Activity or Staff) during groupStart and groupEnd.
class SlipReportSink {
 public:
  virtual ~SlipReportSink() = default;
  virtual void groupStart() {}  // before the group's first slip that passes the filter
  virtual void slip(const SlipLine&) {}
  virtual void groupEnd(const SlipTotals&) {}  // only for a group that had a slip
};

// The group walker's first step (FirstRecordFound): the first client, activity or
// timekeeper of the range, or the first slip that passes the filter.
bool FirstSlipGroup(ReportTables& tables, RecordWalkers& walkers, SlipGrouping grouping);

// Walks the groups and their slips that pass the filter, from the group table's current
// record on; returns the report's totals.
SlipTotals WalkSlipReport(ReportTables& tables, RecordWalkers& walkers, SlipGrouping grouping, SlipReportSink& sink);

// The key and the name of the current group ("" for BySlip).
std::string SlipGroupKey(ReportTables& tables, SlipGrouping grouping);
std::string SlipGroupName(ReportTables& tables, SlipGrouping grouping);

}  // namespace company::reports
