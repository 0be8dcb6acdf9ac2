#pragma once
// The tables a built-in report reads, opened through the catalogue in the orders the options
// dialog offers its codes in. The invoice and payment tables are opened only for the reports
// that need them.
#include "company/reports/report_options.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company::reports {

struct ReportTables {
  qn::TQnTable Client{"TblClient"}, Activity{"TblActivity"}, ActivityLookup{"TblActivityLookup"},
      Project{"TblProject"}, Staff{"TblStaff"}, Slip{"TblSlip"};
  qn::TQnTable Invoice{"TblInvoice"}, PaymentH{"TblPaymentH"}, PaymentD{"TblPaymentD"};

  // Client on NUMBER, both activity tables on ACTIVITY, Project on PJ_CODE, Staff on
  // EMPNUMBER, Slip on SL_NUMBER. False when one failed (the catalogue has said why).
  bool Open(const Session& session);
  bool OpenInvoices(const Session& session);  // on INV_CLIENT
  bool OpenPayments(const Session& session);
};

// The options as the dialog starts: each range from the first to the last code in its
// table's order, every type and status included, unassigned projects too, inactive clients not.
ReportOptions DefaultOptions(ReportTables& tables);

}  // namespace company::reports
