/*
 * Lists one client's invoices within the report range and sums invoice amounts.
 * ClientInvoicesInRange takes the client's NUMBER and lets the walker step through the invoice
 * table. It stops at Eof or when INV_CLIENT changes. InvoiceSums::add adds amount, tax and unpaid
 * pairwise.
 */
#include "company/reports/invoice_report.h"

#include "engine/storage/text.h"

namespace company::reports {

void InvoiceSums::add(const InvoiceSums& more) {
  amount += more.amount;
  tax += more.tax;
  unpaid += more.unpaid;
}

std::vector<InvoiceLine> ClientInvoicesInRange(ReportTables& tables, RecordWalkers& walkers) {
  qn::TQnTable& invoice = tables.Invoice;
  const std::string client = qn::RTrim(tables.Client.FieldByName("NUMBER").AsString());
  std::vector<InvoiceLine> lines;
  // The walker steps one invoice a call and answers false for one outside the range.
  for (bool inRange = walkers.NextClientInvoice(true);
       !invoice.Eof() && qn::RTrim(invoice.FieldByName("INV_CLIENT").AsString()) == client;
       inRange = walkers.NextClientInvoice(false)) {
    // continue still runs the step expression, so an out-of-range invoice is passed over rather
    // than read again.
    if (!inRange) continue;
    // The values follow InvoiceLine's member order: number, date, due, original total, tax and
    // unpaid total.
    lines.push_back({invoice.FieldByName("INV_NUMBER").AsInteger(), invoice.FieldByName("INV_DATE").AsDateTime(),
                     invoice.FieldByName("INV_DUE").AsDateTime(), invoice.FieldByName("INV_OTOTAL").AsCurrency(),
                     invoice.FieldByName("INV_TAXAMT").AsCurrency(), invoice.FieldByName("INV_UTOTAL").AsCurrency()});
  }
  return lines;
}

}  // namespace company::reports
