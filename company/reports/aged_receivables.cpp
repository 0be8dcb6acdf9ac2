/*
 * Ages one client's open invoices against the run day and folds clients into the report's sums.
 * AgeClientInvoices seeks the client on the invoice table's current index and reads until
 * INV_CLIENT changes. Each nonzero unpaid amount is listed and added to the client's AgingSums by
 * its due date. AgedTotals::add then adds the client's four column sums and, unless the client is
 * settled, its fund balance.
 */
#include "company/reports/aged_receivables.h"

#include "engine/storage/text.h"

namespace company::reports {

namespace {

using billing::AgingColumn;
// This order fixes the indexes of AgedTotals::columns: 0 is Current and 3 is Over90.
constexpr AgingColumn kColumns[] = {AgingColumn::Current, AgingColumn::Over30, AgingColumn::Over60,
                                    AgingColumn::Over90};
constexpr data::Currency kSettledWithin = data::Currency::FromUnits(500);  // 0.05

}  // namespace

bool ClientAging::Settled() const {
  for (AgingColumn c : kColumns) {
    const data::Currency sum = sums.column(c);
    // The bounds are inclusive, so 0.05 or -0.05 is still settled, while 0.06 of credit is not.
    if (sum > kSettledWithin || sum < -kSettledWithin) return false;
  }
  return true;
}

ClientAging AgeClientInvoices(qn::TQnTable& invoice, const std::string& client, data::TDateTime today) {
  ClientAging aging(today);
  if (!invoice.FindKey(client)) return aging;
  for (; !invoice.Eof() && qn::RTrim(invoice.FieldByName("INV_CLIENT").AsString()) == client; invoice.Next()) {
    const data::Currency unpaid = invoice.FieldByName("INV_UTOTAL").AsCurrency();
    // Only exact zeros are dropped; negative amounts (credits) are listed and reduce their column.
    if (unpaid == data::Currency()) continue;
    AgedInvoice row;
    row.number = invoice.FieldByName("INV_NUMBER").AsInteger();
    row.date = invoice.FieldByName("INV_DATE").AsDateTime();
    row.due = invoice.FieldByName("INV_DUE").AsDateTime();
    row.column = billing::AgingColumnOf(row.due, today);
    row.unpaid = unpaid;
    aging.sums.add(row.due, unpaid);
    aging.invoices.push_back(row);
  }
  return aging;
}

void AgedTotals::add(const ClientAging& client, data::Currency fundBalance) {
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i] += client.sums.column(kColumns[i]);
  if (!client.Settled()) fund += fundBalance;
}

data::Currency AgedTotals::total() const {
  data::Currency sum;
  for (data::Currency c : columns) sum += c;
  return sum;
}

}  // namespace company::reports
