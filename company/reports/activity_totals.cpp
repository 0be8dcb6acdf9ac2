/*
 * Sums the hours and billed money of an activity's slips and walks the activities, reporting each
 * one that bills more than zero. SumActivitySlips reads slips while SL_ACT matches the current
 * activity, stepping through the walker. WalkActivityTotals moves the activity table and adds each
 * reported activity to the report's sums.
 */
#include "company/reports/activity_totals.h"

#include "engine/storage/text.h"

namespace company::reports {

SlipTotals SumActivitySlips(ReportTables& tables, RecordWalkers& walkers) {
  qn::TQnTable& slip = tables.Slip;
  const std::string activity = qn::RTrim(tables.Activity.FieldByName("ACTIVITY").AsString());
  SlipTotals sums;
  // A false first step returns zero sums, and the loop is never entered.
  if (!walkers.NextSlipInRange(true)) return sums;
  while (!slip.Eof() && qn::RTrim(slip.FieldByName("SL_ACT").AsString()) == activity) {
    sums.add(slip.FieldByName("SL_HOURS").AsFloat(), slip.FieldByName("SL_TOTAL").AsCurrency());
    walkers.NextSlipInRange(false);
  }
  return sums;
}

SlipTotals WalkActivityTotals(ReportTables& tables, RecordWalkers& walkers,
                              const std::function<void(const SlipTotals&)>& shown) {
  SlipTotals report;
  for (; !tables.Activity.Eof(); walkers.NextActivityInRange(false)) {
    const SlipTotals sums = SumActivitySlips(tables, walkers);
    // A negative total is skipped just like a zero one.
    if (sums.money <= data::Currency()) continue;
    report.add(sums.hours, sums.money);
    shown(sums);
  }
  return report;
}

}  // namespace company::reports
