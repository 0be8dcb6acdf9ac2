/*
 * Steps the report tables through the ranges and criteria of a ReportOptions. Each public walker
 * seeks its range's start when `first` is set, or else moves one record, and then tests the record
 * it stands on. Master-code walkers share nextCode, and client invoices and payments share
 * nextOfClient. Slip walks pick their start and stop by the slip table's current tag and test each
 * slip with SlipFailsFilter. The SL_EMPLOY walk builds a map of dated slips on its first call and
 * keeps a cursor into the current timekeeper's list.
 */
#include "company/reports/record_walkers.h"

#include <algorithm>

#include "company/dated_slips.h"
#include "engine/storage/text.h"

namespace company::reports {

namespace {

// Trims and upper-cases the stored code, so "Baker" compares as "BAKER"; callers upper-case the
// range bound to match.
std::string upperCode(qn::TQnTable& table, const char* field) { return qn::Upper(CodeOf(table, field)); }

// Puts the table at its end: the walk is over.
bool endOfRange(qn::TQnTable& table) {
  // Last then Next moves past the final record so Eof holds; the false return lets a walker end
  // with `return endOfRange(table)`.
  table.Last();
  table.Next();
  return false;
}

// Starts a walk on the first key at or after `from`, or moves on one record.
void step(qn::TQnTable& table, bool first, const std::string& from) {
  // A first call seeks the nearest key at or after `from`, so records below the range's start are
  // never visited; later calls only advance.
  if (first)
    table.FindNearest(from);
  else
    table.Next();
}

// The master-code walkers: every record up to `to` qualifies.
bool nextCode(qn::TQnTable& table, const char* field, bool first, const std::string& from, const std::string& to,
              bool upperCased) {
  step(table, first, qn::Upper(from));
  if (table.Eof()) return false;
  // Only the upper bound is checked, since the seek already passed the lower one. Example:
  // projects "p2".."p3" seek "P2", accept P2 and P3, and end at x9 because "X9" > "P3".
  const bool beyond = upperCased ? upperCode(table, field) > qn::Upper(to) : CodeOf(table, field) > to;
  return beyond ? endOfRange(table) : true;
}

}  // namespace

bool RecordWalkers::NextActivityInRange(bool first) {
  return nextCode(tables_.Activity, "ACTIVITY", first, options_.ActivityFrom, options_.ActivityTo, false);
}

bool RecordWalkers::NextStaffInRange(bool first) {
  return nextCode(tables_.Staff, "EMPNUMBER", first, options_.StaffFrom, options_.StaffTo, false);
}

bool RecordWalkers::NextProjectInRange(bool first) {
  return nextCode(tables_.Project, "PJ_CODE", first, options_.ProjectFrom, options_.ProjectTo, true);
}

bool RecordWalkers::NextClientInRange(bool first) {
  qn::TQnTable& client = tables_.Client;
  // Clients outside the cycle range or inactive are skipped and the loop goes on; only a code past
  // ClientTo ends the walk. Example: "b".."d" accepts Baker, skips inactive COLE and ends at dunn.
  for (step(client, first, qn::Upper(options_.ClientFrom)); !client.Eof(); client.Next()) {
    if (upperCode(client, "NUMBER") > qn::Upper(options_.ClientTo)) return endOfRange(client);
    const int cycle = client.FieldByName("CYCLE").AsInteger();
    const bool active = options_.IncludeInactives || CodeOf(client, "ACTIVE") == "Y";
    if (cycle >= options_.CycleFrom && cycle <= options_.CycleTo && active) return true;
  }
  return false;
}

bool RecordWalkers::NextClientProjectInRange(bool first) {
  qn::TQnTable& project = tables_.Project;
  // The seek and the PJ_CLIENT test use the client's code as stored; only project codes are
  // upper-cased.
  const std::string client = CodeOf(tables_.Client, "NUMBER");
  for (step(project, first, client); !project.Eof(); project.Next()) {
    // Returns false without ending the table, so the caller can tell another client's project from
    // the range's end.
    if (CodeOf(project, "PJ_CLIENT") != client) return false;
    const std::string pjCode = upperCode(project, "PJ_CODE");
    // Past ProjectTo the whole table is ended, even if other clients' projects follow; codes below
    // ProjectFrom are skipped.
    if (pjCode > qn::Upper(options_.ProjectTo)) return endOfRange(project);
    if (pjCode >= qn::Upper(options_.ProjectFrom)) return true;
  }
  return false;
}

bool RecordWalkers::NextSlipInRange(bool first) {
  qn::TQnTable& slip = tables_.Slip;
  // The field that ends the walk, and the master record's code it must keep.
  const char* field = nullptr;
  std::string master;
  const std::string& order = slip.IndexName();
  // Any tag other than these three leaves `field` null, so the walk starts at the first record and
  // has no master to stop at.
  if (order == "SL_CLIENT") {
    field = "SL_CLIENT";
    master = CodeOf(tables_.Client, "NUMBER");
  } else if (order == "SL_ACTONLY") {
    field = "SL_ACT";
    master = CodeOf(tables_.Activity, "ACTIVITY");
  } else if (order == "SL_EMPLOY") {
    return nextTimekeeperSlip(first);
  }
  if (!first)
    slip.Next();
  else if (field)
    slip.FindKey(master);
  else
    slip.First();
  for (; !slip.Eof(); slip.Next()) {
    // Another master's slip stops the walk without moving the table.
    if (field && CodeOf(slip, field) != master) return false;
    if (!SlipFailsFilter(options_, slip, tables_.ActivityLookup)) return true;
  }
  return false;
}

bool RecordWalkers::nextTimekeeperSlip(bool first) {
  qn::TQnTable& slip = tables_.Slip;
  if (!datedSlips_) {
    auto& slips = datedSlips_.emplace();
    // Reads the date range's slips once, grouping record numbers by trimmed timekeeper code; every
    // later timekeeper reuses this map.
    VisitSlipsDated(slip, options_.StartDate, options_.EndDate,
                    [&] { slips[CodeOf(slip, "SL_EMPLOY")].push_back(slip.RecNo()); });
    slip.SetIndexName("SL_EMPLOY");
    // Equal keys stand in record order on the tag.
    for (auto& [timekeeper, records] : slips) std::sort(records.begin(), records.end());
  }
  if (first) {
    // The key is the staff record's trimmed EMPNUMBER as stored, so it must equal SL_EMPLOY
    // exactly; a timekeeper without dated slips leaves the list null and the walk ends at once.
    const auto found = datedSlips_->find(CodeOf(tables_.Staff, "EMPNUMBER"));
    timekeeperSlips_ = found == datedSlips_->end() ? nullptr : &found->second;
    nextSlip_ = 0;
  }
  while (timekeeperSlips_ && nextSlip_ < timekeeperSlips_->size()) {
    // Jumps straight to each listed record; SlipFailsFilter still applies every criterion besides
    // the dates already used to build the list.
    slip.SetRecNo((*timekeeperSlips_)[nextSlip_++]);
    if (!SlipFailsFilter(options_, slip, tables_.ActivityLookup)) return true;
  }
  return endOfRange(slip);
}

bool RecordWalkers::nextOfClient(qn::TQnTable& table, const char* clientField, const char* dateField, bool first) {
  const std::string client = CodeOf(tables_.Client, "NUMBER");
  step(table, first, client);
  if (table.Eof()) return false;
  if (CodeOf(table, clientField) != client) return endOfRange(table);
  const data::TDateTime date = table.FieldByName(dateField).AsDateTime();
  // A record outside the dates returns false but leaves the table on it, so the next call moves
  // on; both ends of the range are inclusive.
  return date >= options_.StartDate && date <= options_.EndDate;
}

bool RecordWalkers::NextClientInvoice(bool first) {
  return nextOfClient(tables_.Invoice, "INV_CLIENT", "INV_DATE", first);
}

bool RecordWalkers::NextClientPayment(bool first) {
  return nextOfClient(tables_.PaymentH, "PMT_CLIENT", "PMT_DATE", first);
}

bool RecordWalkers::InvoiceInDateRange(bool first) {
  qn::TQnTable& invoice = tables_.Invoice;
  // Scans the whole table in its current order; records outside the dates are skipped rather than
  // ending the walk.
  for (first ? invoice.First() : invoice.Next(); !invoice.Eof(); invoice.Next()) {
    const data::TDateTime date = invoice.FieldByName("INV_DATE").AsDateTime();
    if (date >= options_.StartDate && date <= options_.EndDate) return true;
  }
  return false;
}

bool SlipFailsFilter(const ReportOptions& options, qn::TQnTable& slip, qn::TQnTable& activityLookup) {
  const data::TDateTime date = slip.FieldByName("SL_DATEBEG").AsDateTime();
  if (date < options.StartDate || date > options.EndDate) return true;

  const std::string activity = upperCode(slip, "SL_ACT");
  if (activity < qn::Upper(options.ActivityFrom) || activity > qn::Upper(options.ActivityTo)) return true;

  // A slip without a timekeeper passes the lower bound.
  const std::string staff = upperCode(slip, "SL_EMPLOY");
  // An empty code never exceeds StaffTo and skips the lower bound below, so it passes any staff
  // range.
  if (staff > qn::Upper(options.StaffTo)) return true;
  if (!staff.empty() && staff < qn::Upper(options.StaffFrom)) return true;

  // AllTrim makes an all-blank project count as unassigned, governed by IncludeUnassigned instead
  // of the project range.
  const std::string project = qn::Upper(qn::AllTrim(slip.FieldByName("SL_PROJECT").AsString()));
  if (project.empty() ? !options.IncludeUnassigned
                      : project < qn::Upper(options.ProjectFrom) || project > qn::Upper(options.ProjectTo))
    return true;

  const int status = slip.FieldByName("SL_STATUS").AsInteger();
  // A status outside kReportStatuses, such as 5, matches no entry and always passes this check.
  for (std::size_t i = 0; i < kReportStatuses.size(); ++i)
    if (status == kReportStatuses[i] && !options.IncludeStatus[i]) return true;

  activityLookup.FindKey(activity);
  // Type 3 is held back by IncludeExpense and type 1 by IncludeBillable; any other type, 0
  // included, passes.
  const int type = activityLookup.IsEmpty() ? 0 : activityLookup.FieldByName("ACTTYPE").AsInteger();
  return (type == 3 && !options.IncludeExpense) || (type == 1 && !options.IncludeBillable);
}

// Only trailing blanks go; leading blanks stay part of the code.
std::string CodeOf(qn::TQnTable& table, const char* field) { return qn::RTrim(table.FieldByName(field).AsString()); }

}  // namespace company::reports
