#pragma once
// The payment report: each client's payments dated within the report's range with the
// invoices each was applied to, and the client's and the report's totals.
#include <string>
#include <vector>

#include "company/reports/record_walkers.h"
#include "platform/data/currency.h"

namespace company::reports {

struct PaymentApplication {
  int invoice = 0;
  data::Currency amount;
};

struct PaymentLine {
  std::string check, description;
  data::TDateTime date = 0;
  data::Currency amount, adjustment, fromFunds;
  std::vector<PaymentApplication> applied;  // PaymentD records of the payment, in tag order
  data::Currency total() const { return amount + adjustment + fromFunds; }
};

// The current client's payments in the date range (PaymentH on PMT_CLIENT, PaymentD on
// UNIQUE), in tag order.
std::vector<PaymentLine> ClientPaymentsInRange(ReportTables& tables, RecordWalkers& walkers);

}  // namespace company::reports
