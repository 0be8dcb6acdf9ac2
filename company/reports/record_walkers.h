#pragma once
// The record walkers of the built-in reports: each steps one table through the range and
// criteria of the report's options. Called with `first` a walker puts its table on the start
// of the range; without it, it moves one record on first. It returns true when the record it
// stands on qualifies; at the end of the range it puts the table at its end (Eof) and returns
// false, so a report's loop tests Eof first.
//
// Codes are compared by character code: activity and timekeeper codes as stored, client and
// project codes (and everything SlipFailsFilter compares) upper-cased. Trailing blanks of
// stored codes do not count.
#include "company/reports/report_options.h"
#include "company/reports/report_tables.h"

namespace company::reports {

class RecordWalkers {
 public:
  RecordWalkers(ReportTables& tables, const ReportOptions& options) : tables_(tables), options_(options) {}

  bool NextActivityInRange(bool first);
  bool NextStaffInRange(bool first);
  bool NextProjectInRange(bool first);
  // Clients of the cycle range, active ones only unless inactives are included.
  bool NextClientInRange(bool first);
  // The current client's projects (Project on PJ_CLIENT) from the project range's start;
  // false without moving once the table stands on another client's project.
  bool NextClientProjectInRange(bool first);
  // Slips on the slip table's order: SL_CLIENT, SL_ACTONLY and SL_EMPLOY walk the current
  // client's, activity's or timekeeper's slips (false without moving at the first slip of
  // another); SL_NUMBER walks every slip to the end. Slips SlipFailsFilter refuses are skipped.
  bool NextSlipInRange(bool first);
  // The current client's invoices (on INV_CLIENT) and payments (PaymentH on PMT_CLIENT), one
  // record a call: false for a record outside the date range leaves the table on it.
  bool NextClientInvoice(bool first);
  bool NextClientPayment(bool first);
  // Invoices (on INV_NUMBER) dated in the range, to the end of the table.
  bool InvoiceInDateRange(bool first);

  // Whether the report's walker found a first record; a report body draws nothing without.
  bool FirstRecordFound = false;

 private:
  bool nextOfClient(qn::TQnTable& table, const char* clientField, const char* dateField, bool first);
  ReportTables& tables_;
  const ReportOptions& options_;
};

// True when the slip table's current record is to be left out of a report under `options`.
// `activityLookup` (on ACTIVITY) is moved to the slip's activity to read its type; when the
// activity is missing it stays where it was and its record decides.
bool SlipFailsFilter(const ReportOptions& options, qn::TQnTable& slip, qn::TQnTable& activityLookup);

}  // namespace company::reports
