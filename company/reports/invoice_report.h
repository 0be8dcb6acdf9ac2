#pragma once
// The invoice report: each client's invoices dated within the report's range, with the
// client's and the report's sums of invoice amount, tax and amount unpaid.
#include <vector>

#include "company/reports/record_walkers.h"
#include "platform/data/currency.h"

namespace company::reports {

struct InvoiceLine {
  int number = 0;
  data::TDateTime date = 0, due = 0;
  data::Currency amount, tax, unpaid;
};

struct InvoiceSums {
  data::Currency amount, tax, unpaid;
  void add(const InvoiceSums& more);
  void add(const InvoiceLine& line) { add(InvoiceSums{line.amount, line.tax, line.unpaid}); }
};

// The current client's invoices in the date range, in the order of the tag INV_CLIENT.
std::vector<InvoiceLine> ClientInvoicesInRange(ReportTables& tables, RecordWalkers& walkers);

}  // namespace company::reports
