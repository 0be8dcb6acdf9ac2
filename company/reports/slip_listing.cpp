/*
 * Runs the slip listings for every grouping. sideOf picks the group table, its key and name
 * fields, the walker that steps through its range and the slip field that names the group.
 * WalkSlipReport steps the group walker and, for each group, walks the slips whose field equals
 * the group's key. Each slip becomes a SlipLine for the sink and adds to the group's and the
 * report's totals. A group's slips must lie together in the slip table's current order, because
 * the inner walk stops at the first slip of another key.
 */
#include "company/reports/slip_listing.h"

#include "engine/storage/text.h"

namespace company::reports {

namespace {

// The group table, its key and name fields, its walker and the slip field naming the group.
struct GroupSide {
  qn::TQnTable* table;
  const char *key, *name;
  // A member pointer called on a RecordWalkers object, so one walk serves every grouping.
  bool (RecordWalkers::*next)(bool first);
  const char* slipField;
};

GroupSide sideOf(ReportTables& tables, SlipGrouping grouping) {
  switch (grouping) {
    case SlipGrouping::ByClient:
      return {&tables.Client, "NUMBER", "NAME", &RecordWalkers::NextClientInRange, "SL_CLIENT"};
    case SlipGrouping::ByActivity:
      return {&tables.Activity, "ACTIVITY", "DESC", &RecordWalkers::NextActivityInRange, "SL_ACT"};
    case SlipGrouping::ByTimekeeper:
      return {&tables.Staff, "EMPNUMBER", "EMPNAME", &RecordWalkers::NextStaffInRange, "SL_EMPLOY"};
    case SlipGrouping::BySlip:
      break;
  }
  // BySlip, and any value outside the enumeration, walks the slip table itself with null key, name
  // and slip field; the callers test those pointers before use.
  return {&tables.Slip, nullptr, nullptr, &RecordWalkers::NextSlipInRange, nullptr};
}

SlipLine lineOf(qn::TQnTable& slip, qn::TQnTable& activityLookup) {
  SlipLine line;
  line.number = slip.FieldByName("SL_NUMBER").AsInteger();
  line.date = slip.FieldByName("SL_DATEBEG").AsDateTime();
  line.activity = CodeOf(slip, "SL_ACT");
  line.project = CodeOf(slip, "SL_PROJECT");
  line.staff = CodeOf(slip, "SL_EMPLOY");
  // The filter has just put the lookup on the slip's activity, or left it elsewhere when the
  // activity is missing: such a slip shows no type.
  const bool onActivity = !activityLookup.IsEmpty() && !activityLookup.Eof() &&
                          qn::Upper(CodeOf(activityLookup, "ACTIVITY")) == qn::Upper(line.activity);
  // Type 0 marks a slip whose activity the lookup is not on, and SlipTypeText shows it blank.
  line.type = onActivity ? activityLookup.FieldByName("ACTTYPE").AsInteger() : 0;
  line.status = slip.FieldByName("SL_STATUS").AsInteger();
  line.hours = slip.FieldByName("SL_HOURS").AsFloat();
  line.rate = slip.FieldByName("SL_RATE").AsCurrency();
  line.total = slip.FieldByName("SL_TOTAL").AsCurrency();
  return line;
}

}  // namespace

// The match is exact and case-sensitive, so "ByClient" falls through to BySlip.
SlipGrouping SlipGroupingOf(const std::string& reportGrouping) {
  if (reportGrouping == "byClient") return SlipGrouping::ByClient;
  if (reportGrouping == "byActivity") return SlipGrouping::ByActivity;
  if (reportGrouping == "byTimekeeper") return SlipGrouping::ByTimekeeper;
  return SlipGrouping::BySlip;
}

std::string SlipTypeText(int activityType) {
  return activityType == 1 ? "Billable" : activityType == 3 ? "Expense" : "";
}

bool FirstSlipGroup(ReportTables& tables, RecordWalkers& walkers, SlipGrouping grouping) {
  // For BySlip this is the slip walker's own first step, which WalkSlipReport takes again at its
  // start.
  return (walkers.*sideOf(tables, grouping).next)(true);
}

SlipTotals WalkSlipReport(ReportTables& tables, RecordWalkers& walkers, SlipGrouping grouping, SlipReportSink& sink) {
  const GroupSide side = sideOf(tables, grouping);
  const bool bySlip = grouping == SlipGrouping::BySlip;
  qn::TQnTable& slip = tables.Slip;
  SlipTotals report;
  // By number the whole listing is one group: the first passing slip is found once here, and the
  // loop runs a single pass.
  bool found = bySlip && walkers.NextSlipInRange(true);
  // The loop ends only when the group table reaches its end, so the group walker must leave it
  // there after the last group of its range.
  while (!side.table->Eof()) {
    SlipTotals group;
    // Each group takes the slip walker's first step anew; when it finds nothing, the group gets
    // neither groupStart nor groupEnd.
    if (!bySlip) found = walkers.NextSlipInRange(true);
    if (found) {
      const std::string key = bySlip ? std::string() : CodeOf(*side.table, side.key);
      for (bool first = true; !slip.Eof() && (bySlip || CodeOf(slip, side.slipField) == key); first = false) {
        if (first) sink.groupStart();
        const SlipLine line = lineOf(slip, tables.ActivityLookup);
        sink.slip(line);
        group.add(line.hours, line.total);
        report.add(line.hours, line.total);
        // Moves to the next slip that passes; the loop's test then decides whether it still
        // belongs to this group.
        walkers.NextSlipInRange(false);
      }
      sink.groupEnd(group);
    }
    if (bySlip) break;
    (walkers.*side.next)(false);
  }
  return report;
}

std::string SlipGroupKey(ReportTables& tables, SlipGrouping grouping) {
  const GroupSide side = sideOf(tables, grouping);
  // Null for BySlip, which has no group record, so the key is then empty.
  return side.key ? CodeOf(*side.table, side.key) : std::string();
}

std::string SlipGroupName(ReportTables& tables, SlipGrouping grouping) {
  const GroupSide side = sideOf(tables, grouping);
  return side.name ? CodeOf(*side.table, side.name) : std::string();
}

}  // namespace company::reports
