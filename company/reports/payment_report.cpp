/*
 * Builds the current client's in-range payment lines from the payment header table, each with its
 * applications from the detail table. The loop stops at Eof or at the first payment naming another
 * client, so it relies on the walker keeping one client's payments together.
 */
#include "company/reports/payment_report.h"

#include "company/number_search.h"
#include "engine/storage/text.h"

namespace company::reports {

namespace {

// Gathers every detail row ForEachWithNumber finds for the payment's unique number as an invoice
// and posted amount; none gives an empty list.
std::vector<PaymentApplication> applicationsOf(qn::TQnTable& detail, int unique) {
  std::vector<PaymentApplication> applied;
  ForEachWithNumber(detail, "UNIQUE", unique, "payment", [&] {
    applied.push_back({detail.FieldByName("INVNUM").AsInteger(), detail.FieldByName("AMTPOSTED").AsCurrency()});
  });
  return applied;
}

}  // namespace

std::vector<PaymentLine> ClientPaymentsInRange(ReportTables& tables, RecordWalkers& walkers) {
  qn::TQnTable& payment = tables.PaymentH;
  const std::string client = qn::RTrim(tables.Client.FieldByName("NUMBER").AsString());
  std::vector<PaymentLine> lines;
  // The walker steps one payment a call and answers false for one outside the range.
  for (bool inRange = walkers.NextClientPayment(true);
       !payment.Eof() && qn::RTrim(payment.FieldByName("PMT_CLIENT").AsString()) == client;
       inRange = walkers.NextClientPayment(false)) {
    // continue still runs the step expression, so an out-of-range payment advances the walk.
    if (!inRange) continue;
    PaymentLine line;
    line.check = qn::RTrim(payment.FieldByName("PMT_CHECK").AsString());
    line.description = qn::RTrim(payment.FieldByName("PMT_DESC").AsString());
    line.date = payment.FieldByName("PMT_DATE").AsDateTime();
    line.amount = payment.FieldByName("PMT_AMOUNT").AsCurrency();
    line.adjustment = payment.FieldByName("PMT_ADJ").AsCurrency();
    line.fromFunds = payment.FieldByName("PMT_FUND").AsCurrency();
    line.applied = applicationsOf(tables.PaymentD, payment.FieldByName("PMT_UNIQUE").AsInteger());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace company::reports
