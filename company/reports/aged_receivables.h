#pragma once
// The aged receivables report: each client's open invoices in the aging column of the day
// the report runs, the client's column sums, and the report's sums.
#include <array>
#include <string>
#include <vector>

#include "company/billing/aging.h"
#include "engine/dataset/qn_table.h"

namespace company::reports {

struct AgedInvoice {
  int number = 0;
  data::TDateTime date = 0, due = 0;
  billing::AgingColumn column = billing::AgingColumn::Current;
  data::Currency unpaid;
};

struct ClientAging {
  explicit ClientAging(data::TDateTime today) : sums(today) {}
  std::vector<AgedInvoice> invoices;  // those with something unpaid (or a credit), in tag order
  billing::AgingSums sums;
  // Every column within 0.05 of zero: the client gets no total and its fund balance is not
  // counted.
  bool Settled() const;
};

// The open invoices of `client` (the invoice table on INV_CLIENT), aged on `today`.
ClientAging AgeClientInvoices(qn::TQnTable& invoice, const std::string& client, data::TDateTime today);

// The report's sums: every client's columns, and the fund balances of the clients that are
// not settled.
struct AgedTotals {
  std::array<data::Currency, 4> columns{};
  data::Currency fund;
  void add(const ClientAging& client, data::Currency fundBalance);
  data::Currency total() const;
};

}  // namespace company::reports
