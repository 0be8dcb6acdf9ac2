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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "company/reports/report_options.h"
#include "company/reports/report_tables.h"

namespace company::reports {

// A code field's value without its trailing blanks.
std::string CodeOf(qn::TQnTable& table, const char* field);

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
  // Slips on the slip table's order: SL_CLIENT and SL_ACTONLY walk the current client's or
  // activity's slips (false without moving at the first slip of another); SL_NUMBER walks
  // every slip to the end. Slips SlipFailsFilter refuses are skipped. SL_EMPLOY gives the
  // current timekeeper's slips of the date range in the tag's order and then puts the table
  // at its end: the first call reads the range's slips of every timekeeper through the
  // client-and-date tag, so no timekeeper's history outside the range is walked.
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
  bool nextTimekeeperSlip(bool first);
  ReportTables& tables_;
  const ReportOptions& options_;
  // The record numbers of the date range's slips by SL_EMPLOY (trailing blanks aside), each
  // timekeeper's in record order; the current timekeeper's, and the next of them.
  std::optional<std::map<std::string, std::vector<int>>> datedSlips_;
  const std::vector<int>* timekeeperSlips_ = nullptr;
  std::size_t nextSlip_ = 0;
};

// True when the slip table's current record is to be left out of a report under `options`.
// `activityLookup` (on ACTIVITY) is moved to the slip's activity to read its type; when the
// activity is missing it stays where it was and its record decides.
bool SlipFailsFilter(const ReportOptions& options, qn::TQnTable& slip, qn::TQnTable& activityLookup);

}  // namespace company::reports
