/*
 * Opens the report tables on the tags the walkers expect and derives default options from the
 * masters. Open puts each table on its order only once it has opened. Invoices and payments open
 * on demand and are left alone once active. DefaultOptions spans each master's code from its first
 * to its last record.
 */
#include "company/reports/report_tables.h"

#include "company/catalogue.h"
#include "engine/storage/text.h"

namespace company::reports {

namespace {

bool ordered(bool opened, qn::TQnTable& table, const char* tag) {
  // A table that failed to open is left untouched; the flag passes through, so Open's && chain
  // stops at the first failure.
  if (opened) table.SetIndexName(tag);
  return opened;
}

// The first and last values of `field` in the table's order.
std::pair<std::string, std::string> codeSpan(qn::TQnTable& table, const char* field) {
  std::pair<std::string, std::string> span;
  // An empty table gives two empty codes.
  if (table.IsEmpty()) return span;
  table.First();
  span.first = qn::RTrim(table.FieldByName(field).AsString());
  table.Last();
  span.second = qn::RTrim(table.FieldByName(field).AsString());
  // Returns to the first record so the table is left at its start.
  table.First();
  return span;
}

}  // namespace

bool ReportTables::Open(const Session& session) {
  return ordered(OpenClientTable(session, Client), Client, "NUMBER") &&
         ordered(OpenActivityTable(session, Activity), Activity, "ACTIVITY") &&
         ordered(OpenActivityTable(session, ActivityLookup), ActivityLookup, "ACTIVITY") &&
         ordered(OpenProjectTable(session, Project), Project, "PJ_CODE") &&
         ordered(OpenStaffTable(session, Staff), Staff, "EMPNUMBER") &&
         ordered(OpenSlipTable(session, Slip), Slip, "SL_NUMBER");
}

bool ReportTables::OpenInvoices(const Session& session) {
  // An Invoice table already active keeps its current order and position.
  return Invoice.Active() || ordered(OpenInvoiceTable(session, Invoice), Invoice, "INV_CLIENT");
}

bool ReportTables::OpenPayments(const Session& session) {
  return (PaymentH.Active() || ordered(OpenPaymentHTable(session, PaymentH), PaymentH, "PMT_CLIENT")) &&
         (PaymentD.Active() || ordered(OpenPaymentDTable(session, PaymentD), PaymentD, "UNIQUE"));
}

ReportOptions DefaultOptions(ReportTables& tables) {
  // Call after Open, which sets the orders these spans are read in.
  ReportOptions options;
  std::tie(options.ClientFrom, options.ClientTo) = codeSpan(tables.Client, "NUMBER");
  std::tie(options.ActivityFrom, options.ActivityTo) = codeSpan(tables.Activity, "ACTIVITY");
  std::tie(options.ProjectFrom, options.ProjectTo) = codeSpan(tables.Project, "PJ_CODE");
  std::tie(options.StaffFrom, options.StaffTo) = codeSpan(tables.Staff, "EMPNUMBER");
  return options;
}

}  // namespace company::reports
