#pragma once
// The money side of one client as the client window's snapshot shows it on request: billed
// amounts, expenses and hours this month, this year and overall, what is not billed yet, and
// the receivables aged by due date.
#include <string>

#include "company/billing/aging.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

// Month to date, year to date and overall.
struct PeriodSums {
  data::Currency monthToDate, yearToDate, overall;
};

struct ClientSnapshot {
  explicit ClientSnapshot(data::TDateTime today) : aging(today) {}
  // Billed slips (status 9) by their date: a slip's total counts as billing unless it is an
  // expense, whose amount counts as expense instead; hours count four decimals deep.
  PeriodSums billing, expense, hours;
  // Slips of any other status.
  double unbilledHours = 0;
  data::Currency unbilledAmount;
  AgingSums aging;
};

// The snapshot of client `client` at `now` (date and time): its slips read on `slips`' tag
// SL_CSTATUS, its invoices on `invoices`' tag INV_CLIENT. A slip dated after `now` counts
// only overall.
ClientSnapshot ComputeClientSnapshot(qn::TQnTable& slips, qn::TQnTable& invoices, const std::string& client,
                                     data::TDateTime now);

}  // namespace company::billing
