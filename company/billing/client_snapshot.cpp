/*
 * Builds one client's billing snapshot from a slip table and an invoice table. Slips in the
 * client's status range are scanned once: those with status other than 9 add to unbilled hours and
 * amount, and status-9 slips add to overall, year-to-date and month-to-date sums. The client's
 * invoices then go into aging by due date.
 */
#include "company/billing/client_snapshot.h"

#include <cmath>

namespace company::billing {
namespace {

void AddInPeriods(PeriodSums& sums, data::Currency amount, bool inYear, bool inMonth) {
  sums.overall += amount;
  if (inYear) sums.yearToDate += amount;
  if (inMonth) sums.monthToDate += amount;
}

}  // namespace

ClientSnapshot ComputeClientSnapshot(qn::TQnTable& slips, qn::TQnTable& invoices, const std::string& client,
                                     data::TDateTime now) {
  int year = 0, month = 0, day = 0;
  data::DecodeDate(now, year, month, day);
  const data::TDateTime yearStart = data::EncodeDate(year, 1, 1);
  const data::TDateTime monthStart = data::EncodeDate(year, month, 1);
  // The snapshot is stamped with the whole-day part of now.
  ClientSnapshot snapshot(std::floor(now));

  slips.SetIndexName("SL_CSTATUS");
  slips.SetRange(slips.KeyOf({{"SL_CLIENT", client}, {"SL_STATUS", "0"}}),
                 slips.KeyOf({{"SL_CLIENT", client}, {"SL_STATUS", "9"}}));
  {
    const auto run = slips.HoldReads();
    for (slips.First(); !slips.Eof(); slips.Next()) {
      // Records for other clients are skipped even inside the keyed range.
      if (slips.FieldByName("SL_CLIENT").AsString() != client) continue;
      const data::Currency total = slips.FieldByName("SL_TOTAL").AsCurrency();
      if (slips.FieldByName("SL_STATUS").AsInteger() != 9) {
        snapshot.unbilledHours += slips.FieldByName("SL_HOURS").AsFloat();
        snapshot.unbilledAmount += total;
        continue;
      }
      const data::Currency expense = slips.FieldByName("SL_EXPAMT").AsCurrency();
      const data::TDateTime date = slips.FieldByName("SL_DATEBEG").AsDateTime();
      // Periods end at now, so status-9 slips dated later count only toward overall.
      const bool inYear = date >= yearStart && date <= now;
      const bool inMonth = inYear && date >= monthStart;
      // A slip with a nonzero expense amount adds zero to billing.
      AddInPeriods(snapshot.billing, expense == data::Currency() ? total : data::Currency(), inYear, inMonth);
      AddInPeriods(snapshot.expense, expense, inYear, inMonth);
      AddInPeriods(snapshot.hours, slips.FieldByName("SL_HOURS").AsCurrency(), inYear, inMonth);
    }
  }
  slips.CancelRange();

  invoices.SetIndexName("INV_CLIENT");
  // FindKey positions on the first matching invoice, and the loop stops at the first invoice for
  // another client.
  if (invoices.FindKey(invoices.KeyOf({{"INV_CLIENT", client}})))
    for (; !invoices.Eof() && invoices.FieldByName("INV_CLIENT").AsString() == client; invoices.Next())
      snapshot.aging.add(invoices.FieldByName("INV_DUE").AsDateTime(), invoices.FieldByName("INV_UTOTAL").AsCurrency());
  return snapshot;
}

}  // namespace company::billing
